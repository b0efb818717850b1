/*
 * Checks how a playlist stacks overlapping regions and how edits to those regions carry through
 * undo, signals, searches and a save with reload. Each test makes its own session with one tone
 * track and works on that track's playlist. Where a known layout is needed, place() refills the
 * playlist with fresh regions over the tone's sources and hands them back in creation order, so a
 * test can use an index while the session lives and the names A, B, C once it has been loaded
 * again. Signal listeners are connected after the setup edits, so they record only what the test
 * itself does.
 */
#include <functional>
#include <vector>

#include <kiln/stateful_diff_command.h>

#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/playlist.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/session_undo.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

typedef std::vector<boost::shared_ptr<Region>> Regions;

/* regions of one tone file placed (position, length) in the given order */
Regions
place (Session& s, boost::shared_ptr<Playlist> pl, Region::SourceList const& srcs,
       std::vector<std::pair<samplepos_t, samplecnt_t>> const& where)
{
	// Empties the playlist first, so that regions of an earlier table row or the track's own
	// region cannot overlap the new ones and shift their layers.
	pl->clear ();
	Regions rs;
	int n = 0;
	for (auto const& w : where) {
		// The names run A, B, C with n, and each region starts at sample 0 of the sources, so the
		// regions differ only in name, position and length.
		boost::shared_ptr<Region> r = AudioRegion::create (s, srcs, std::string (1, 'A' + n++), 0, w.second);
		pl->add_region (r, w.first);
		rs.push_back (r);
	}
	return rs;
}

// Reads the layers in the order of the given list, not in playlist order, so an expected { 2, 0, 1
// } still means A, B, C after a region has moved.
std::vector<layer_t>
layers (Regions const& rs)
{
	std::vector<layer_t> l;
	for (auto const& r : rs) {
		l.push_back (r->layer ());
	}
	return l;
}

} // namespace

// Runs a table of layouts, each with an optional edit, and compares the resulting layers, the
// presence of a layering signal and the playlist's top layer. A layer counts only the regions
// lying under it in an overlap: a third region at 5000, clear of the others, gets 0 and not 2.
TEST_F (SessionTest, PlaylistLayersFollowOverlapAndRestacking)
{
	auto s = make_session ("layers");
	auto t = add_tone_track (*s, 1, 0.1, 48000);
	boost::shared_ptr<Playlist> pl = t->playlist ();
	// Taken as a copy before the loop, because place() removes the region these sources come from.
	Region::SourceList srcs = pl->region_list ().front ()->sources ();

	typedef std::function<void (Regions&)> Op;
	// Spans 0-1000, 500-1500 and 800-1800: each pair overlaps, so the layers must be 0, 1, 2 until
	// an edit restacks them or breaks an overlap.
	const std::vector<std::pair<samplepos_t, samplecnt_t>> chain = { { 0, 1000 }, { 500, 1000 }, { 800, 1000 } };
	struct Case {
		char const* what;
		std::vector<std::pair<samplepos_t, samplecnt_t>> regions;
		Op op;
		std::vector<layer_t> expect;
		bool layering_changes;
	};
	// Two rows break an overlap. Moving B to 10000 leaves only A and C touching, so C drops to 1.
	// Trimming A's end to 499, which is its last sample kept, clears B at 500, so B drops to 0 and
	// C to 1. Trimming C's front to 900 still leaves it over A, which reaches 1000, so nothing
	// changes.
	const Case cases[] = {
		{ "apart", { { 0, 100 }, { 200, 100 }, { 400, 100 } }, nullptr, { 0, 0, 0 }, false },
		{ "each over the last", chain, nullptr, { 0, 1, 2 }, false },
		{ "one apart", { { 0, 1000 }, { 500, 1000 }, { 5000, 100 } }, nullptr, { 0, 1, 0 }, false },
		{ "raise to top", chain, [] (Regions& r) { r[0]->raise_to_top (); }, { 2, 0, 1 }, true },
		{ "lower to bottom", chain, [] (Regions& r) { r[2]->lower_to_bottom (); }, { 1, 2, 0 }, true },
		{ "raise one step", chain, [] (Regions& r) { r[0]->raise (); }, { 1, 0, 2 }, true },
		{ "lower one step", chain, [] (Regions& r) { r[2]->lower (); }, { 0, 2, 1 }, true },
		{ "set layer", chain, [] (Regions& r) { r[2]->set_layer (0); }, { 1, 2, 0 }, true },
		{ "top stays top", chain, [] (Regions& r) { r[2]->raise_to_top (); }, { 0, 1, 2 }, false },
		{ "moved apart", chain, [] (Regions& r) { r[1]->set_position (10000); }, { 0, 0, 1 }, true },
		{ "trimmed apart", chain, [] (Regions& r) { r[0]->trim_end (499); }, { 0, 0, 1 }, true },
		{ "trimmed, still over", chain, [] (Regions& r) { r[2]->trim_front (900); }, { 0, 1, 2 }, false },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		Regions rs = place (*s, pl, srcs, c.regions);
		int signals = 0;
		Kiln::ScopedConnection lc;
		// Connected after place(), so the stacking done while adding regions is not counted and
		// rows without an edit must see no signal.
		pl->LayeringChanged.connect_same_thread (lc, [&] () { ++signals; });
		if (c.op) {
			c.op (rs);
		}
		EXPECT_EQ (layers (rs), c.expect);
		// Only whether a signal came is checked; one edit may send it more than once.
		EXPECT_EQ (signals > 0, c.layering_changes);
		layer_t top = 0;
		for (layer_t l : c.expect) {
			top = std::max (top, l);
		}
		EXPECT_EQ (pl->top_layer (), top);
	}
}

