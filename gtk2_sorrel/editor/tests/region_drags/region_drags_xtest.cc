/* The region and selection drags of a running editor on a session of two
 * tracks with regions, driven with pointer events on the canvas: a move in
 * time and to the other track, a copy, trims of both ends kept within the
 * source, an abort, range and rubber-band selections, the ripple and
 * splice drags, separating at a range, and the undo and redo of each
 * against the regions' places in the playlists; the commands that select
 * many regions at once. */
#include <gtest/gtest.h>

#include <set>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <gtkmm/image.h>
#include <gtkmm/imagemenuitem.h>

#include "guikit/action_manager.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/location.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/region_factory.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_playlists.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_route_groups.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "sorrel/source_factory.h"
#include "sorrel/track.h"
#include "tableau/canvas.h"
#include "tableau/rectangle.h"

#include "config/sorrel_keyboard.h"
#include "config/ui_configuration.h"
#include "editor/drags/editor_drag.h"
#include "editor/editor.h"
#include "editor/editor_context_menus.h"
#include "editor/editor_cursor.h"
#include "editor/editor_history.h"
#include "editor/fade_images.h"
#include "editor/ops/ranges.h"
#include "editor/ops/select_all.h"
#include "editor/pointer_dispatch.h"
#include "editor/selection_rules.h"
#include "editor/track_canvas.h"
#include "editor/visual_change_queue.h"
#include "lanes/audio_region_view.h"
#include "lanes/region_selection.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/streamview.h"
#include "lanes/time_selection.h"
#include "tests/app_fixture.h"
#include "tests/dialog_answers.h"
#include "tests/pointer_event.h"
#include "tests/region_layout.h"
#include "tests/wav_file.h"

using SORREL::samplecnt_t;
using SORREL::samplepos_t;
using SorrelCanvas::Duple;

namespace {

// Walks the widget tree depth first and appends the spin buttons to found in the order they are
// met. The caller's vector is not emptied first, so it has to come in empty if the count matters.
// The duplicate test uses this to reach the number field of a dialog whose layout it does not
// know.
void
find_spin_buttons (GtkWidget* w, std::vector<GtkWidget*>& found)
{
	if (GTK_IS_SPIN_BUTTON (w)) {
		found.push_back (w);
	}
	if (GTK_IS_CONTAINER (w)) {
		GList* kids = gtk_container_get_children (GTK_CONTAINER (w));
		for (GList* k = kids; k; k = k->next) {
			find_spin_buttons (GTK_WIDGET (k->data), found);
		}
		// gtk_container_get_children hands over a newly made list but not the widgets in it, so
		// the list alone is freed.
		g_list_free (kids);
	}
}

// One editor and one session serve the whole suite, so what a test leaves behind is there for the
// next one. SetUp empties the playlists and resets zoom, scroll, selection and snap mode; the undo
// history, grid type, edit mode, mouse mode and added tracks stay. For that reason the tests
// compare undo depths with one read at their own start, and put other settings back themselves.
class RegionDragsTest : public AppFixture
{
protected:
	// Static because the suite set-up finds it once. It stays null when that set-up stops early,
	// which SetUp checks first.
	static inline Editor* ed = nullptr;
	// Samples per pixel that SetUp zooms to. Drag distances are written as multiples of it so that
	// they come to whole pixels: 100 * spp is 48000 samples, one second at 48 kHz. With a distance
	// that is not a multiple, the drop would be rounded to a pixel and exact positions would not
	// match.
	static inline int64_t const spp = 480;
	SORREL::Session* s = nullptr;

	static void SetUpTestSuite ()
	{
		// Returning here leaves ed null, so each test then fails at the first check of SetUp
		// instead of running without an editor.
		if (!fresh_folders ("/tmp/mz-region-drags-XXXXXX")) {
			return;
		}
		start_ui ();
		start_session ();
		ASSERT_TRUE (ui->session ());
		// These two tracks are lanes 0 and 1 in all the tests. MIDI tracks that some tests add
		// later are looked up by their route and not by a fixed number.
		ASSERT_EQ (2u, ui->session ()->routes ().new_audio_track (1, 2, nullptr, 2, "Track").size ());
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		/* two seconds of sound */
		write_wav (home + "/tone.wav", 96000);
	}

	static void TearDownTestSuite () { remove_home (); }

	// Brings the shared editor to a known state. The assertions are fatal, so when one of them
	// fails the body of the test is not run.
	void SetUp () override
	{
		ASSERT_TRUE (ed && ui->session ());
		s = ui->session ();
		ui->main_window_ref ().resize (1200, 800);
		ActionManager::get_action ("Common", "show-editor")->activate ();
		ui->main_window_ref ().present ();
		// The lanes' places and the visible width mean nothing until the canvas is on screen, and
		// the drags need room: sample 120000 is already 250 pixels in at this zoom.
		ASSERT_TRUE (run_until (
			[] { return ed->track_canvas ()->get_mapped () && ed->visible_canvas_width () > 300; }));
		ed->reset_zoom (spp);
		ed->reset_x_origin (0);
		ed->reset_y_origin (0);
		// Zoom and origins go through a queue of visual changes. The wait lets them take effect
		// before at () turns samples into pixels, as a point worked out with the old zoom would
		// hit another place.
		ASSERT_TRUE (run_until ([] { return ed->visual_changes ().pending ().pending == 0; }));
		ASSERT_EQ (spp, ed->get_current_zoom ());
		for (TimeAxisView* tv : ed->get_track_views ()) {
			RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (tv);
			// Routes without a track have no playlist to clear, so they are passed over. The loop
			// goes over all lanes, not just the first two, and so also empties the MIDI tracks
			// that earlier tests added.
			if (r && r->track ()) {
				r->track ()->playlist ()->clear ();
			}
		}
		ed->get_selection ().clear ();
		/* raw positions, unless a test snaps */
		ed->set_snap_mode (Editing::SnapOff);
		run_pending ();
	}

	/* the nth track's lane */
	RouteTimeAxisView* lane (int n) const
	{
		int i = 0;
		for (TimeAxisView* tv : ed->get_track_views ()) {
			RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (tv);
			// The count goes up only for lanes that have a track, because i++ is reached last in
			// the condition. Lanes of other routes therefore do not shift the numbers.
			if (r && r->track () && i++ == n) {
				return r;
			}
		}
		// Null past the last track is relied on: the MIDI tests step n up until lane (n) is their
		// lane or null.
		return nullptr;
	}

	// The lane must exist, as there is no check for null here. The playlist is asked for afresh on
	// each call and not kept.
	boost::shared_ptr<SORREL::Playlist> playlist (int n) const { return lane (n)->track ()->playlist (); }

	/* a region of the sound from start for length, placed at pos on a lane */
	RegionView* add_region (int n, std::string const& name, samplepos_t pos, samplepos_t start, samplepos_t length)
	{
		// The arguments are in the order position, start, length, while the region itself is made
		// from start and length. For example (0, "a", 96000, 24000, 48000) plays samples 24000 to
		// 72000 of the 96000 in the file and lies at 96000 up to 144000, which leaves 24000
		// samples of sound to trim out to on either side.
		auto srcs = s->media ().import_audio_file (home + "/tone.wav");
		SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
		boost::shared_ptr<SORREL::Region> r = SORREL::AudioRegion::create (*s, sl, name, start, length);
		playlist (n)->add_region (r, pos);
		StreamView* v = lane (n)->view ();
		// The view is waited for, since the callers drag it straight away. This is an EXPECT
		// because a fatal assertion cannot be used in a function that returns a value; if the wait
		// fails, the caller gets whatever find_view gives then.
		EXPECT_TRUE (run_until ([&] { return v->find_view (r) != 0; }));
		return v->find_view (r);
	}

	// The two playlists as one value to compare, each entry being name, position, length and
	// start.
	Layout both () const
	{
		Layout l = layout (playlist (0));
		// The separator keeps the tracks apart: without it, a region that went from the end of the
		// first list to the front of the second would give the same combined list.
		l.emplace_back ("|", 0, 0, 0);
		Layout const b = layout (playlist (1));
		l.insert (l.end (), b.begin (), b.end ());
		return l;
	}

	/* the canvas widget's point of a sample, that far down a lane */
	Duple at (samplepos_t sample, int n, double down = 10) const
	{
		// The vertical place goes through the canvas so that scrolling and whatever lies above the
		// lanes are counted in; down keeps the point off the lane's top border.
		double const y =
			ed->get_trackview_group ()->item_to_window (Duple (0, lane (n)->y_position () + down)).y;
		// Horizontally the scroll position is taken off by hand. With the origin at 0 and 480
		// samples to a pixel, sample 48000 comes out at x 100.
		return Duple (ed->sample_to_pixel (sample) - ed->horizontal_position (), y);
	}

	/* press, move there in steps, and release (or abort before it) */
	void drag (Drag* d, Duple from, Duple to, unsigned state = 0, bool release = true)
	{
		// With from equal to to, this is a click. With release false the drag is still going on
		// when this returns, and the caller has to abort it or send the release before starting
		// another.
		drag_in_steps (d, from, to, state, release);
	}

