#include "sorrel/audio_track.h"
#include "sorrel/playlist.h"
#include "sorrel/route.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

struct Visitor {
	Session* session = nullptr;
	std::vector<std::string> seen;
	void visit (Route& r)
	{
		seen.push_back (r.name ());
		/* removing a route during the walk does not change what it visits */
		if (session && r.name () == "A") {
			session->remove_route (session->route_by_name ("B"));
		}
	}
	void playlist (boost::shared_ptr<Playlist> p) { seen.push_back (p->name ()); }
};

} // namespace

TEST_F (SessionTest, RouteWalkSeesTheListAsItWasAndPlaylistWalkSkipsHidden)
{
	auto s = make_session ("walk");
	s->new_audio_track (1, 2, nullptr, 1, "B");
	s->new_audio_track (1, 2, nullptr, 1, "A");

	Visitor v;
	s->foreach_route (&v, &Visitor::visit, false);
	EXPECT_EQ (v.seen, (std::vector<std::string> { "Master", "B", "A" }));

	v.seen.clear ();
	v.session = s.get ();
	s->foreach_route (&v, &Visitor::visit, true);
	/* sorted: by presentation order, the master last */
	EXPECT_EQ (v.seen, (std::vector<std::string> { "B", "A", "Master" }));
	EXPECT_FALSE (s->route_by_name ("B"));

	s->playlists ().add (boost::shared_ptr<Playlist> (new Playlist (*s, "spare")));
	s->playlists ().add (boost::shared_ptr<Playlist> (new Playlist (*s, "secret", true)));
	v.seen.clear ();
	s->playlists ().foreach (&v, &Visitor::playlist);
	/* A's in use first, then the unused: B's (its track went) and the spare */
	ASSERT_EQ (v.seen, (std::vector<std::string> { "A", "B", "spare" }));
	EXPECT_EQ (std::count (v.seen.begin (), v.seen.end (), "secret"), 0);
}

/* Playlists are found by name and by id in the used and the unused lists,
 * by their names as they are now. */
TEST_F (SessionTest, PlaylistsAreFoundByTheirNamesAsTheyAreNowAndByTheirIds)
{
	auto s = make_session ("by-name");
	auto t = s->new_audio_track (1, 2, nullptr, 1, "Vox").front ();
	boost::shared_ptr<Playlist> used = t->playlist ();
	boost::shared_ptr<Playlist> spare (new Playlist (*s, "spare"));
	s->playlists ().add (spare);
	EXPECT_EQ (s->playlists ().by_name ("Vox"), used);
	EXPECT_EQ (s->playlists ().by_name ("spare"), spare);
	EXPECT_EQ (s->playlists ().by_id (used->id ()), used);
	EXPECT_EQ (s->playlists ().by_id (spare->id ()), spare);

	spare->set_name ("Vox.take");
	EXPECT_FALSE (s->playlists ().by_name ("spare")) << "the old name is gone";
	EXPECT_EQ (s->playlists ().by_name ("Vox.take"), spare);
	/* a name two share: the used one, as a walk of the lists meets it */
	spare->set_name ("Vox");
	EXPECT_EQ (s->playlists ().by_name ("Vox"), used);
	used->set_name ("Lead");
	EXPECT_EQ (s->playlists ().by_name ("Vox"), spare);
	EXPECT_EQ (s->playlists ().by_name ("Lead"), used);

	s->playlists ().remove (spare);
	EXPECT_FALSE (s->playlists ().by_name ("Vox"));
	EXPECT_FALSE (s->playlists ().by_id (spare->id ()));
	/* a new track's playlist takes a name no playlist has */
	boost::shared_ptr<Playlist> other (new Playlist (*s, "Bass"));
	s->playlists ().add (other);
	auto b = s->new_audio_track (1, 2, nullptr, 1, "Bass").front ();
	EXPECT_EQ (b->playlist ()->name (), "Bass.1");
}
