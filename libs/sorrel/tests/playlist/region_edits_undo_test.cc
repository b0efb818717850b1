/* The region edits the editor makes of a playlist (split, separate, trim,
 * crop, nudge, align, sequence, restack, sync points), each recorded as
 * one undo step the way the editor records it: the playlist after the
 * edit, after its undo (as before) and after its redo (as after). */
#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include <kiln/memento_command.h>
#include <kiln/stateful_diff_command.h>

#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_undo.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

/* position, length, start, layer, sync point (-1 without) */
typedef std::tuple<samplepos_t, samplecnt_t, samplepos_t, layer_t, samplepos_t> Shape;
typedef std::vector<Shape> Shapes;
typedef std::vector<boost::shared_ptr<Region>> Regions;

// Copies the values out of the regions, so a list taken before an edit stays as it was when the
// regions change. The order is the playlist's, and the sync point is a place on the timeline and
// not an offset into the region.
Shapes
shapes (boost::shared_ptr<Playlist> const& pl)
{
	Shapes v;
	for (auto const& r : pl->region_list ()) {
		v.push_back (Shape (r->position (), r->length (), r->start (), r->layer (),
				    r->sync_marked () ? r->sync_position () : -1));
	}
	return v;
}

} // namespace

// Each case places A, B and C anew, runs its edit between the start and the commit of one undo
// step, and compares the shapes after the edit, after undo and after redo.
TEST_F (SessionTest, RegionEditsAreOneUndoStepWithRedo)
{
	auto s = make_session ("region-edits");
	auto t = add_tone_track (*s, 1, 0.1, 48000);
	boost::shared_ptr<Playlist> pl = t->playlist ();
	Region::SourceList const srcs = pl->region_list ().front ()->sources ();

	/* A 1000..1999 (source 0), B 3000..3999 (source 2000), C 3500..4499
	 * (source 5000), stacked A, B, C: C lies over B */
	auto place = [&] {
		// Makes new regions for each case and returns them in the order A, B, C, which is how the
		// edits below address them as r[0], r[1] and r[2].
		pl->clear ();
		Regions rs;
		std::tuple<char const*, samplepos_t, samplecnt_t, samplepos_t> const where[] = {
			{ "A", 1000, 1000, 0 }, { "B", 3000, 1000, 2000 }, { "C", 3500, 1000, 5000 }
		};
		for (auto const& w : where) {
			// The tuple holds the position, length and start, while create () takes the start
			// before the length, hence element 3 ahead of element 2.
			rs.push_back (
				AudioRegion::create (*s, srcs, std::get<0> (w), std::get<3> (w), std::get<2> (w)));
			pl->add_region (rs.back (), std::get<1> (w));
		}
		return rs;
	};

	// Edits that add, remove or restack regions are recorded as the state of the whole playlist
	// before and after. Edits that only change values of regions already there are recorded as one
	// diff per region.
	enum Record { PlaylistState, RegionDiffs };
	struct Case {
		char const* what;
		Record record;
		std::function<void (Regions&)> op;
		Shapes after;
	};
	// A layer is counted among overlapping regions, so C falls from 1 to 0 as soon as B no longer
	// lies under it, as when B goes to 5000. In the nudge that stops at 0, only A is held back: it
	// moves by 1000, B and C by the full 1500.
	Case const cases[] = {
		{ "split A at 1400",
		  PlaylistState,
		  [&] (Regions& r) { pl->split_region (r[0], 1400); },
		  { { 1000, 400, 0, 0, -1 },
		    { 1400, 600, 400, 0, -1 },
		    { 3000, 1000, 2000, 0, -1 },
		    { 3500, 1000, 5000, 1, -1 } } },
		{ "split A at its last sample",
		  PlaylistState,
		  [&] (Regions& r) { pl->split_region (r[0], 1999); },
		  { { 1000, 999, 0, 0, -1 },
		    { 1999, 1, 999, 0, -1 },
		    { 3000, 1000, 2000, 0, -1 },
		    { 3500, 1000, 5000, 1, -1 } } },
		{ "separate 1200..3199",
		  PlaylistState,
		  [&] (Regions&) { pl->partition (1200, 3199, false); },
		  { { 1000, 200, 0, 0, -1 },
		    { 1200, 800, 200, 0, -1 },
		    { 3000, 200, 2000, 0, -1 },
		    { 3200, 800, 2200, 0, -1 },
		    { 3500, 1000, 5000, 1, -1 } } },
		{ "separate under C",
		  PlaylistState,
		  [&] (Regions& r) {
			  // The cut takes C out of the playlist; this pointer is used to put the same region
			  // back.
			  boost::shared_ptr<Region> c = r[2];
			  // The range is 3499..4500, one sample wider than C on both sides. B therefore loses
			  // 3499 as well and keeps 3000..3498, 499 samples.
			  pl->partition (c->position () - 1, c->position () + c->length (), true);
			  pl->add_region (c, c->position ());
		  },
		  { { 1000, 1000, 0, 0, -1 }, { 3000, 499, 2000, 0, -1 }, { 3500, 1000, 5000, 0, -1 } } },
		{ "trim front of B to 3100",
		  RegionDiffs,
		  [&] (Regions& r) { r[1]->trim_front (3100); },
		  { { 1000, 1000, 0, 0, -1 }, { 3100, 900, 2100, 0, -1 }, { 3500, 1000, 5000, 1, -1 } } },
		{ "trim end of A to 1499",
		  RegionDiffs,
		  [&] (Regions& r) { r[0]->trim_end (1499); },
		  { { 1000, 500, 0, 0, -1 }, { 3000, 1000, 2000, 0, -1 }, { 3500, 1000, 5000, 1, -1 } } },
		{ "crop A to 1100..1299",
		  RegionDiffs,
		  [&] (Regions& r) { r[0]->trim_to (1100, 200); },
		  { { 1100, 200, 100, 0, -1 }, { 3000, 1000, 2000, 0, -1 }, { 3500, 1000, 5000, 1, -1 } } },
		{ "nudge B later by 2000",
		  RegionDiffs,
		  [&] (Regions& r) { r[1]->set_position (5000); },
		  { { 1000, 1000, 0, 0, -1 }, { 3500, 1000, 5000, 0, -1 }, { 5000, 1000, 2000, 0, -1 } } },
		{ "nudge the lane after 2000 earlier by 500",
		  RegionDiffs,
		  [&] (Regions&) { pl->nudge_after (2000, 500, false); },
		  { { 1000, 1000, 0, 0, -1 }, { 2500, 1000, 2000, 0, -1 }, { 3000, 1000, 5000, 1, -1 } } },
		{ "nudge the lane after 0 earlier by 1500 stops at 0",
		  RegionDiffs,
		  [&] (Regions&) { pl->nudge_after (0, 1500, false); },
		  { { 0, 1000, 0, 0, -1 }, { 1500, 1000, 2000, 0, -1 }, { 2000, 1000, 5000, 1, -1 } } },
		{ "sequence A, B, C",
		  RegionDiffs,
		  [&] (Regions& r) {
			  // end () is one past the last sample, 2000 for A, so the regions join without a gap.
			  // B has to move first, because C is placed by B's new end.
			  r[1]->set_position (r[0]->end ());
			  r[2]->set_position (r[1]->end ());
		  },
		  { { 1000, 1000, 0, 0, -1 }, { 2000, 1000, 2000, 0, -1 }, { 3000, 1000, 5000, 0, -1 } } },
		{ "sync point of B at 3200, then B's sync aligned to 5000",
		  RegionDiffs,
		  [&] (Regions& r) {
			  // The sync point has to be set before the alignment: it lies 200 into B, so bringing
			  // it to 5000 puts B at 4800.
			  r[1]->set_sync_position (3200);
			  r[1]->set_position (r[1]->adjust_to_sync (5000));
		  },
		  { { 1000, 1000, 0, 0, -1 }, { 3500, 1000, 5000, 0, -1 }, { 4800, 1000, 2000, 0, 5000 } } },
		{ "lower C to the bottom",
		  PlaylistState,
		  [&] (Regions& r) { r[2]->lower_to_bottom (); },
		  { { 1000, 1000, 0, 0, -1 }, { 3000, 1000, 2000, 1, -1 }, { 3500, 1000, 5000, 0, -1 } } },
		{ "raise B",
		  PlaylistState,
		  [&] (Regions& r) { r[1]->raise (); },
		  { { 1000, 1000, 0, 0, -1 }, { 3000, 1000, 2000, 1, -1 }, { 3500, 1000, 5000, 0, -1 } } },
	};

	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		Regions rs = place ();
		Shapes const before = shapes (pl);
		ASSERT_EQ (3u, before.size ());

		s->undo ().begin_reversible_command (c.what);
		XMLNode* state = &pl->get_state ();
		for (auto const& r : rs) {
			// Adding the regions has already changed them. Forgetting that here makes each diff
			// hold the edit alone, so that undo returns to the placed layout and not to something
			// earlier.
			r->clear_changes ();
		}
		c.op (rs);
		if (c.record == PlaylistState) {
			s->undo ().add_command (new MementoCommand<Playlist> (*pl, state, &pl->get_state ()));
		} else {
			// No command takes this snapshot over in this branch, so it is freed here.
			delete state;
			for (auto const& r : rs) {
				s->undo ().add_command (new Kiln::StatefulDiffCommand (r));
			}
		}
		// The commit joins the three diffs into one step, which is why undo (1) below takes back
		// the whole edit.
		s->undo ().commit_reversible_command ();

		EXPECT_EQ (c.after, shapes (pl)) << "after";
		s->undo ().undo (1);
		EXPECT_EQ (before, shapes (pl)) << "undone";
		s->undo ().redo (1);
		EXPECT_EQ (c.after, shapes (pl)) << "redone";
	}
}