	void undo ()
	{
		// Goes through the editor's action, as the menu would, and then lets pending events run so
		// that views and playlists agree before the test looks at them.
		ActionManager::get_action ("Editor", "undo")->activate ();
		run_pending ();
	}
	void redo ()
	{
		ActionManager::get_action ("Editor", "redo")->activate ();
		run_pending ();
	}
};

// The two flags at the end of a RegionMoveDrag are brush and copy; both are off for a plain move.
// Two moves are made and then taken back and redone one at a time, so each has to be a step of its
// own.
TEST_F (RegionDragsTest, AMoveInTimeAndToTheOtherTrackIsOneStepOfUndo)
{
	RegionView* rv = add_region (0, "a", 48000, 0, 24000);
	add_region (1, "b", 0, 0, 9600);
	Layout const before = both ();
	uint32_t const depth = s->undo ().undo_depth ();

	/* later by 100 pixels, on the same track */
	drag (new RegionMoveDrag (ed, rv->get_canvas_group (), rv, { rv }, false, false), at (60000, 0),
	      at (60000 + 100 * spp, 0));
	// The region was grabbed 12000 samples in and keeps that distance to the pointer: the pointer
	// goes 48000 later, and so does the start, from 48000 to 96000. Length and start in the source
	// stay as they were.
	EXPECT_EQ ((Layout { { "a", 96000, 24000, 0 } }), layout (playlist (0)));
	EXPECT_EQ (depth + 1, s->undo ().undo_depth ());
	Layout const moved = both ();

	/* then down to the other track and later again */
	rv = lane (0)->view ()->find_view (playlist (0)->region_list ().front ());
	// The view is looked up from the playlist again, so the second drag does not rely on the
	// pointer from before the first one.
	ASSERT_TRUE (rv);
	drag (new RegionMoveDrag (ed, rv->get_canvas_group (), rv, { rv }, false, false), at (100000, 0),
	      at (100000 + 50 * spp, 1));
	EXPECT_TRUE (playlist (0)->empty ());
	// The second move adds 50 pixels, or 24000 samples, which puts the region at 120000. That is
	// after b at 0, so it is the last entry.
	Layout const on_two = layout (playlist (1));
	ASSERT_EQ (2u, on_two.size ());
	EXPECT_EQ (std::make_tuple (std::string ("a"), samplepos_t (96000 + 50 * spp), samplepos_t (24000),
				    samplepos_t (0)),
		   on_two.back ());
	EXPECT_EQ (depth + 2, s->undo ().undo_depth ());
	// The selection has to follow the region to its new lane; a selection still holding the view
	// on the old lane would fail the next check.
	ASSERT_EQ (1u, ed->get_selection ().regions.size ()) << "the moved region's new view is selected";
	EXPECT_EQ (&ed->get_selection ().regions.front ()->get_time_axis_view (), lane (1));
	Layout const after = both ();
	screenshot ("region-moved-to-other-track");

	undo ();
	EXPECT_EQ (moved, both ());
	undo ();
	EXPECT_EQ (before, both ());
	redo ();
	redo ();
	EXPECT_EQ (after, both ());
	// Views are counted after the undo and redo as well as regions, because a view left over from
	// the drag would not show in the playlists.
	EXPECT_EQ (2u, lane (1)->view ()->region_view_list ().size ()) << "one view per region";
	EXPECT_TRUE (lane (0)->view ()->region_view_list ().empty ());
}

TEST_F (RegionDragsTest, ACopyDragLeavesTheOriginalAndSelectsTheCopy)
{
	RegionView* rv = add_region (0, "a", 48000, 0, 24000);
	// The modifier is held during the events and the copy flag is given to the drag too, so both
	// say the same.
	uint32_t const copy = Guikit::Keyboard::CopyModifier;
	drag (new RegionMoveDrag (ed, rv->get_canvas_group (), rv, { rv }, false, true), at (50000, 0),
	      at (50000 + 200 * spp, 1), copy);
	EXPECT_EQ ((Layout { { "a", 48000, 24000, 0 } }), layout (playlist (0)));
	// 200 pixels are 96000 samples, so the copy starts at 144000 on the other track, while the
	// original has not moved.
	EXPECT_EQ ((Layout { { "a", 48000 + 200 * spp, 24000, 0 } }), layout (playlist (1)));
	ASSERT_EQ (1u, ed->get_selection ().regions.size ());
	EXPECT_EQ (&ed->get_selection ().regions.front ()->get_time_axis_view (), lane (1));
	// The copy is a region in its own right with its own id, yet it refers to the same source, so
	// no sound is written for it.
	EXPECT_NE (playlist (0)->region_list ().front ()->id (), playlist (1)->region_list ().front ()->id ());
	EXPECT_EQ (playlist (0)->region_list ().front ()->source (), playlist (1)->region_list ().front ()->source ())
		<< "a copy shares the sound";
	EXPECT_EQ (1u, lane (0)->view ()->region_view_list ().size ());
	EXPECT_EQ (1u, lane (1)->view ()->region_view_list ().size ());
	undo ();
	EXPECT_TRUE (playlist (1)->empty ());
	EXPECT_EQ ((Layout { { "a", 48000, 24000, 0 } }), layout (playlist (0)));
}

TEST_F (RegionDragsTest, WithGridSnapAMoveLandsOnTheBarToTheSample)
{
	/* 120 beats a minute in 4/4 at 48 kHz: a bar is 96000 samples */
	RegionView* rv = add_region (0, "a", 96000, 0, 24000);
	// The bar grid has an effect only together with a snap mode, and SetUp has turned snapping
	// off, so both are set.
	ed->set_grid_to (Editing::GridTypeBar);
	ed->set_snap_mode (Editing::SnapNormal);
	ASSERT_TRUE (run_until ([] { return ed->visual_changes ().pending ().pending == 0; }));
	run_pending ();
	/* a bar and a bit later, grabbed inside the region; with marks to
	 * snap to but none in the session the grid still pulls */
	for (bool marks : { true, false }) {
		SCOPED_TRACE (marks ? "snapping to marks too" : "grid only");
		UIConfiguration::instance ().set_snap_to_marks (marks);
		// Each pass starts where the last one ended: from is 96000 first and 192000 next. Both are
		// on a bar, so the expected place is again one bar later.
		samplepos_t const from = playlist (0)->region_list ().front ()->position ();
		rv = lane (0)->view ()->find_view (playlist (0)->region_list ().front ());
		ASSERT_TRUE (rv);
		drag (new RegionMoveDrag (ed, rv->get_canvas_group (), rv, { rv }, false, false), at (from + 4000, 0),
		      at (from + 4000 + 96000 + 3 * spp, 0));
		// The pointer goes a bar and three pixels, 97440 samples. Unsnapped, the region would land
		// 1440 samples past the bar; the comparison is exact, so being a pixel off fails too.
		EXPECT_EQ ((Layout { { "a", from + 96000, 24000, 0 } }), layout (playlist (0)));
	}
	// SetUp resets the snap mode but neither the grid nor the snapping to marks, so these have to
	// be put back here for the tests that follow.
	UIConfiguration::instance ().set_snap_to_marks (true);
	ed->set_snap_mode (Editing::SnapOff);
	ed->set_grid_to (Editing::GridTypeNone);
}

/* A brush drag leaves a copy at each grid step it passes, none without a
 * grid, and one undo step takes the whole stroke back. */
TEST_F (RegionDragsTest, ABrushDragLeavesACopyAtEachStep)
{
	add_region (0, "a", 0, 0, 24000);
	Layout const before = both ();
	for (Editing::GridType grid : { Editing::GridTypeNone, Editing::GridTypeBar }) {
		SCOPED_TRACE (grid == Editing::GridTypeNone ? "no grid" : "bars");
		ed->set_grid_to (grid);
		ed->set_snap_mode (grid == Editing::GridTypeNone ? Editing::SnapOff : Editing::SnapNormal);
		ASSERT_TRUE (run_until ([] { return ed->visual_changes ().pending ().pending == 0; }));
		run_pending ();
		// The undo at the end of the first pass puts the region back, and its view is then looked
		// up anew for the second.
		RegionView* rv = lane (0)->view ()->find_view (playlist (0)->region_list ().front ());
		ASSERT_TRUE (rv);
		/* four steps of a bar each (a bar is 96000 samples) */
		drag (new RegionMoveDrag (ed, rv->get_canvas_group (), rv, { rv }, true, false), at (4000, 0),
		      at (4000 + 4 * 96000, 0));
		// A set of positions, so two regions at one place count once. The number of regions is
		// checked on its own for that reason.
		std::set<samplepos_t> at_;
		for (auto const& r : playlist (0)->region_list ()) {
			at_.insert (r->position ());
		}
		if (grid == Editing::GridTypeNone) {
			EXPECT_EQ (1u, playlist (0)->n_regions ()) << "no grid, no copies";
		} else {
			// The region goes from 0 by four bars to 384000, so nothing is left at 0. Five regions
			// on four positions means that the last copy and the dragged region lie on the same
			// place.
			EXPECT_EQ ((std::set<samplepos_t> { 96000, 192000, 288000, 384000 }), at_);
			EXPECT_EQ (5u, playlist (0)->n_regions ()) << "a copy at each step and the region at the end";
		}
		// One undo is enough in both passes: it takes back a plain move when there is no grid, and
		// the copies along with the move when there is one.
		undo ();
		EXPECT_EQ (before, both ());
	}
	ed->set_snap_mode (Editing::SnapOff);
	ed->set_grid_to (Editing::GridTypeNone);
}

TEST_F (RegionDragsTest, AnAbortedDragChangesNothing)
{
	RegionView* rv = add_region (0, "a", 48000, 0, 24000);
	Layout const before = both ();
	uint32_t const depth = s->undo ().undo_depth ();
	// Kept to see that the region's canvas group goes back to its place, as the drag moves it on
	// screen without the playlist changing.
	double const x = rv->get_canvas_group ()->position ().x;
	for (bool copy : { false, true }) {
		SCOPED_TRACE (copy ? "copy" : "move");
		drag (new RegionMoveDrag (ed, rv->get_canvas_group (), rv, { rv }, false, copy), at (50000, 0),
		      at (90000, 1), 0, false);
		// The drag is still held here, since no release was sent. The pointer is over the other
		// lane at this moment, so the abort has to undo a change of lane as well as one of time.
		ed->drags ()->abort ();
		run_pending ();
		EXPECT_EQ (before, both ());
		EXPECT_EQ (depth, s->undo ().undo_depth ());
		// No command may be left open: later edits would be gathered into it and would not become
		// steps of their own.
		EXPECT_EQ (0u, ed->edit_history ().reversible_command_depth ());
		ASSERT_EQ (1u, lane (0)->view ()->region_view_list ().size ());
		// Taken from the lane again, so the checks below and the second pass use the view that is
		// there now.
		rv = lane (0)->view ()->region_view_list ().front ();
		// The group has to hang under its own lane's canvas item again, at the same x as before. A
		// region that is right in the playlist could still be drawn in the wrong place.
		EXPECT_EQ (lane (0)->view ()->canvas_item (), rv->get_canvas_group ()->parent ());
		EXPECT_DOUBLE_EQ (x, rv->get_canvas_group ()->position ().x);
		EXPECT_TRUE (lane (1)->view ()->region_view_list ().empty ());
	}
}

TEST_F (RegionDragsTest, TrimsMoveEitherEndAndStayWithinTheSource)
{
	/* a second of the two-second sound, from half a second in */
	RegionView* rv = add_region (0, "a", 96000, 24000, 48000);
	// The grabs are 100 samples inside an edge, and the edge moves by what the pointer moves.
	// Going 100 pixels earlier asks for 48000 samples, but just 24000 lie before the region's
	// start in the source, so it stops at position 72000 with start 0. The end is held the same
	// way: it asks for 96000 more and gets the 24000 that remain, for a length of 72000.
	struct Case {
		char const* what;
		samplepos_t grab;
		samplepos_t to;
		Layout expect;
	} const cases[] = {
		{ "start later",
		  96000 + 100,
		  96000 + 100 + 20 * spp,
		  { { "a", 96000 + 20 * spp, 48000 - 20 * spp, 24000 + 20 * spp } } },
		{ "start far earlier: the source's start",
		  96000 + 100,
		  96000 + 100 - 100 * spp,
		  { { "a", 72000, 72000, 0 } } },
		{ "end earlier", 144000 - 100, 144000 - 100 - 10 * spp, { { "a", 96000, 48000 - 10 * spp, 24000 } } },
		{ "end far later: the source's end",
		  144000 - 100,
		  144000 - 100 + 200 * spp,
		  { { "a", 96000, 72000, 24000 } } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		// Each case starts from a fresh region, because a trim left by the last redo would change
		// how much source remains on either side.
		playlist (0)->clear ();
		rv = add_region (0, "a", 96000, 24000, 48000);
		Layout const before = layout (playlist (0));
		drag (new TrimDrag (ed, rv->get_canvas_group (), rv, { rv }), at (c.grab, 0), at (c.to, 0));
		EXPECT_EQ (c.expect, layout (playlist (0)));
		// A trim freezes playlists while it goes on. One left frozen after the release would hold
		// back its later changes, so both the playlist and the editor's list of frozen ones are
		// checked.
		EXPECT_FALSE (playlist (0)->frozen ());
		EXPECT_TRUE (ed->motion_frozen_playlists.empty ());
		undo ();
		EXPECT_EQ (before, layout (playlist (0)));
		redo ();
		EXPECT_EQ (c.expect, layout (playlist (0)));
	}
}

/* The half of the region that is grabbed picks the edge, the middle
 * itself belonging to the end; only the trim-contents modifier on its own
 * makes a contents trim. An abort after movement leaves the trim to
 * redo. */
TEST_F (RegionDragsTest, TheGrabPicksTheTrimOnce)
{
	/* the middle, 120000, is a whole pixel */
	add_region (0, "a", 96000, 24000, 48000);
	uint32_t const contents = SorrelKeyboard::trim_contents_mod;
	// Another modifier that is not the contents one, whichever key that is set to, so the mixed
	// cases hold for other key settings as well.
	uint32_t const other = contents == Guikit::Keyboard::TertiaryModifier ? Guikit::Keyboard::SecondaryModifier
									      : Guikit::Keyboard::TertiaryModifier;
	// The region covers 96000 up to 144000, so its middle is 120000, pixel 250. One pixel earlier,
	// at 119520, the start is picked. With a second modifier held the contents rule no longer
	// applies, and the half that was grabbed decides again.
	struct Case {
		char const* what;
		samplepos_t grab;
		uint32_t state;
		TrimDrag::TrimOperation expect;
	} const cases[] = {
		{ "the middle", 120000, 0, TrimDrag::TrimEnd },
		{ "a pixel before it", 120000 - spp, 0, TrimDrag::TrimStart },
		{ "contents", 120000 - spp, contents, TrimDrag::TrimContents },
		{ "contents with another modifier", 120000 - spp, contents | other, TrimDrag::TrimStart },
		{ "contents with another modifier, late", 120000, contents | other, TrimDrag::TrimEnd },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		uint32_t const depth = s->undo ().undo_depth ();
		/* the abort's undo gives the region a view of its own again */
		RegionView* rv = nullptr;
		ASSERT_TRUE (run_until ([&] {
			return playlist (0)->region_list ().size () == 1 &&
			       (rv = lane (0)->view ()->find_view (playlist (0)->region_list ().front ()));
		}));
		TrimDrag* d = new TrimDrag (ed, rv->get_canvas_group (), rv, { rv });
		GdkEvent p = pointer_event (GDK_BUTTON_PRESS, at (c.grab, 0), c.state);
		// The drag is driven by hand here, not through drag (), so that its operation can be read
		// between the press and the movement. It is not read again after the abort.
		ed->drags ()->set (d, &p);
		EXPECT_EQ (c.expect, d->operation ());
		GdkEvent m = pointer_event (GDK_MOTION_NOTIFY, at (c.grab + 20 * spp, 0), c.state | GDK_BUTTON1_MASK);
		ed->drags ()->motion_handler (&m, false);
		// The movement takes the pointer 9600 samples later, across the middle. An operation
		// worked out again from the pointer would turn a start trim into an end trim halfway.
		EXPECT_EQ (c.expect, d->operation ()) << "and keeps it";
		ed->drags ()->abort ();
		run_pending ();
		EXPECT_EQ ((Layout { { "a", 96000, 48000, 24000 } }), layout (playlist (0))) << "the abort undoes it";
		EXPECT_EQ (depth, s->undo ().undo_depth ());
		// It stays at one from case to case, because a new trim drops what was left to redo from
		// the case before.
		EXPECT_EQ (1u, s->undo ().redo_depth ()) << "and leaves the trim to redo";
	}
}

/* A click on a trim bar with grid snap moves that edge to the nearest bar
 * (a bar is 96000 samples, the bar a few pixels away) as one step of undo; on an edge already on a
 * bar it trims nothing and records nothing. */
TEST_F (RegionDragsTest, AClickOnATrimBarSnapsThatEdge)
{
	/* the clicked edge is a snap target of its own */
	UIConfiguration& uic = UIConfiguration::instance ();
	// Read before they are switched off, and put back in the same order at the end; they belong to
	// the whole program's configuration, not to this test.
	bool const region_snaps[] = { uic.get_snap_to_region_start (), uic.get_snap_to_region_end (),
				      uic.get_snap_to_region_sync () };
	uic.set_snap_to_region_start (false);
	uic.set_snap_to_region_end (false);
	uic.set_snap_to_region_sync (false);
	ed->set_grid_to (Editing::GridTypeBar);
	ed->set_snap_mode (Editing::SnapNormal);
	ASSERT_TRUE (run_until ([] { return ed->visual_changes ().pending ().pending == 0; }));
	// Start: the edge at 97000 goes to the bar at 96000, which adds 1000 samples in front, so the
	// length is 41000 and the start in the source 23000. End: the edge at 150000 + 41000 = 191000
	// goes to 192000, for a length of 42000. In the third case the edge is on 96000 already, so
	// the layout stays the same.
	struct Case {
		char const* what;
		samplepos_t pos, length, click;
		Layout expect;
	} const cases[] = {
		{ "start", 97000, 40000, 97000 + 100, { { "a", 96000, 41000, 23000 } } },
		{ "end", 150000, 41000, 191000 - 100, { { "a", 150000, 42000, 24000 } } },
		{ "start on a bar", 96000, 40000, 96000 + 100, { { "a", 96000, 40000, 24000 } } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		playlist (0)->clear ();
		RegionView* rv = add_region (0, "a", c.pos, 24000, c.length);
		Layout const before = layout (playlist (0));
		uint32_t const depth = s->undo ().undo_depth ();
		// The drag is made directly, so the clicked region view has to be recorded by hand.
		ed->pointer ().set_clicked_regionview (rv);
		drag (new TrimDrag (ed, rv->get_canvas_group (), rv, { rv }), at (c.click, 0), at (c.click, 0));
		EXPECT_EQ (c.expect, layout (playlist (0)));
		// Whether a step is expected follows from the case itself: when the expected layout equals
		// the one before, the depth must not change.
		EXPECT_EQ (before == c.expect ? depth : depth + 1, s->undo ().undo_depth ());
		EXPECT_EQ (0u, ed->edit_history ().reversible_command_depth ());
		if (before != c.expect) {
			undo ();
			EXPECT_EQ (before, layout (playlist (0)));
		}
	}
	// Cleared because the view belongs to a region that the next SetUp takes out of its playlist.
	ed->pointer ().set_clicked_regionview (nullptr);
	ed->set_snap_mode (Editing::SnapOff);
	ed->set_grid_to (Editing::GridTypeNone);
	uic.set_snap_to_region_start (region_snaps[0]);
	uic.set_snap_to_region_end (region_snaps[1]);
	uic.set_snap_to_region_sync (region_snaps[2]);
}

/* An anchored trim keeps the far end of the fade where it was: the fade
 * shortens or grows by what the edge moved, no edge passes the far end of
 * the shortest fade among the regions, and undo brings the fades back. */
TEST_F (RegionDragsTest, AnAnchoredTrimKeepsTheFadesFarEnd)
{
	// Worked through: 5 pixels are 2400 samples, so a start trimmed that much later leaves 2400 of
	// a fade of 4800; 10 pixels earlier makes it 9600. In the held cases the pointer asks for
	// 9600, but the shorter fade is 2400 long, so both regions move by just 2400. The shorter fade
	// then ends at its least length of 1, and the longer one keeps 2400.
	struct Case {
		char const* what;
		samplepos_t grab, to;
		/* the two regions' fades before: on lane 0 and lane 1 */
		samplecnt_t fade0, fade1;
		Layout expect;
		samplecnt_t after0, after1;
	} const cases[] = {
		{ "start later",
		  96000 + 100,
		  96000 + 100 + 5 * spp,
		  4800,
		  4800,
		  { { "a", 96000 + 5 * spp, 48000 - 5 * spp, 24000 + 5 * spp } },
		  4800 - 5 * spp,
		  4800 - 5 * spp },
		{ "start earlier",
		  96000 + 100,
		  96000 + 100 - 10 * spp,
		  4800,
		  4800,
		  { { "a", 96000 - 10 * spp, 48000 + 10 * spp, 24000 - 10 * spp } },
		  4800 + 10 * spp,
		  4800 + 10 * spp },
		{ "start held by the shorter fade",
		  96000 + 100,
		  96000 + 100 + 20 * spp,
		  2400,
		  4800,
		  { { "a", 96000 + 2400, 48000 - 2400, 24000 + 2400 } },
		  1,
		  4800 - 2400 },
		{ "end earlier",
		  144000 - 100,
		  144000 - 100 - 5 * spp,
		  4800,
		  4800,
		  { { "a", 96000, 48000 - 5 * spp, 24000 } },
		  4800 - 5 * spp,
		  4800 - 5 * spp },
		{ "end held by the shorter fade",
		  144000 - 100,
		  144000 - 100 - 20 * spp,
		  4800,
		  2400,
		  { { "a", 96000, 48000 - 2400, 24000 } },
		  4800 - 2400,
		  1 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		// The same middle that picks the edge, 120000, tells whether the fade-in or the fade-out
		// is the one to look at.
		bool const start = c.grab < 120000;
		std::vector<boost::shared_ptr<SORREL::AudioRegion>> regions;
		std::list<RegionView*> views;
		// The regions lie at the same place on the two lanes, so one expected layout serves for
		// both, and a difference between them can come from the fades alone.
		for (int n : { 0, 1 }) {
			playlist (n)->clear ();
			RegionView* rv = add_region (n, "a", 96000, 24000, 48000);
			boost::shared_ptr<SORREL::AudioRegion> ar =
				boost::dynamic_pointer_cast<SORREL::AudioRegion> (rv->region ());
			// Both fades of a region are set to the same length, so a case need not say which edge
			// it is about.
			ar->set_fade_in_length (n ? c.fade1 : c.fade0);
			ar->set_fade_out_length (n ? c.fade1 : c.fade0);
			regions.push_back (ar);
			views.push_back (rv);
		}
		auto fade = [start] (boost::shared_ptr<SORREL::AudioRegion> const& r) {
			return start ? r->fade_in_length () : r->fade_out_length ();
		};
		// Both views take part, with the first as the one that is grabbed. The last argument asks
		// for the anchored trim.
		drag (new TrimDrag (ed, views.front ()->get_canvas_group (), views.front (), views, true),
		      at (c.grab, 0), at (c.to, 0));
		EXPECT_EQ (c.expect, layout (playlist (0)));
		EXPECT_EQ (c.expect, layout (playlist (1)));
		EXPECT_EQ (c.after0, fade (regions[0]));
		EXPECT_EQ (c.after1, fade (regions[1]));
		// One undo has to bring back both regions and their fades, so the trims on the two lanes
		// and the fade changes are one step.
		undo ();
		for (int n : { 0, 1 }) {
			EXPECT_EQ ((Layout { { "a", 96000, 48000, 24000 } }), layout (playlist (n)));
			// Read from the region that the playlist holds now, not from the pointer kept before
			// the undo.
			boost::shared_ptr<SORREL::AudioRegion> r = boost::dynamic_pointer_cast<SORREL::AudioRegion> (
				playlist (n)->region_list ().front ());
			ASSERT_TRUE (r);
			EXPECT_EQ (n ? c.fade1 : c.fade0, fade (r)) << "the fade is back";
		}
	}
}

/* A start trim of a MIDI region may change its source, so every playlist
 * that plays that source is held still and recorded with the trim, while
 * one on another source is left alone; the trim is one step of undo. */
TEST_F (RegionDragsTest, AMidiStartTrimFreezesThePlaylistsThatShareItsSource)
{
	// The track stays in the session after the test, which is why later tests find MIDI lanes by
	// route.
	auto tl = s->routes ().new_midi_track (1, "Shared");
	ASSERT_EQ (1u, tl.size ());
	boost::shared_ptr<SORREL::Playlist> pl = tl.front ()->playlist ();
	// Makes a source with one held note. The note lasts four beats, 96000 samples at 120 beats a
	// minute, so both the start and the end trims of a 48000 sample region fall within it.
	auto midi_source = [&] (std::string const& name) {
		boost::shared_ptr<SORREL::MidiSource> src = SORREL::SourceFactory::createWritable (
			*s, Glib::build_filename (s->midi_path (), name + ".mid"));
		/* a note over four beats, longer than the regions */
		Glib::Threads::Mutex::Lock lm (src->mutex ());
		// The write has to be opened, filled in time order and closed, all under the source's
		// lock, which each call is handed as proof. The lock is declared after src and so is let
		// go before src leaves scope.
		src->mark_streaming_write_started (lm, 0);
		uint8_t const on[] = { 0x90, 60, 100 }, off[] = { 0x80, 60, 0 };
		src->append_event_beats (lm, SORREL::MidiModel::Event (1, Horolog::Beats (), 3, on));
		src->append_event_beats (lm, SORREL::MidiModel::Event (1, Horolog::Beats (4, 0), 3, off));
		src->mark_streaming_write_completed (lm);
		return src;
	};
	boost::shared_ptr<SORREL::MidiSource> const src = midi_source ("shared-phrase");
	boost::shared_ptr<SORREL::MidiSource> const other_src = midi_source ("other-phrase");
	ASSERT_TRUE (src && other_src);
	boost::shared_ptr<SORREL::MidiRegion> m =
		SORREL::MidiRegion::create (*s, SORREL::Region::SourceList (1, src), "phrase", 0, 48000);
	// The region starts at 96000, so its edges are at 96000 and 144000, as the grabs below assume.
	pl->add_region (m, 96000);

	/* a copy on a playlist no track uses, and a region of another source */
	boost::shared_ptr<SORREL::Playlist> sharing (new SORREL::Playlist (*s, "sharing"));
	boost::shared_ptr<SORREL::Playlist> apart (new SORREL::Playlist (*s, "apart"));
	// Both are made known to the session, since no track holds them. The trim has to find the
	// sharing playlist through its source, not through a lane.
	s->playlists ().add (sharing);
	s->playlists ().add (apart);
	sharing->add_region (SORREL::RegionFactory::create (m, true, false), 0);
	apart->add_region (
		SORREL::MidiRegion::create (*s, SORREL::Region::SourceList (1, other_src), "other", 0, 48000), 0);

	RouteTimeAxisView* keys = nullptr;
	RegionView* rv = nullptr;
	// Waits for the lane, its stream view and the region's view, in that order; the checks before
	// each step keep a null from being used while they are still being made.
	ASSERT_TRUE (run_until ([&] {
		keys = ed->rtav_from_route (tl.front ());
		return keys && keys->view () && (rv = keys->view ()->find_view (m));
	}));
	// at () takes a lane number, so the number of this lane is searched for. If the lane is not
	// found, n stops where lane () gives null, and the check after the loop fails.
	int n = 0;
	while (lane (n) && lane (n) != keys) {
		++n;
	}
	ASSERT_EQ (keys, lane (n));
	run_pending ();

	// The move has a sign: the start goes 9600 samples later and the end 9600 earlier, so both
	// make the region shorter.
	struct Case {
		char const* what;
		samplepos_t grab;
		samplecnt_t move;
		bool shared_frozen;
	} const cases[] = {
		{ "a start trim", 96000 + 100, 20 * spp, true },
		{ "an end trim leaves the source alone", 144000 - 100, -20 * spp, false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		uint32_t const depth = s->undo ().undo_depth ();
		Layout const before = layout (pl);
		// Driven by hand because the freezing is to be seen while the drag goes on: after the
		// movement and before the release.
		TrimDrag* d = new TrimDrag (ed, rv->get_canvas_group (), rv, { rv });
		GdkEvent p = pointer_event (GDK_BUTTON_PRESS, at (c.grab, n), 0);
		ed->drags ()->set (d, &p);
		GdkEvent mv = pointer_event (GDK_MOTION_NOTIFY, at (c.grab + c.move, n), GDK_BUTTON1_MASK);
		ed->drags ()->motion_handler (&mv, false);
		run_pending ();
		// The trimmed region's own playlist is frozen in both cases. The sharing one follows only
		// for the start trim, and the one on the other source for neither.
		EXPECT_TRUE (pl->frozen ());
		EXPECT_EQ (c.shared_frozen, sharing->frozen ());
		EXPECT_EQ (c.shared_frozen, ed->motion_frozen_playlists.count (sharing) == 1);
		EXPECT_FALSE (apart->frozen ());
		EXPECT_EQ (0u, ed->motion_frozen_playlists.count (apart));
		GdkEvent r = pointer_event (GDK_BUTTON_RELEASE, at (c.grab + c.move, n), GDK_BUTTON1_MASK);
		ed->drags ()->end_grab (&r);
		run_pending ();
		// The release has to thaw them all, the one that was found through the shared source
		// included.
		for (auto const& p : { pl, sharing, apart }) {
			EXPECT_FALSE (p->frozen ()) << p->name ();
		}
		EXPECT_TRUE (ed->motion_frozen_playlists.empty ());
		EXPECT_NE (before, layout (pl));
		EXPECT_EQ (depth + 1, s->undo ().undo_depth ()) << "one step";
		undo ();
		EXPECT_EQ (before, layout (pl));
		// The next case uses rv again, so the view has to be found anew after the undo. The
		// assignment inside the condition keeps the view as soon as it is not null.
		ASSERT_TRUE (run_until ([&] { return (rv = keys->view ()->find_view (pl->region_list ().front ())); }));
	}
}

TEST_F (RegionDragsTest, ARubberBandSelectsTheRegionsInsideIt)
{
	// The rectangle runs from 40000 to 120000 across both lanes. The three regions lie between
	// 48000 and 105600, while the fourth starts at 480000 and has to stay out.
	RegionView* a = add_region (0, "a", 48000, 0, 9600);
	RegionView* b = add_region (0, "b", 96000, 0, 9600);
	RegionView* c = add_region (1, "c", 72000, 0, 9600);
	add_region (1, "far", 480000, 0, 9600);
	// Selections have a history of their own, apart from the session's undo, so it is this length
	// that has to grow by one.
	unsigned const history = ed->edit_history ().selection_op_history_length ();
	drag (new EditorRubberbandSelectDrag (ed, ed->get_trackview_group ()), at (40000, 0, 2), at (120000, 1, 30));
	// A reference to the live selection, so the later checks see each change without asking for it
	// again.
	RegionSelection const& sel = ed->get_selection ().regions;
	EXPECT_EQ (3u, sel.size ());
	EXPECT_TRUE (sel.contains (a) && sel.contains (b) && sel.contains (c));
	EXPECT_FALSE (ed->canvas ().rubberband_rect ()->visible ());
	EXPECT_EQ (history + 1, ed->edit_history ().selection_op_history_length ()) << "one selection step";

	/* a click on empty canvas clears it */
	drag (new EditorRubberbandSelectDrag (ed, ed->get_trackview_group ()), at (300000, 0), at (300000, 0));
	EXPECT_TRUE (ed->get_selection ().regions.empty ());
	// The click's clearing was a step of the selection history too, so taking it back brings the
	// three regions back.
	ed->undo_selection_op ();
	EXPECT_EQ (3u, ed->get_selection ().regions.size ());
}

TEST_F (RegionDragsTest, ARangeDragSelectsTimeAndTheLanesItSweeps)
{
	// No press on a lane goes through the editor here, so the lane the range starts from is named
	// by hand.
	ed->pointer ().set_clicked_axisview (lane (0));
	drag (new SelectionDrag (ed, ed->get_trackview_group (), SelectionDrag::CreateRange), at (48000, 0),
	      at (48000 + 100 * spp, 1));
	// 100 pixels are 48000 samples, so the range is 48000 to 96000. The reference follows the live
	// selection through the click below.
	TimeSelection const& t = ed->get_selection ().time;
	ASSERT_EQ (1u, t.size ());
	EXPECT_EQ (48000, t.start ());
	EXPECT_EQ (48000 + 100 * spp, t.end_sample ());
	EXPECT_TRUE (ed->get_selection ().selected (lane (0)));
	EXPECT_TRUE (ed->get_selection ().selected (lane (1)));
	EXPECT_EQ (0u, ed->pointer ().clicked_selection ());
	// Set to -1 so that the values compared afterwards can only have come from the call.
	samplepos_t range_start = -1, range_end = -1;
	ASSERT_TRUE (s->ranges ().get_range_selection (range_start, range_end)) << "the session is told the range";
	EXPECT_EQ (48000, range_start);
	EXPECT_EQ (48000 + 100 * spp, range_end);
	/* each swept lane draws the range */
	for (int n : { 0, 1 }) {
		// One rectangle for each range on each lane, with its left edge at the pixel of the
		// range's start: 48000 is at 100.
		ASSERT_EQ (1u, lane (n)->used_selection_rect_list ().size ()) << n;
		SorrelCanvas::Rectangle const* r = lane (n)->used_selection_rect_list ().front ()->rect;
		EXPECT_TRUE (r->visible () && lane (n)->selection_group ()->visible ()) << n;
		EXPECT_DOUBLE_EQ (ed->sample_to_pixel (48000), r->get ().x0) << n;
	}

	/* a click outside any range clears the time, and its rectangles */
	drag (new SelectionDrag (ed, ed->get_trackview_group (), SelectionDrag::CreateRange), at (400000, 0),
	      at (400000, 0));
	EXPECT_TRUE (ed->get_selection ().time.empty ());
	EXPECT_TRUE (lane (0)->used_selection_rect_list ().empty ());
	EXPECT_FALSE (s->ranges ().get_range_selection (range_start, range_end)) << "and no longer has one";
	ed->pointer ().set_clicked_axisview (nullptr);
}

TEST_F (RegionDragsTest, ARubberBandClickWithThePencilOnAnEmptyMidiLaneDrawsARegion)
{
	// A destructor puts the mouse mode back even when a fatal assertion leaves the test early. The
	// pencil mode would otherwise still be on for the next test, since SetUp does not set the
	// mouse mode.
	struct Restore {
		~Restore ()
		{
			ed->set_mouse_mode (Editing::MouseObject, true);
			ed->pointer ().set_clicked_axisview (nullptr);
		}
	} restore;
	auto tl = s->routes ().new_midi_track (1, "Pencil");
	ASSERT_EQ (1u, tl.size ());
	boost::shared_ptr<SORREL::Playlist> pl = tl.front ()->playlist ();
	RouteTimeAxisView* keys = nullptr;
	ASSERT_TRUE (run_until ([&] { return (keys = ed->rtav_from_route (tl.front ())) != nullptr; }));
	run_pending ();
	// The lane's number, which at () needs, is counted up to here because other tests may have
	// added MIDI tracks before this one.
	int n = 0;
	while (lane (n) && lane (n) != keys) {
		++n;
	}
	ASSERT_EQ (keys, lane (n));
	ed->pointer ().set_clicked_axisview (keys);

	/* in the object mode a click only clears */
	drag (new EditorRubberbandSelectDrag (ed, ed->get_trackview_group ()), at (48000, n), at (48000, n));
	EXPECT_TRUE (pl->region_list ().empty ());

	// The same click on the same lane as before, with just the mouse mode changed, so the region
	// that appears is the pencil's doing.
	ed->set_mouse_mode (Editing::MouseDraw, true);
	ed->get_selection ().clear ();
	run_pending ();
	uint32_t const depth = s->undo ().undo_depth ();
	drag (new EditorRubberbandSelectDrag (ed, ed->get_trackview_group ()), at (48000, n), at (48000, n));
	ASSERT_EQ (1u, pl->region_list ().size ());
	/* 120 beats a minute at 48 kHz: a beat is 24000 samples */
	EXPECT_EQ (48000, pl->region_list ().front ()->position ());
	// The click was at 48000, exactly two beats in, so the start needs no rounding; the length is
	// one beat.
	EXPECT_EQ (24000, pl->region_list ().front ()->length ());
	EXPECT_EQ (depth + 1, s->undo ().undo_depth ()) << "one step of undo";
	undo ();
	EXPECT_TRUE (pl->region_list ().empty ());
}

} // namespace

namespace {

TEST_F (RegionDragsTest, PressAndReleaseOnARegionSetOrToggleIt)
{
	RegionView* a = add_region (0, "a", 48000, 0, 9600);
	RegionView* b = add_region (0, "b", 96000, 0, 9600);
	Selection& sel = ed->get_selection ();
	// Stands in for the pointer: it names the lane and the region as clicked, then asks the
	// selection rules. The result says whether the selection changed.
	auto click = [&] (RegionView* rv, bool press, Selection::Operation op) {
		ed->pointer ().set_clicked_axisview (&rv->get_time_axis_view ());
		ed->pointer ().set_clicked_regionview (rv);
		return ed->selection_rules ().set_selected_regionview_from_click (press, op);
	};
	// The steps run in order, each starting from what the one before selected. A press on an
	// unselected region takes effect at once, and its release must not toggle it off again. A
	// press on a selected one changes nothing yet: the release decides, and until then the whole
	// selection is still there.
	struct Step {
		char const* what;
		RegionView* on;
		bool press;
		Selection::Operation op;
		bool changed;
		std::vector<RegionView*> after;
	} const steps[] = {
		{ "set a", a, true, Selection::Set, true, { a } },
		{ "toggle b on the press", b, true, Selection::Toggle, true, { a, b } },
		{ "its release keeps it", b, false, Selection::Toggle, false, { a, b } },
		{ "set on a selected one keeps both on the press", a, true, Selection::Set, false, { a, b } },
		{ "and keeps only it on the release", a, false, Selection::Set, true, { a } },
		{ "toggle a selected one: not on the press", a, true, Selection::Toggle, false, { a } },
		{ "but on the release", a, false, Selection::Toggle, true, {} },
		{ "add does nothing", a, true, Selection::Add, false, {} },
		{ "extend with nothing selected takes the clicked one", b, true, Selection::Extend, true, { b } },
	};
	for (Step const& st : steps) {
		SCOPED_TRACE (st.what);
		EXPECT_EQ (st.changed, click (st.on, st.press, st.op));
		// The size together with the membership of each expected view makes this an exact
		// comparison: nothing missing and nothing extra.
		EXPECT_EQ (st.after.size (), sel.regions.size ());
		for (RegionView* rv : st.after) {
			EXPECT_TRUE (sel.selected (rv));
		}
	}
	ed->pointer ().set_clicked_axisview (nullptr);
	ed->pointer ().set_clicked_regionview (nullptr);
	// With no clicked region there is nothing to act on, and the answer is that nothing changed.
	EXPECT_FALSE (ed->selection_rules ().set_selected_regionview_from_click (true, Selection::Set))
		<< "nothing clicked";
}

TEST_F (RegionDragsTest, AGroupThatSharesSelectionSelectsTheEquivalentRegions)
{
	// The first two regions have the same position and length on different lanes, which makes them
	// equivalent. The third has the same length at another position and must not be taken along.
	RegionView* a = add_region (0, "a", 48000, 0, 9600);
	RegionView* same = add_region (1, "same", 48000, 0, 9600);
	RegionView* later = add_region (1, "later", 200000, 0, 9600);
	SORREL::RouteGroup* g = new SORREL::RouteGroup (*s, "both");
	s->groups ().add_route_group (g);
	// The group has to be both active and sharing selection for this; the last part of the test
	// switches off just the sharing.
	g->set_active (true);
	g->set_select (true);
	g->add (lane (0)->route ());
	g->add (lane (1)->route ());
	run_pending ();

	ed->pointer ().set_clicked_axisview (lane (0));
	ed->pointer ().set_clicked_regionview (a);
	EXPECT_TRUE (ed->selection_rules ().set_selected_regionview_from_click (true, Selection::Set));
	RegionSelection const& sel = ed->get_selection ().regions;
	EXPECT_EQ (2u, sel.size ());
	EXPECT_TRUE (sel.contains (a) && sel.contains (same));
	EXPECT_FALSE (sel.contains (later));

	/* a toggle in an unselected lane takes the region alone */
	ed->get_selection ().clear ();
	EXPECT_TRUE (ed->selection_rules ().set_selected_regionview_from_click (true, Selection::Toggle));
	EXPECT_EQ (1u, sel.size ());

	g->set_select (false);
	ed->get_selection ().clear ();
	EXPECT_TRUE (ed->selection_rules ().set_selected_regionview_from_click (true, Selection::Set));
	EXPECT_EQ (1u, sel.size ()) << "a group that does not share selection";
	ed->pointer ().set_clicked_axisview (nullptr);
	ed->pointer ().set_clicked_regionview (nullptr);
	// The group would go on linking the two lanes in the tests that follow, since SetUp does not
	// remove groups.
	s->groups ().remove_route_group (g);
}

} // namespace

/* The regions a command means and the position it acts at: views of engine
 * regions, regions at or after a position on some lanes, the selection or
 * else the view under the pointer or the selected lanes' regions, and the
 * edit position by edit point and what is to be ignored. */
TEST_F (RegionDragsTest, LookupsFindTheRegionsAndThePositionACommandMeans)
{
	RegionView* a = add_region (0, "a", 48000, 0, 24000);
	RegionView* b = add_region (1, "b", 60000, 0, 24000);
	RegionView* c = add_region (0, "c", 200000, 0, 24000);
	EXPECT_EQ (b, ed->regionview_from_region (b->region ()));
	// A null region gives a null view and is not an error.
	EXPECT_EQ (nullptr, ed->regionview_from_region (boost::shared_ptr<SORREL::Region> ()));

	// Sorted, so that the comparison does not depend on the order in which the regions were found.
	auto names = [] (RegionSelection const& rs) {
		std::vector<std::string> n;
		for (RegionView* rv : rs) {
			n.push_back (rv->region ()->name ());
		}
		std::sort (n.begin (), n.end ());
		return n;
	};
	// An empty list of lanes stands for all lanes, as the cases below expect; the other list holds
	// the second lane alone.
	TrackViewList const all;
	TrackViewList const second (std::list<TimeAxisView*> { lane (1) });
	// A region from 48000 for 24000 ends with sample 71999, so at 72000 a is no longer found. The
	// later regions are judged by their end, not by their start: b starts at 60000 but reaches
	// 83999, so it counts as after 80000, while a does not.
	struct Case {
		bool after;
		samplepos_t at;
		TrackViewList const* lanes;
		std::vector<std::string> expect;
	} const cases[] = {
		{ false, 65000, &all, { "a", "b" } }, { false, 65000, &second, { "b" } },
		{ false, 72000, &all, { "b" } },      { false, 150000, &all, {} },
		{ true, 80000, &all, { "b", "c" } },  { true, 80000, &second, { "b" } },
		{ true, 0, &all, { "a", "b", "c" } }, { true, 300000, &all, {} },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (std::string (k.after ? "after " : "at ") + std::to_string (k.at));
		RegionSelection rs;
		if (k.after) {
			ed->get_regions_after (rs, k.at, *k.lanes);
		} else {
			ed->get_regions_at (rs, k.at, *k.lanes);
		}
		EXPECT_EQ (k.expect, names (rs));
	}

	/* nothing selected: the entered view; a lane selected: its regions at
	 * the position; a region selected: that one */
	Selection& sel = ed->get_selection ();
	// c is nowhere near 65000, so when it is found it can only have come from the pointer.
	ed->pointer ().set_entered_regionview (c);
	EXPECT_EQ ((std::vector<std::string> { "c" }), names (ed->get_regions_from_selection_and_mouse (65000)));
	EXPECT_EQ ((std::vector<std::string> { "c" }), names (ed->get_regions_from_selection_and_entered ()));
	sel.set (lane (1));
	EXPECT_EQ ((std::vector<std::string> { "b" }), names (ed->get_regions_from_selection_and_mouse (65000)))
		<< "a selected lane: the entered view does not count";
	sel.clear_tracks ();
	sel.set (a);
	EXPECT_EQ ((std::vector<std::string> { "a" }), names (ed->get_regions_from_selection_and_mouse (65000)));
	EXPECT_EQ ((std::vector<std::string> { "a" }), names (ed->get_regions_from_selection_and_entered ()));
	sel.clear ();
	ed->pointer ().set_entered_regionview (0);
	EXPECT_TRUE (ed->get_regions_from_selection_and_entered ().empty ());

	/* the edit position */
	s->transport ().request_locate (120000);
	// The playhead on the canvas follows the transport with a delay, and the edit position reads
	// the playhead.
	ASSERT_TRUE (run_until ([&] { return ed->playhead_cursor_sample () == 120000; }));
	SORREL::Location* m = new SORREL::Location (*s, 30000, 30000, "m", SORREL::Location::IsMark);
	s->locations ()->add (m);
	run_pending ();
	SorrelMarker* mk = ed->find_marker_from_location_id (m->id (), true);
	ASSERT_TRUE (mk);
	sel.set (mk);
	using namespace Editing;
	// The playhead is at 120000 and the selected marker at 30000, so the number tells which was
	// used. Ignoring the playhead falls through to the marker, and a mouse that is ignored or
	// outside the canvas falls back to the playhead.
	struct Edit {
		EditPoint ep;
		EditIgnoreOption ignore;
		bool outside_canvas;
		samplepos_t expect;
	} const edits[] = {
		{ EditAtPlayhead, EDIT_IGNORE_NONE, false, 120000 },
		{ EditAtSelectedMarker, EDIT_IGNORE_NONE, false,
		  120000 }, // the marker only when the playhead is ignored
		{ EditAtSelectedMarker, EDIT_IGNORE_PHEAD, false, 30000 },
		{ EditAtPlayhead, EDIT_IGNORE_PHEAD, false, 30000 },
		{ EditAtMouse, EDIT_IGNORE_NONE, true, 120000 },
		{ EditAtMouse, EDIT_IGNORE_MOUSE, false, 120000 },
	};
	// The edit point is a setting of the shared editor, so it is kept here and put back after the
	// cases.
	EditPoint const was = ed->edit_point ();
	for (Edit const& e : edits) {
		SCOPED_TRACE (std::to_string (e.ep) + " ignoring " + std::to_string (e.ignore));
		ed->set_edit_point_preference (e.ep, true);
		EXPECT_EQ (e.expect, ed->get_preferred_edit_position (e.ignore, false, e.outside_canvas));
	}
	ed->set_edit_point_preference (was, true);
	// The marker is taken out of the selection before its location is removed, so the selection
	// does not hold a marker whose location is gone.
	sel.clear_markers ();
	s->locations ()->remove (m);
	run_pending ();
}

/* Duplicating: the selected region once, right after itself, the copy then
 * selected; as often as the dialog asks, or not at all when it is
 * cancelled; in range mode without a time range, nothing. */
TEST_F (RegionDragsTest, DuplicatingRegionsOnceOrAsOftenAsAsked)
{
	RegionView* a = add_region (0, "a", 48000, 0, 24000);
	ed->set_mouse_mode (Editing::MouseObject, true);
	ed->get_selection ().set (a);
	uint32_t const depth = s->undo ().undo_depth ();
	ActionManager::get_action ("Editor", "duplicate")->activate ();
	run_pending ();
	// The copy starts where the region ends: 48000 + 24000 = 72000.
	EXPECT_EQ ((Layout { { "a", 48000, 24000, 0 }, { "a", 72000, 24000, 0 } }), layout (playlist (0)));
	EXPECT_EQ (depth + 1, s->undo ().undo_depth ());
	ASSERT_EQ (1u, ed->get_selection ().regions.size ());
	EXPECT_EQ (72000, ed->get_selection ().regions.front ()->region ()->position ()) << "the copy is selected";
	undo ();
	EXPECT_EQ ((Layout { { "a", 48000, 24000, 0 } }), layout (playlist (0))) << "undone";
	redo ();
	EXPECT_EQ (2u, playlist (0)->n_regions ()) << "redone";
	a = lane (0)->view ()->find_view (playlist (0)->region_list ().front ());
	ASSERT_TRUE (a);

	// Two regions are there when the cases begin. Cancelling leaves two even though a number was
	// entered; accepting with 3 adds three, which makes five.
	struct Case {
		int response;
		double value;
		size_t regions;
	} const cases[] = {
		{ Gtk::RESPONSE_CANCEL, 3, 2 },
		{ Gtk::RESPONSE_ACCEPT, 3, 5 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.response);
		Answers answers;
		double const v = c.value;
		answers.steps.push_back ({ false, c.response, [v] (GtkWidget* d) {
						  std::vector<GtkWidget*> spins;
						  find_spin_buttons (d, spins);
						  // Exactly one number field is expected. With more of them the value
						  // could go into the wrong one without anyone noticing.
						  ASSERT_EQ (1u, spins.size ());
						  gtk_spin_button_set_value (GTK_SPIN_BUTTON (spins[0]), v);
					  } });
		answers.start ();
		ActionManager::get_action ("Editor", "multi-duplicate")->activate ();
		run_pending ();
		// Shows that the dialog did come up and was answered. Without this the cancelled case
		// would pass even if no dialog appeared.
		EXPECT_EQ (1u, answers.done);
		EXPECT_EQ (c.regions, playlist (0)->n_regions ());
	}
	// The copies follow one another from the end of the last region: 96000, 120000 and 144000.
	EXPECT_EQ (144000, playlist (0)->region_list ().back ()->position ()) << "three more after the copy";

	/* a region selected goes over to object mode: range mode holds no region */
	ed->set_mouse_mode (Editing::MouseRange, true);
	run_pending ();
	// The mode change has to have dropped the selected region, or the next check would not be
	// about an empty range.
	ASSERT_TRUE (ed->get_selection ().regions.empty ());
	ActionManager::get_action ("Editor", "duplicate")->activate ();
	run_pending ();
	EXPECT_EQ (5u, playlist (0)->n_regions ()) << "range mode without a range";
	ed->set_mouse_mode (Editing::MouseObject, true);
}

TEST_F (RegionDragsTest, SeparatingAtARangeMarkerSplitsEveryTrackInOneStep)
{
	add_region (0, "a", 48000, 0, 48000);
	add_region (1, "b", 60000, 100, 24000);
	add_region (1, "c", 200000, 0, 1000);
	typedef std::vector<std::tuple<samplepos_t, samplepos_t, samplepos_t>> Spans;
	// Position, length and start in the source, without the names, so that the pieces are compared
	// by place alone.
	auto spans = [this] (int n) {
		Spans v;
		for (auto const& r : playlist (n)->region_list ()) {
			v.emplace_back (r->position (), r->length (), r->start ());
		}
		return v;
	};
	Spans const a0 = spans (0), b0 = spans (1);
	uint32_t const depth = s->undo ().undo_depth ();
	/* the range 66000 up to 72000 (its end not included) */
	SORREL::Location range (*s, 66000, 72000, "r", SORREL::Location::IsRangeMarker);
	separate_regions_using_location (*ed, range);
	run_pending ();
	// The region from 48000 to 96000 is cut at 66000 and 72000 into 18000, 6000 and 24000 samples.
	// Each piece starts in the source where the one before stopped. On the other track the start
	// of 100 carries through, giving 100, 6100 and 12100, and the region at 200000 is left whole.
	EXPECT_EQ ((Spans { { 48000, 18000, 0 }, { 66000, 6000, 18000 }, { 72000, 24000, 24000 } }), spans (0));
	EXPECT_EQ (
		(Spans { { 60000, 6000, 100 }, { 66000, 6000, 6100 }, { 72000, 12000, 12100 }, { 200000, 1000, 0 } }),
		spans (1));
	EXPECT_EQ (depth + 1, s->undo ().undo_depth ());
	for (auto const& r : playlist (0)->region_list ()) {
		EXPECT_TRUE (lane (0)->view ()->find_view (r)) << "a view for each piece";
	}
	undo ();
	EXPECT_EQ (a0, spans (0));
	EXPECT_EQ (b0, spans (1));
	redo ();
	EXPECT_EQ (3u, spans (0).size ());

	/* a mark, or a range that crosses no region, makes no step */
	uint32_t const now = s->undo ().undo_depth ();
	SORREL::Location mark (*s, 70000, 70000, "m", SORREL::Location::IsMark);
	separate_regions_using_location (*ed, mark);
	// It lies between the end of the first track's region at 96000 and the region at 200000, so
	// neither of its ends cuts anything.
	SORREL::Location clear_range (*s, 100000, 150000, "e", SORREL::Location::IsRangeMarker);
	separate_regions_using_location (*ed, clear_range);
	EXPECT_EQ (now, s->undo ().undo_depth ());
}

TEST_F (RegionDragsTest, RippleAndSpliceDragsMoveTheRegionsAroundTheSelection)
{
	// The edit mode is part of the engine's configuration and is not reset by SetUp; the
	// destructor puts it back even if an assertion ends the test early.
	struct Mode {
		~Mode () { SORREL::Config->set_edit_mode (SORREL::Slide); }
	} restore;
	typedef std::vector<std::pair<std::string, samplepos_t>> Places;
	auto places = [this] (int n) {
		Places v;
		for (auto const& r : playlist (n)->region_list ()) {
			v.emplace_back (r->name (), r->position ());
		}
		return v;
	};

	/* ripple on one track: a moves 24000 later, b and c keep their distance */
	SORREL::Config->set_edit_mode (SORREL::Ripple);
	// Each region on the first track is followed by a gap of 24000, so a ripple that closed the
	// gaps instead of keeping them would give other places.
	RegionView* a = add_region (0, "a", 48000, 0, 24000);
	add_region (0, "b", 96000, 0, 24000);
	add_region (0, "c", 144000, 0, 24000);
	add_region (1, "d", 100000, 0, 24000);
	Places const start0 = places (0), start1 = places (1);
	uint32_t const depth = s->undo ().undo_depth ();
	ed->get_selection ().set (a);
	// The pointer goes from 60000 to 84000, 50 pixels or 24000 samples, and the regions after a
	// move by the same amount.
	drag (new RegionRippleDrag (ed, a->get_canvas_group (), a, { a }), at (60000, 0), at (84000, 0));
	EXPECT_EQ ((Places { { "a", 72000 }, { "b", 120000 }, { "c", 168000 } }), places (0));
	EXPECT_EQ (start1, places (1)) << "the other track does not follow";
	EXPECT_EQ (depth + 1, s->undo ().undo_depth ());
	undo ();
	EXPECT_EQ (start0, places (0));

	/* an aborted ripple leaves everything */
	a = lane (0)->view ()->find_view (playlist (0)->region_list ().front ());
	ASSERT_TRUE (a);
	ed->get_selection ().set (a);
	// Not released, so the abort comes while the followers are already moved on screen.
	drag (new RegionRippleDrag (ed, a->get_canvas_group (), a, { a }), at (60000, 0), at (84000, 0), 0, false);
	ed->drags ()->abort ();
	run_pending ();
	EXPECT_EQ (start0, places (0));
	EXPECT_EQ (depth, s->undo ().undo_depth ());

	/* b to the other track at the same time: the gap closes here, one opens there */
	RegionView* b = nullptr;
	for (auto const& r : playlist (0)->region_list ()) {
		if (r->name () == "b") {
			b = lane (0)->view ()->find_view (r);
		}
	}
	ASSERT_TRUE (b);
	// Sends one more movement to a drag that is still held, so the playlists can be looked at
	// between movements.
	auto move_to = [this] (Duple p) {
		GdkEvent e = pointer_event (GDK_MOTION_NOTIFY, p, GDK_BUTTON1_MASK);
		ed->drags ()->motion_handler (&e, false);
		run_pending ();
	};
	/* the gaps follow the pointer: made while b is over the other track,
	 * taken back over its own, and an abort leaves nothing changed */
	for (bool release : { false, true }) {
		SCOPED_TRACE (release ? "released" : "aborted");
		ed->get_selection ().set (b);
		drag (new RegionRippleDrag (ed, b->get_canvas_group (), b, { b }), at (100000, 0), at (100000, 1), 0,
		      false);
		// The gap that b leaves is as long as b: c goes from 144000 to 120000, and d makes room
		// from 100000 to 124000. b itself is still listed at 96000 on its own track, as it changes
		// playlist only at the release.
		EXPECT_EQ ((Places { { "a", 48000 }, { "b", 96000 }, { "c", 120000 } }), places (0));
		EXPECT_EQ ((Places { { "d", 124000 } }), places (1));
		move_to (at (100000, 0));
		EXPECT_EQ (start0, places (0));
		EXPECT_EQ (start1, places (1));
		move_to (at (100000, 1));
		/* later by 24 pixels over the other track: d keeps its distance */
		move_to (at (100000 + 24 * spp, 1));
		// The pointer has gone 24 pixels, 11520 samples, further, but the playlist still has d at
		// 124000. The rest of its move is written at the release.
		EXPECT_EQ ((Places { { "d", 124000 } }), places (1)) << "followers move on screen only";
		if (release) {
			screenshot ("ripple-drag-over-other-track");
		}
		if (!release) {
			ed->drags ()->abort ();
			run_pending ();
			EXPECT_EQ (start0, places (0));
			EXPECT_EQ (start1, places (1));
			EXPECT_EQ (depth, s->undo ().undo_depth ());
			continue;
		}
		GdkEvent r = pointer_event (GDK_BUTTON_RELEASE, at (100000 + 24 * spp, 1), GDK_BUTTON1_MASK);
		ed->drags ()->end_grab (&r);
		run_pending ();
		EXPECT_EQ ((Places { { "a", 48000 }, { "c", 120000 } }), places (0));
		// Now the 11520 samples are in the playlist: b is at 107520 and d at 135520. The distance
		// from b's start to d's is 28000, the same as it was before this movement.
		EXPECT_EQ ((Places { { "b", 96000 + 24 * spp }, { "d", 124000 + 24 * spp } }), places (1));
		EXPECT_EQ (depth + 1, s->undo ().undo_depth ());
		undo ();
		EXPECT_EQ (start0, places (0));
		EXPECT_EQ (start1, places (1));
	}

	/* splice: a dragged right past b swaps with it once its would-be start
	 * reaches its own end */
	SORREL::Config->set_edit_mode (SORREL::Splice);
	playlist (0)->clear ();
	playlist (1)->clear ();
	run_pending ();
	a = add_region (0, "a", 0, 0, 24000);
	add_region (0, "b", 24000, 0, 24000);
	add_region (0, "c", 48000, 0, 24000);
	Places const spliced_before = places (0);
	uint32_t const d2 = s->undo ().undo_depth ();
	ed->get_selection ().set (a);
	// The pointer moves 28000 later, so a would start at 28000, past its own end at 24000, and the
	// swap takes place. From its new place a ends at 48000, which 28000 does not reach, so it does
	// not go past c as well.
	drag (new RegionSpliceDrag (ed, a->get_canvas_group (), a, { a }), at (12000, 0), at (40000, 0));
	EXPECT_EQ ((Places { { "b", 0 }, { "a", 24000 }, { "c", 48000 } }), places (0));
	EXPECT_EQ (d2 + 1, s->undo ().undo_depth ());
	undo ();
	EXPECT_EQ (spliced_before, places (0));
}

TEST_F (RegionDragsTest, TheFadeMenusSwitchAndShapeTheFadesOfTheRegionsAsOneStep)
{
	AudioRegionView* a = dynamic_cast<AudioRegionView*> (add_region (0, "a", 48000, 0, 24000));
	ASSERT_TRUE (a);
	boost::shared_ptr<SORREL::AudioRegion> ar = a->audio_region ();
	ed->get_selection ().set (a);
	// An item without a label, as a separator is, shows up as "-", so the comparison covers the
	// separators' places too.
	auto labels = [] (Gtk::Menu& m) {
		std::vector<std::string> v;
		for (Gtk::Widget* w : m.get_children ()) {
			Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
			Gtk::Label* l = i ? dynamic_cast<Gtk::Label*> (i->get_child ()) : nullptr;
			v.push_back (l ? l->get_text () : "-");
		}
		return v;
	};
	// Closes the menu and activates the item that has this label. The events are run before
	// returning so that the fade has changed by then, and a label that is not found is a failure,
	// not a silent pass.
	auto choose = [] (Gtk::Menu& m, std::string const& label) {
		for (Gtk::Widget* w : m.get_children ()) {
			Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
			Gtk::Label* l = i ? dynamic_cast<Gtk::Label*> (i->get_child ()) : nullptr;
			if (l && l->get_text () == label) {
				m.popdown ();
				i->activate ();
				run_pending ();
				return;
			}
		}
		ADD_FAILURE () << "no " << label;
	};
	// The order matters: it is the order of the menu items after the first two, and the list of
	// shapes further down has to match it entry by entry.
	std::vector<std::string> const shapes = { "Linear (for highly correlated material)", "Constant power",
						  "Symmetric", "Slow", "Fast" };
	struct Case {
		bool in;
		Gtk::Menu& menu;
	} const cases[] = { { true, ed->context_menus ().xfade_in_context_menu () },
			    { false, ed->context_menus ().xfade_out_context_menu () } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.in ? "fade in" : "fade out");
		// The menu is filled when it pops up, and its first item depends on the state of the fade
		// at that time. It is therefore popped up again before its labels are read or an item is
		// chosen.
		auto popup = [&] () {
			if (c.in) {
				ed->context_menus ().popup_xfade_in_context_menu (
					1, GDK_CURRENT_TIME, a->get_fade_in_handle (), FadeInHandleItem);
			} else {
				ed->context_menus ().popup_xfade_out_context_menu (
					1, GDK_CURRENT_TIME, a->get_fade_out_handle (), FadeOutHandleItem);
			}
			run_pending ();
		};
		auto active = [&] () { return c.in ? ar->fade_in_active () : ar->fade_out_active (); };
		auto shape = [&] () { return c.in ? ar->fade_in_shape () : ar->fade_out_shape (); };
		// A new region has its fades on, which is why the first label expected is "Deactivate".
		ASSERT_TRUE (active ());
		popup ();
		std::vector<std::string> expected = { "Deactivate", "-" };
		expected.insert (expected.end (), shapes.begin (), shapes.end ());
		EXPECT_EQ (expected, labels (c.menu));
		/* each shape with its own picture, the fade-in's or the fade-out's */
		SORREL::FadeShape const order[] = { SORREL::FadeLinear, SORREL::FadeConstantPower,
						    SORREL::FadeSymmetric, SORREL::FadeSlow, SORREL::FadeFast };
		std::vector<Gtk::Widget*> const items = c.menu.get_children ();
		ASSERT_EQ (2 + shapes.size (), items.size ());
		for (size_t n = 0; n < shapes.size (); ++n) {
			// Items 0 and 1 are the switch and the separator, so shape n is item 2 + n.
			Gtk::ImageMenuItem* i = dynamic_cast<Gtk::ImageMenuItem*> (items[2 + n]);
			Gtk::Image* im = i ? dynamic_cast<Gtk::Image*> (i->get_image ()) : nullptr;
			Gtk::Image* want = ed->fade_images ().fade_image (order[n], c.in);
			ASSERT_TRUE (im && want && want->get_pixbuf ()) << shapes[n];
			// The same pixbuf object is expected, not just an equal picture, so a fade-in image in
			// the fade-out menu is caught.
			EXPECT_EQ (want->get_pixbuf ()->gobj (), im->get_pixbuf ()->gobj ()) << shapes[n];
			// GTK can be set to hide the images of menu items; this flag shows them regardless.
			EXPECT_TRUE (i->get_always_show_image ()) << shapes[n];
		}
		uint32_t const depth = s->undo ().undo_depth ();
		SORREL::FadeShape const was = shape ();
		// The region's shape before is not assumed; it is read into was, so that the undo can be
		// checked whatever it is.
		choose (c.menu, "Slow");
		EXPECT_EQ (SORREL::FadeSlow, shape ());
		EXPECT_EQ (depth + 1, s->undo ().undo_depth ());
		undo ();
		EXPECT_EQ (was, shape ());

		popup ();
		choose (c.menu, "Deactivate");
		EXPECT_FALSE (active ());
		popup ();
		EXPECT_EQ ("Activate", labels (c.menu).front ());
		choose (c.menu, "Activate");
		EXPECT_TRUE (active ());
	}
}

/* The commands that select many regions at once each pick the regions of
 * their range on the working lanes: the selected lanes, or all of them. */
TEST_F (RegionDragsTest, SelectAllCommandsPickTheRegionsOfTheirRange)
{
	using Op = Selection::Operation;
	add_region (0, "a", 0, 0, 24000);
	add_region (0, "b", 48000, 0, 24000);
	add_region (0, "c", 96000, 0, 24000);
	add_region (1, "d", 24000, 0, 24000);
	add_region (1, "e", 120000, 0, 24000);
	SORREL::Locations* ls = s->locations ();
	// The session has one loop range and one punch range, so they can be fetched by kind when they
	// are removed at the end.
	ls->add (new SORREL::Location (*s, 100000, 130000, "Loop", SORREL::Location::IsAutoLoop));
	ls->add (new SORREL::Location (*s, 40000, 50000, "Punch", SORREL::Location::IsAutoPunch));
	// Holds the list itself, because a local struct has no access to the test's variables. Without
	// the removal, the loop and punch ranges would still be in the session for later tests.
	struct Restore {
		SORREL::Locations* ls;
		~Restore ()
		{
			ls->remove (ls->auto_loop_location ());
			ls->remove (ls->auto_punch_location ());
			ed->set_mouse_mode (Editing::MouseObject, true);
		}
	} restore { ls };
	Selection& sel = ed->get_selection ();
	auto selected = [&] {
		std::set<std::string> v;
		for (RegionView* rv : sel.regions) {
			v.insert (rv->region ()->name ());
		}
		return v;
	};
	// Looks a region up by name when a case runs, not when the table is built, so the view is the
	// one that exists at that time.
	auto region_view = [&] (int n, std::string const& name) -> RegionView* {
		for (auto const& r : playlist (n)->region_list ()) {
			if (r->name () == name) {
				return lane (n)->view ()->find_view (r);
			}
		}
		return nullptr;
	};
	// Range mode comes first, then the range. What sel.set returns for the new range is recorded
	// as the clicked one, so the command has a range to work from.
	auto time_range = [&] (samplepos_t start, samplepos_t end) {
		ed->set_mouse_mode (Editing::MouseRange, true);
		ed->pointer ().set_clicked_selection (sel.set (start, end));
	};

	// Touching is enough for most ranges. Before the playhead at 60000 lie a, d and also b, which
	// runs from 48000 to 72000. The loop from 100000 to 130000 takes c, which started at 96000,
	// and e, which goes on to 144000. For the range that must hold regions whole, 20000 to 75000,
	// a is out because it starts at 0.
	struct {
		char const* what;
		std::function<void ()> before, command;
		std::set<std::string> after;
	} const cases[] = {
		{ "all", [] {}, [] { select_all_objects (*ed, Op::Set); }, { "a", "b", "c", "d", "e" } },
		{ "all of the selected lane",
		  [&] { sel.set (lane (1)); },
		  [] { select_all_objects (*ed, Op::Set); },
		  { "d", "e" } },
		{ "all added to one",
		  [&] { sel.set (region_view (0, "c")); },
		  [] { select_all_objects (*ed, Op::Add); },
		  { "a", "b", "c", "d", "e" } },
		{ "all toggled",
		  [&] { sel.set (region_view (0, "c")); },
		  [] { select_all_objects (*ed, Op::Toggle); },
		  { "a", "b", "d", "e" } },
		{ "all in the clicked lane",
		  [&] { ed->pointer ().set_clicked_axisview (lane (0)); },
		  [] { select_all_in_track (*ed, Op::Set); },
		  { "a", "b", "c" } },
		{ "toggled in the clicked lane: a toggle adds, it takes nothing out",
		  [&] {
			  // Here c stays selected, whereas toggling all objects in the case further up takes c
			  // out and leaves the other four.
			  sel.set (region_view (0, "c"));
			  ed->pointer ().set_clicked_axisview (lane (0));
		  },
		  [] { select_all_in_track (*ed, Op::Toggle); },
		  { "a", "b", "c" } },
		{ "extended in the clicked lane: nothing changes",
		  [&] {
			  sel.set (region_view (0, "c"));
			  ed->pointer ().set_clicked_axisview (lane (0));
		  },
		  [] { select_all_in_track (*ed, Op::Extend); },
		  { "c" } },
		{ "inverted in the clicked lane",
		  [&] {
			  // The inversion keeps to the clicked lane, so d and e on the other one stay
			  // unselected.
			  sel.set (region_view (0, "a"));
			  ed->pointer ().set_clicked_axisview (lane (0));
		  },
		  [] { invert_selection_in_track (*ed); },
		  { "b", "c" } },
		{ "before the playhead",
		  [] {
			  /* through the transport: the playhead follows it on each redraw */
			  ed->session ()->transport ().request_locate (60000);
			  EXPECT_TRUE (run_until ([] {
				  return ed->session ()->transport ().transport_sample () == 60000 &&
					 ed->playhead_cursor ()->current_sample () == 60000;
			  }));
		  },
		  [] { select_all_selectables_using_cursor (*ed, ed->playhead_cursor (), false); },
		  { "a", "b", "d" } },
		{ "in the loop", [] {}, [] { select_all_selectables_using_loop (*ed); }, { "c", "e" } },
		{ "in the punch range", [] {}, [] { select_all_selectables_using_punch (*ed); }, { "b", "d" } },
		{ "in the clicked time range",
		  [&] { time_range (30000, 50000); },
		  [] { select_all_selectables_using_time_selection (*ed); },
		  { "b", "d" } },
		{ "touching the edit range",
		  [&] { time_range (30000, 50000); },
		  [] { select_all_selectables_between (*ed, false); },
		  { "b", "d" } },
		{ "wholly inside the edit range",
		  [&] { time_range (20000, 75000); },
		  [] { select_all_selectables_between (*ed, true); },
		  { "b", "d" } },
		{ "no edit range outside range mode",
		  [&] {
			  // Back in object mode there is no edit range, so the command has to leave the
			  // selected region as it is.
			  sel.set (region_view (0, "a"));
			  ed->set_mouse_mode (Editing::MouseObject, true);
		  },
		  [] { select_all_selectables_between (*ed, false); },
		  { "a" } },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		// Each case starts with nothing selected and in object mode. The events are run between
		// the preparation and the command, so that the reactions to the first are over before the
		// second.
		sel.clear ();
		ed->set_mouse_mode (Editing::MouseObject, true);
		c.before ();
		run_pending ();
		c.command ();
		run_pending ();
		EXPECT_EQ (c.after, selected ());
	}
}

/* A rectangle of objects is one selection step, none when all it finds is
 * selected already and it is to keep them; an empty one clears the objects
 * and the time. Selecting every shown lane or track does not scroll. */
TEST_F (RegionDragsTest, ARectangleSelectsInOneStepAndTheLaneSetsDoNotScroll)
{
	RegionView* b = add_region (0, "b", 48000, 0, 24000);
	add_region (1, "d", 200000, 0, 24000);
	Selection& sel = ed->get_selection ();
	TrackViewList const lanes = ed->get_track_views ();
	// The largest double as the lower edge means no limit downwards, so time alone decides what is
	// inside.
	double const tall = std::numeric_limits<double>::max ();

	unsigned history = ed->edit_history ().selection_op_history_length ();
	// The rectangle from 40000 to 60000 cuts b, which goes on to 72000, so touching is enough. The
	// last argument says whether to keep what is selected already.
	ed->select_all_within (40000, 60000, 0.0, tall, lanes, Selection::Set, false);
	ASSERT_EQ (1u, sel.regions.size ());
	EXPECT_TRUE (sel.selected (b));
	EXPECT_EQ (history + 1, ed->edit_history ().selection_op_history_length ()) << "one step";

	history = ed->edit_history ().selection_op_history_length ();
	ed->select_all_within (40000, 60000, 0.0, tall, lanes, Selection::Add, true);
	EXPECT_EQ (1u, sel.regions.size ());
	EXPECT_EQ (history, ed->edit_history ().selection_op_history_length ()) << "kept as it was: no step";

	// The outcome is the same whether the rectangle is to set or to toggle, and whether regions or
	// a time range were selected before.
	for (Selection::Operation op : { Selection::Set, Selection::Toggle }) {
		for (bool time : { false, true }) {
			SCOPED_TRACE (std::to_string (op) + (time ? " time" : " region"));
			if (time) {
				sel.set (300000, 310000);
			} else {
				sel.set (b);
			}
			// Read after the selection made for this case, so that only what the rectangle adds
			// would show.
			history = ed->edit_history ().selection_op_history_length ();
			ed->select_all_within (500000, 600000, 0.0, tall, lanes, op, false);
			EXPECT_TRUE (sel.regions.empty ()) << "nothing there clears the objects";
			EXPECT_TRUE (sel.time.empty ()) << "and the time";
			EXPECT_EQ (history, ed->edit_history ().selection_op_history_length ());
		}
	}

	/* what the reaction to the change sees */
	std::vector<bool> quiet;
	// The flag is up only while the command changes the selection, so it has to be read inside the
	// signal; afterwards it is down again, as the last check of the test shows.
	sigc::connection c = sel.TracksChanged.connect (
		[&] { quiet.push_back (static_cast<EditorCommands*> (ed)->track_selection_change_without_scroll ()); });
	struct {
		char const* what;
		std::function<void ()> select;
		bool quiet;
	} const cases[] = {
		{ "every shown lane", [] { ed->select_all_visible_lanes (); }, true },
		{ "every track", [] { ed->select_all_tracks (); }, true },
		{ "one lane", [&] { sel.set (lane (0)); }, false },
	};
	for (auto const& cs : cases) {
		SCOPED_TRACE (cs.what);
		// Clearing the lanes may itself set off the signal, so the record is emptied after it and
		// not before.
		sel.clear_tracks ();
		quiet.clear ();
		cs.select ();
		EXPECT_FALSE (quiet.empty ());
		EXPECT_EQ (cs.quiet, !quiet.empty () && quiet.back ());
	}
	// The handler refers to a local vector, while the selection lives on with the editor. Left
	// connected, it would write to a vector that is gone.
	c.disconnect ();
	EXPECT_FALSE (static_cast<EditorCommands*> (ed)->track_selection_change_without_scroll ());
}

/* The lanes on screen for the commands that keep to them: those whose top
 * lies above the bottom of the visible canvas. */
TEST_F (RegionDragsTest, TheLanesOnScreenAreThoseWhoseTopIsAboveTheCanvasBottom)
{
	auto shown = [] {
		TrackViewList l;
		ed->get_onscreen_tracks (l);
		return std::set<TimeAxisView*> (l.begin (), l.end ());
	};
	EXPECT_TRUE (shown ().count (lane (0)) && shown ().count (lane (1)));
	uint32_t const h = lane (0)->current_height ();
	// Taller than the whole visible canvas, so the top of the next lane is pushed below the bottom
	// edge while lane 0 itself still starts above it.
	lane (0)->set_height ((uint32_t) ed->visible_canvas_height () + 100);
	// The lanes' places follow the new height with a delay, and the list of lanes on screen is
	// worked out from those places.
	EXPECT_TRUE (run_until ([&] { return lane (1)->y_position () >= ed->visible_canvas_height (); }));
	EXPECT_TRUE (shown ().count (lane (0)));
	EXPECT_FALSE (shown ().count (lane (1))) << "below the bottom";
	// The height belongs to the shared lane and SetUp does not reset it, so the drags of other
	// tests would find lane 1 out of reach.
	lane (0)->set_height (h);
	run_pending ();
}

/* The time selection taken from the selected regions (with their lanes),
 * from the loop range (with every shown lane when none is selected), and
 * from a range on the clicked lane; each switches to range mode. */
TEST_F (RegionDragsTest, TimeRangesComeFromTheSelectedRegionsAndTheLoop)
{
	RegionView* b = add_region (0, "b", 48000, 0, 24000);
	RegionView* d = add_region (1, "d", 24000, 0, 24000);
	SORREL::Locations* ls = s->locations ();
	ls->add (new SORREL::Location (*s, 100000, 130000, "Loop", SORREL::Location::IsAutoLoop));
	struct Restore {
		SORREL::Locations* ls;
		~Restore ()
		{
			ls->remove (ls->auto_loop_location ());
			ed->set_mouse_mode (Editing::MouseObject, true);
		}
	} restore { ls };
	Selection& sel = ed->get_selection ();
	typedef std::tuple<samplepos_t, samplepos_t, std::set<TimeAxisView*>, size_t, Editing::MouseMode> State;
	// Everything a case checks in one value: start and end, lanes, number of selected regions, and
	// mouse mode. A start and end of -1 mean that there is no time range.
	auto state = [&] {
		std::set<TimeAxisView*> lanes (sel.tracks.begin (), sel.tracks.end ());
		return State (sel.time.empty () ? -1 : sel.time.start (),
			      sel.time.empty () ? -1 : sel.time.end_sample (), lanes, sel.regions.size (),
			      ed->current_mouse_mode ());
	};
	std::set<TimeAxisView*> const both { lane (0), lane (1) };
	std::set<TimeAxisView*> shown;
	// Hidden lanes are left out, since the loop range is expected to take just the lanes marked
	// for display.
	for (TimeAxisView* tv : ed->get_track_views ()) {
		if (tv->marked_for_display ()) {
			shown.insert (tv);
		}
	}

	// The regions cover 24000 up to 72000 between them, and the range ends on their last sample,
	// 71999; the loop's end is taken as it stands, 130000. No region stays selected in these
	// cases. select_range works on the clicked lane and leaves the mouse mode as it was, so that
	// state has object mode.
	struct {
		char const* what;
		std::function<void ()> before, command;
		State after;
	} const cases[] = {
		{ "from the regions",
		  [&] {
			  sel.set (b);
			  sel.add (d);
		  },
		  [] { set_selection_from_region (*ed); }, State (24000, 71999, both, 0, Editing::MouseRange) },
		{ "from the loop", [] {}, [] { set_selection_from_loop (*ed); },
		  State (100000, 130000, shown, 0, Editing::MouseRange) },
		{ "a range on the clicked lane", [&] { ed->pointer ().set_clicked_axisview (lane (1)); },
		  [] { select_range (*ed, 1000, 2000); }, State (1000, 2000, { lane (1) }, 0, Editing::MouseObject) },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		// The mode is put back before each case, because the two commands that switch to range
		// mode would otherwise hide whether the next one does.
		ed->set_mouse_mode (Editing::MouseObject, true);
		sel.clear ();
		c.before ();
		run_pending ();
		c.command ();
		run_pending ();
		EXPECT_EQ (c.after, state ());
	}
}