// Lays a silent region over the tone for its full length, so the loudness of a read tells which of
// the two is heard. The last region added starts on top.
TEST_F (SessionTest, TheRegionOnTopIsTheOneThatPlays)
{
	auto s = make_session ("playtop");
	auto t = add_tone_track (*s, 1, 0.5, 4800);
	boost::shared_ptr<Playlist> pl = t->playlist ();
	boost::shared_ptr<AudioRegion> a = boost::dynamic_pointer_cast<AudioRegion> (pl->region_list ().front ());
	boost::shared_ptr<AudioRegion> b = AudioRegion::create (*s, a->sources (), "b");
	b->set_scale_amplitude (0.f);
	/* hard edges: under a fade the lower region would show through */
	b->set_fade_in_active (false);
	b->set_fade_out_active (false);
	pl->add_region (b, 0);

	std::vector<Sample> buf (4800);
	auto loud = [&] () {
		pl->read (buf.data (), 0, 4800, 0, true);
		return rms (std::vector<float> (buf.begin (), buf.end ()), 0, 4800);
	};
	EXPECT_LT (loud (), 1e-6);
	a->raise_to_top ();
	EXPECT_GT (loud (), 0.3);
	a->lower_to_bottom ();
	EXPECT_LT (loud (), 1e-6);
	// After the lowering b is on top again. Muting it leaves its place in the stack alone, but the
	// search for unmuted regions has to pass over it and find a.
	EXPECT_EQ (pl->top_region_at (100), b);
	b->set_muted (true);
	EXPECT_EQ (pl->top_unmuted_region_at (100), a);
}

