#include <unistd.h>

#include "sorrel/audio_track.h"
#include "sorrel/file_digest.h"
#include "sorrel/playlist.h"
#include "sorrel/route.h"
#include "sorrel/session_playlists.h"
#include "sorrel/session_routes.h"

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
			session->routes ().remove_route (session->routes ().route_by_name ("B"));
		}
	}
	void playlist (boost::shared_ptr<Playlist> p) { seen.push_back (p->name ()); }
};

} // namespace

TEST_F (SessionTest, RouteWalkSeesTheListAsItWasAndPlaylistWalkSkipsHidden)
{
	auto s = make_session ("walk");
	s->routes ().new_audio_track (1, 2, nullptr, 1, "B");
	s->routes ().new_audio_track (1, 2, nullptr, 1, "A");

	Visitor v;
	s->routes ().foreach_route (&v, &Visitor::visit, false);
	EXPECT_EQ (v.seen, (std::vector<std::string> { "Master", "B", "A" }));

	v.seen.clear ();
	v.session = s.get ();
	s->routes ().foreach_route (&v, &Visitor::visit, true);
	/* sorted: by presentation order, the master last */
	EXPECT_EQ (v.seen, (std::vector<std::string> { "B", "A", "Master" }));
	EXPECT_FALSE (s->routes ().route_by_name ("B"));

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
	auto t = s->routes ().new_audio_track (1, 2, nullptr, 1, "Vox").front ();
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
	auto b = s->routes ().new_audio_track (1, 2, nullptr, 1, "Bass").front ();
	EXPECT_EQ (b->playlist ()->name (), "Bass.1");
}

/* A file's SHA-1 against the standard's test vectors, one of them longer
 * than a read; nothing for a file that cannot be read. */
TEST (FileDigestTest, KnownDigestsAndUnreadableFiles)
{
	char tmpl[] = "/tmp/mz-digest-XXXXXX";
	const std::string dir = mkdtemp (tmpl);
	struct Case {
		std::string bytes;
		const char* sha1;
	} const cases[] = {
		{ "", "da39a3ee5e6b4b0d3255bfef95601890afd80709" },
		{ "abc", "a9993e364706816aba3e25717850c26c9cd0d89d" },
		{ std::string (1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f" },
	};
	for (Case const& c : cases) {
		const std::string path = dir + "/f";
		FILE* f = fopen (path.c_str (), "wb");
		ASSERT_TRUE (f);
		fwrite (c.bytes.data (), 1, c.bytes.size (), f);
		fclose (f);
		EXPECT_EQ (c.sha1, compute_sha1_of_file (path)) << c.bytes.size () << " bytes";
	}
	EXPECT_EQ ("", compute_sha1_of_file (dir + "/missing"));
	EXPECT_EQ ("", compute_sha1_of_file (dir)) << "a folder is no file";
	std::remove ((dir + "/f").c_str ());
	rmdir (dir.c_str ());
}