/* Undo steps of single regions and of the whole playlist taken back in
 * turn: a playlist's undo keeps the regions it already held, so an older
 * step of one of them still moves the region that plays. */
TEST_F (SessionTest, RegionAndPlaylistUndoStepsTakeEachOtherBack)
{
	auto s = make_session ("region-playlist-undo");
	auto t = add_tone_track (*s, 1, 0.1, 48000);
	boost::shared_ptr<Playlist> pl = t->playlist ();
	boost::shared_ptr<Region> r = pl->region_list ().front ();
	pl->remove_region (r);
	// Removed and added again to put the region at 1000, before any step is recorded.
	pl->add_region (r, 1000);
	Shapes const at_first = shapes (pl);

	/* a nudge of the region, then a split of the playlist, then its removal */
	s->undo ().begin_reversible_command ("nudge");
	r->clear_changes ();
	r->set_position (5000);
	s->undo ().add_command (new Kiln::StatefulDiffCommand (r));
	s->undo ().commit_reversible_command ();
	Shapes const nudged = shapes (pl);
	auto playlist_step = [&] (char const* name, std::function<void ()> const& f) {
		s->undo ().begin_reversible_command (name);
		XMLNode* before = &pl->get_state ();
		f ();
		s->undo ().add_command (new MementoCommand<Playlist> (*pl, before, &pl->get_state ()));
		s->undo ().commit_reversible_command ();
	};
	playlist_step ("split", [&] { pl->split_region (r, 20000); });
	Shapes const split = shapes (pl);
	ASSERT_EQ (2u, split.size ());
	// r is the left piece after the split, so the part from 20000 on is what remains.
	playlist_step ("remove", [&] { pl->remove_region (r); });
	ASSERT_EQ (1u, pl->n_regions ());

	s->undo ().undo (1);
	EXPECT_EQ (split, shapes (pl));
	RegionList const back = pl->region_list ();
	// Compares pointers, not values. The nudge's step refers to r itself, so if the undo put an
	// equal but new region in its place, undoing the nudge would move a region that is not in the
	// playlist.
	EXPECT_EQ (1, std::count (back.begin (), back.end (), r)) << "the removed region itself comes back";
	s->undo ().undo (1);
	EXPECT_EQ (nudged, shapes (pl));
	s->undo ().undo (1);
	EXPECT_EQ (at_first, shapes (pl)) << "the nudge's undo reaches the region in the playlist";
	// Runs nudge, split and removal again in their order, which leaves the one right piece; the
	// undo after it must bring the left piece back once more.
	s->undo ().redo (3);
	EXPECT_EQ (1u, pl->n_regions ());
	s->undo ().undo (1);
	EXPECT_EQ (split, shapes (pl));
}