/* every edit of the bounds and the sync point, as one undo step each */
TEST_F (SessionTest, RegionEditsUndoAndRedoAsDiffCommands)
{
	auto s = make_session ("regionundo");
	auto t = add_tone_track (*s, 1, 0.1, 48000);
	boost::shared_ptr<Playlist> pl = t->playlist ();
	boost::shared_ptr<Region> r = pl->region_list ().front ();
	r->set_length (20000);
	r->set_start (1000);
	r->set_position (5000);
	// Covers 0-3000, while the edited region never starts before 4000 in the table. The two stay
	// clear of each other and this one stays first in the list, which the checks after undo depend
	// on.
	boost::shared_ptr<Region> other = AudioRegion::create (*s, r->sources (), "other", 0, 3000);
	pl->add_region (other, 0);

	struct Bounds {
		samplepos_t position;
		samplecnt_t length;
		samplepos_t start;
		samplepos_t sync;
		bool operator== (Bounds const& o) const
		{
			return position == o.position && length == o.length && start == o.start && sync == o.sync;
		}
	};
	auto bounds = [&] () { return Bounds { r->position (), r->length (), r->start (), r->sync_position () }; };
	struct Case {
		char const* what;
		std::function<void ()> edit;
		Bounds after;
	};
	// Every row starts from position 5000, length 20000, start 1000 and no sync mark, so sync
	// equals position. Trimming the front keeps the end at 25000: at 6000 the length is 19000 and
	// the start 2000. Trimming to 0 stops at 4000, as only 1000 samples of source lie before the
	// region. A marked sync point travels with a move: 250 into the region, it goes from 5250 to
	// 9250.
	const Case cases[] = {
		{ "move", [&] { r->set_position (7000); }, { 7000, 20000, 1000, 7000 } },
		{ "length", [&] { r->set_length (500); }, { 5000, 500, 1000, 5000 } },
		{ "trim front later", [&] { r->trim_front (6000); }, { 6000, 19000, 2000, 6000 } },
		{ "trim front earlier", [&] { r->trim_front (4500); }, { 4500, 20500, 500, 4500 } },
		{ "trim front past the sources' start", [&] { r->trim_front (0); }, { 4000, 21000, 0, 4000 } },
		{ "trim end", [&] { r->trim_end (5999); }, { 5000, 1000, 1000, 5000 } },
		{ "move the contents", [&] { r->move_start (-400); }, { 5000, 20000, 600, 5000 } },
		{ "sync point", [&] { r->set_sync_position (5250); }, { 5000, 20000, 1000, 5250 } },
		{ "move with a sync point",
		  [&] {
			  r->set_sync_position (5250);
			  r->set_position (9000);
		  },
		  { 9000, 20000, 1000, 9250 } },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		const Bounds before = bounds ();
		const layer_t other_layer = other->layer ();
		s->undo ().begin_reversible_command (c.what);
		// Forgets the changes made during setup or by the previous row, so that the command built
		// after the edit holds this edit alone. The order matters: clear, edit, then build the
		// command.
		r->clear_changes ();
		c.edit ();
		s->undo ().add_command (new Kiln::StatefulDiffCommand (r));
		s->undo ().commit_reversible_command ();
		EXPECT_TRUE (bounds () == c.after)
			<< r->position () << " " << r->length () << " " << r->start () << " " << r->sync_position ();
		EXPECT_EQ (s->undo ().next_undo (), c.what);

		s->undo ().undo (1);
		EXPECT_TRUE (bounds () == before);
		// Undo must take back the mark itself, not just move the sync point back to the region's
		// position.
		EXPECT_FALSE (r->sync_marked ());
		EXPECT_EQ (other->layer (), other_layer);
		EXPECT_EQ (pl->region_list ().front (), other); /* kept in position order */

		s->undo ().redo (1);
		EXPECT_TRUE (bounds () == c.after);
		// Leaves the region as it was before the edit, since the next row's expected numbers count
		// from there.
		s->undo ().undo (1);
	}
}

TEST_F (SessionTest, SyncOffsetDirectionFollowsTheSyncPoint)
{
	auto s = make_session ("sync");
	auto t = add_tone_track (*s, 1, 0.1, 48000);
	boost::shared_ptr<Region> r = t->playlist ()->region_list ().front ();
	r->set_start (1000);
	r->set_length (10000);
	r->set_position (2000);
	// A value sync_offset() is not expected to give, so the check for 0 proves that it writes the
	// direction even without a sync point.
	int dir = 7;
	EXPECT_EQ (r->sync_offset (dir), 0);
	EXPECT_EQ (dir, 0);

	r->set_sync_position (2300);
	EXPECT_EQ (r->sync_offset (dir), 300);
	EXPECT_EQ (dir, 1);
	/* the sync point stays in the contents: trimming the front past it
	 * puts it before the region */
	r->trim_front (2500);
	// The offset is a plain distance and the sign is in dir: 2500 - 2300 gives 200 with -1, while
	// the sync point itself stays at 2300.
	EXPECT_EQ (r->sync_offset (dir), 200);
	EXPECT_EQ (dir, -1);
	EXPECT_EQ (r->sync_position (), 2300);
	r->clear_sync_position ();
	EXPECT_EQ (r->sync_offset (dir), 0);
	EXPECT_EQ (dir, 0);
}

