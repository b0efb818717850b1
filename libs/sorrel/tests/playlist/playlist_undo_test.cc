/* An undo of a playlist edit tells its watchers which regions went and
 * which came, so that what they show matches the playlist again. */
#include <set>

#include <kiln/memento_command.h>
#include <kiln/scoped_connections.h>

#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/playlist.h"
#include "sorrel/session_undo.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

TEST_F (SessionTest, UndoAndRedoOfAPlaylistTellWhichRegionsWentAndCame)
{
	auto s = make_session ("playlist-undo");
	auto t = add_tone_track (*s, 1, 0.1, 4800);
	boost::shared_ptr<Playlist> pl = t->playlist ();

	/* what a view of the playlist would show, kept from the signals alone */
	RegionList const at_first = pl->region_list ();
	std::set<boost::shared_ptr<Region>> shown (at_first.begin (), at_first.end ());
	Kiln::ScopedConnectionList c;
	pl->RegionAdded.connect_same_thread (c, [&] (boost::weak_ptr<Region> w) {
		boost::shared_ptr<Region> r = w.lock ();
		ASSERT_TRUE (r);
		EXPECT_TRUE (shown.insert (r).second) << "told twice: " << r->name ();
	});
	pl->RegionRemoved.connect_same_thread (c, [&] (boost::weak_ptr<Region> w) {
		boost::shared_ptr<Region> r = w.lock ();
		ASSERT_TRUE (r) << "a removed region is still there while it is told";
		EXPECT_EQ (1u, shown.erase (r)) << "not shown: " << r->name ();
	});
	auto matches = [&] {
		RegionList const rl = pl->region_list ();
		return shown == std::set<boost::shared_ptr<Region>> (rl.begin (), rl.end ());
	};

	XMLNode* before = &pl->get_state ();
	Region::SourceList const srcs = pl->region_list ().front ()->sources ();
	pl->add_region (AudioRegion::create (*s, srcs, "take", 0, 1000), 9600);
	s->undo ().add_command (new MementoCommand<Playlist> (*pl, before, &pl->get_state ()));
	ASSERT_TRUE (matches ());
	ASSERT_EQ (2u, pl->n_regions ());

	s->undo ().undo (1);
	EXPECT_EQ (1u, pl->n_regions ());
	EXPECT_TRUE (matches ());
	s->undo ().redo (1);
	EXPECT_EQ (2u, pl->n_regions ());
	EXPECT_TRUE (matches ());
}