TEST_F (SessionTest, FrozenPlaylistHoldsItsSignalsUntilThawed)
{
	auto s = make_session ("freeze");
	auto t = add_tone_track (*s, 1, 0.1, 48000);
	boost::shared_ptr<Playlist> pl = t->playlist ();
	boost::shared_ptr<Region> a = pl->region_list ().front ();
	a->set_length (1000);

	std::vector<std::string> seen;
	Kiln::ScopedConnectionList c;
	pl->RegionAdded.connect_same_thread (
		c, [&] (boost::weak_ptr<Region> w) { seen.push_back ("added " + w.lock ()->name ()); });
	pl->RegionRemoved.connect_same_thread (
		c, [&] (boost::weak_ptr<Region> w) { seen.push_back ("removed " + w.lock ()->name ()); });
	pl->LayeringChanged.connect_same_thread (c, [&] () { seen.push_back ("layering"); });
	pl->ContentsChanged.connect_same_thread (c, [&] () { seen.push_back ("contents"); });

	// The local pointer keeps b alive after its removal; the listeners use w.lock () without a
	// check when the held signals finally arrive.
	boost::shared_ptr<Region> b = AudioRegion::create (*s, a->sources (), "b", 0, 1000);
	pl->freeze ();
	// Freezes nest: with two of them the first thaw must send nothing and the second releases
	// everything.
	pl->freeze ();
	pl->add_region (b, 500);
	b->set_position (600);
	a->raise_to_top ();
	pl->remove_region (b);
	pl->thaw ();
	EXPECT_TRUE (seen.empty ());
	pl->thaw ();
	// Additions come before removals, then one layering and one contents signal however many edits
	// were made. b is reported both ways although it is gone by the end.
	EXPECT_EQ (seen, (std::vector<std::string> { "added b", "removed b", "layering", "contents" }));
}

TEST_F (SessionTest, RegionSearchesAlongThePlaylist)
{
	auto s = make_session ("search");
	auto t = add_tone_track (*s, 1, 0.1, 48000);
	boost::shared_ptr<Playlist> pl = t->playlist ();
	Regions rs =
		place (*s, pl, pl->region_list ().front ()->sources (), { { 100, 100 }, { 150, 200 }, { 1000, 10 } });

	// The regions span 100-200, 150-350 and 1000-1010. The search looks strictly past the given
	// position, so from 100 it finds 150 and not 100, and an end counts as position plus length.
	EXPECT_EQ (pl->find_next_region_boundary (100, 1), 150);
	EXPECT_EQ (pl->find_next_region_boundary (150, 1), 200);
	EXPECT_EQ (pl->find_next_region_boundary (350, 1), 1000);
	EXPECT_EQ (pl->find_next_region_boundary (1010, 1), -1);
	EXPECT_EQ (pl->find_next_region_boundary (1000, -1), 350);
	// From 199 the first region's end is still ahead; from 200 it is not, and the second region's
	// end at 350 is next.
	EXPECT_EQ (pl->find_next_region (199, End, 1), rs[0]);
	EXPECT_EQ (pl->find_next_region (200, End, 1), rs[1]);
	EXPECT_EQ (pl->find_next_region (149, Start, -1), rs[0]);
	EXPECT_EQ (pl->find_next_region (1001, Start, 1), boost::shared_ptr<Region> ());
	/* under 120 only the first region lies: the next to go above it is the
	 * second; from within the second nothing starts higher */
	EXPECT_EQ (pl->find_next_top_layer_position (120), 150);
	// Each search has its own answer for nothing found: -1 for a boundary, a null pointer for a
	// region and max_samplepos here.
	EXPECT_EQ (pl->find_next_top_layer_position (160), max_samplepos);
}

TEST_F (SessionTest, StackingAndSyncPointsSurviveAReload)
{
	{
		auto s = make_session ("stackreload");
		auto t = add_tone_track (*s, 1, 0.1, 48000);
		boost::shared_ptr<Playlist> pl = t->playlist ();
		Regions rs = place (*s, pl, pl->region_list ().front ()->sources (),
				    { { 0, 1000 }, { 500, 1000 }, { 800, 1000 } });
		// Gives A, B, C the layers 2, 0, 1. Only an explicit restack does that, so a reload that
		// merely stacked by position would show up as 0, 1, 2.
		rs[0]->raise_to_top ();
		rs[1]->set_sync_position (700);
		rs[2]->set_position_locked (true);
		ASSERT_EQ (s->state ().save_state (""), 0);
	}
	auto s = load_session ("stackreload");
	boost::shared_ptr<Track> t = boost::dynamic_pointer_cast<Track> (s->routes ().route_by_name ("Tone"));
	ASSERT_TRUE (t);
	// Loading makes new region objects, so the regions are matched by name.
	std::map<std::string, boost::shared_ptr<Region>> by_name;
	for (auto const& r : t->playlist ()->region_list ()) {
		by_name[r->name ()] = r;
	}
	EXPECT_EQ (by_name["A"]->layer (), 2u);
	EXPECT_EQ (by_name["B"]->layer (), 0u);
	EXPECT_EQ (by_name["C"]->layer (), 1u);
	EXPECT_EQ (by_name["B"]->sync_position (), 700);
	EXPECT_TRUE (by_name["C"]->position_locked ());
	/* still followed after the reload */
	by_name["A"]->lower_to_bottom ();
	EXPECT_EQ (by_name["A"]->layer (), 0u);
}

/* hiding a region is announced, undoes and redoes as a diff command, and
 * the flag survives a save and a reload (a region never hidden loads
 * shown) */
TEST_F (SessionTest, AHiddenRegionUndoesAndSurvivesAReload)
{
	{
		auto s = make_session ("hiddenreload");
		auto t = add_tone_track (*s, 1, 0.1, 48000);
		boost::shared_ptr<Playlist> pl = t->playlist ();
		Regions rs = place (*s, pl, pl->region_list ().front ()->sources (), { { 0, 1000 }, { 2000, 1000 } });
		boost::shared_ptr<Region> r = rs[0];
		EXPECT_FALSE (r->hidden ());
		std::vector<bool> told;
		Kiln::ScopedConnection c;
		r->PropertyChanged.connect_same_thread (c, [&] (Kiln::PropertyChange const& what) {
			if (what.contains (Properties::hidden)) {
				told.push_back (r->hidden ());
			}
		});
		s->undo ().begin_reversible_command ("hide region");
		r->clear_changes ();
		r->set_hidden (true);
		// The second call changes nothing and must not be announced; the expected list has one
		// entry each for the hiding, the undo and the redo.
		r->set_hidden (true);
		s->undo ().add_command (new Kiln::StatefulDiffCommand (r));
		s->undo ().commit_reversible_command ();
		EXPECT_TRUE (r->hidden ());
		s->undo ().undo (1);
		EXPECT_FALSE (r->hidden ());
		s->undo ().redo (1);
		EXPECT_TRUE (r->hidden ());
		EXPECT_EQ ((std::vector<bool> { true, false, true }), told) << "once per change";
		// Saved after the redo, so A goes to disk hidden.
		ASSERT_EQ (s->state ().save_state (""), 0);
	}
	auto s = load_session ("hiddenreload");
	boost::shared_ptr<Track> t = boost::dynamic_pointer_cast<Track> (s->routes ().route_by_name ("Tone"));
	ASSERT_TRUE (t);
	std::map<std::string, bool> hidden;
	for (auto const& r : t->playlist ()->region_list ()) {
		hidden[r->name ()] = r->hidden ();
	}
	// Comparing the whole map also shows that exactly these two names came back.
	EXPECT_EQ ((std::map<std::string, bool> { { "A", true }, { "B", false } }), hidden);
}
