/* The program's editing commands of a running program on a session of two
 * tracks: where an edit acts and the clock that measures from there, nudges
 * of regions, markers and the playhead, the playhead stepped to the grid,
 * ranges begun and finished from the keyboard and the lane sets. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include <gdkmm/display.h>
#include <glibmm/miscutils.h>
#include <sndfile.h>

#include "guikit/action_manager.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/io.h"
#include "sorrel/location.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_playlists.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_solo.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "sorrel/track.h"
#include "tableau/canvas.h"

#include "config/engine_enums.h"
#include "config/ui_configuration.h"
#include "editor/editor.h"
#include "editor/editor_context_menus.h"
#include "editor/editor_toolbar.h"
#include "editor/marker_display.h"
#include "editor/ops/export.h"
#include "editor/ops/import.h"
#include "editor/pointer_dispatch.h"
#include "editor/region_actions.h"
#include "export/export_dialog.h"
#include "lanes/marker.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/streamview.h"
#include "tests/app_fixture.h"
#include "tests/dialog_answers.h"
#include "tests/wav_file.h"
#include "transport/audio_clock.h"
#include "transport/main_clock.h"

using SORREL::samplepos_t;

namespace {

/* the folder and the file name in the export window d */
void
name_export (GtkWidget* d, std::string const& folder, std::string const& name)
{
	// Glib::wrap returns the C++ object that already belongs to the GTK window, and the cast gives
	// null for another kind of window. The ASSERT leaves this helper only, so the caller carries
	// on after a failure.
	ExportDialog* e = dynamic_cast<ExportDialog*> (Glib::wrap (GTK_WINDOW (d)));
	ASSERT_TRUE (e);
	e->folder_entry ().set_text (folder);
	e->label_entry ().set_text (name);
}

// One second at 48 kHz. Positions below are multiples of it, so the expected values hold for a
// session at that rate.
samplepos_t const sec = 48000;

// The user interface, the session and its two tracks are built once for the suite and shared by
// the tests. SetUp therefore brings playlists, locations, selection, edit point, grid, nudge
// distance and playhead back to a known state. What a test changes beyond these, such as the tempo
// or the clock mode, it has to put back itself.
class EditCommandsTest : public AppFixture
{
protected:
	static inline Editor* ed = nullptr;
	SORREL::Session* s = nullptr;

	static void SetUpTestSuite ()
	{
		// Returning early leaves ed null, and the first ASSERT in SetUp then fails each test
		// instead of letting it run without an editor.
		if (!fresh_folders ("/tmp/mz-edit-cmds-XXXXXX")) {
			return;
		}
		start_ui ();
		start_session ();
		ASSERT_TRUE (ui->session ());
		ASSERT_EQ (2u, ui->session ()->routes ().new_audio_track (1, 2, nullptr, 2, "Track").size ());
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		ASSERT_TRUE (ed);
		EXPECT_EQ (5 * sec, ed->toolbar ().nudge_clock ()->current_duration (0))
			<< "a new session nudges by five seconds";
		// Four seconds of tone leave room for one-second regions that start inside the file, and
		// the import test expects this very length.
		write_wav (home + "/tone.wav", 4 * sec);
	}

	static void TearDownTestSuite () { remove_home (); }

	void SetUp () override
	{
		ASSERT_TRUE (ed && ui->session ());
		s = ui->session ();
		ActionManager::get_action ("Common", "show-editor")->activate ();
		ui->main_window_ref ().present ();
		// Mapping happens through the event loop, so the test waits for it before it relies on a
		// visible canvas.
		ASSERT_TRUE (run_until ([] { return ed->track_canvas ()->get_mapped (); }));
		/* the pointer away from the canvas: no mouse edit point */
		Glib::RefPtr<Gdk::Display> d = Gdk::Display::get_default ();
		d->warp_pointer (d->get_default_screen (), 0, 0);
		for (TimeAxisView* tv : ed->get_track_views ()) {
			if (RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (tv); r && r->track ()) {
				r->track ()->playlist ()->clear ();
			}
		}
		for (SORREL::Location* l : s->locations ()->list ()) {
			// The session range stays, so its bounds can carry over from one test to the next;
			// tests that measure against it read the current bounds.
			if (!l->is_session_range ()) {
				s->locations ()->remove (l);
			}
		}
		ed->get_selection ().clear ();
		ed->set_edit_point_preference (Editing::EditAtPlayhead);
		ed->set_grid_to (Editing::GridTypeNone);
		ed->toolbar ().nudge_clock ()->set (sec, true);
		s->transport ().request_stop ();
		locate (0);
		run_pending ();
	}

	// The request is carried out later, so this waits until both the transport and the drawn
	// playhead have arrived. Waiting for just one could let the next action start from the old
	// position.
	void locate (samplepos_t p)
	{
		s->transport ().request_locate (p);
		ASSERT_TRUE (run_until ([this, p] {
			return s->transport ().transport_sample () == p && ed->playhead_cursor_sample () == p;
		})) << p;
	}

	// Waits like locate but requests nothing, so it checks where an action itself has sent the
	// playhead. It returns the outcome to let the caller attach its own message.
	bool lands_at (samplepos_t p)
	{
		return run_until ([this, p] {
			return s->transport ().transport_sample () == p && ed->playhead_cursor_sample () == p;
		});
	}

	// Pending events are run after the action, so that work it has queued is done before the
	// caller checks the result.
	static void act (const char* group, const char* name)
	{
		ActionManager::get_action (group, name)->activate ();
		run_pending ();
	}

	// Counts from 0 over lanes that have a track, passing over others such as busses. The counter
	// is last in the condition, so it advances for track lanes alone. The result is null past the
	// last track, and callers here use it without checking.
	RouteTimeAxisView* lane (int n) const
	{
		int i = 0;
		for (TimeAxisView* tv : ed->get_track_views ()) {
			RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (tv);
			if (r && r->track () && i++ == n) {
				return r;
			}
		}
		return nullptr;
	}

	/* a second of the tone from start into the file, at pos */
	RegionView* add_region (samplepos_t pos, int on_lane = 0, samplepos_t start = 0)
	{
		// The file is imported anew on each call. The clean-up test depends on this, as it needs
		// two calls to leave at least two whole-file regions.
		auto srcs = s->media ().import_audio_file (home + "/tone.wav");
		SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
		// The region is one second long whatever the start. A start above 0 leaves sound in the
		// file ahead of the region, which an edit can uncover by moving the region's front
		// earlier.
		boost::shared_ptr<SORREL::Region> r = SORREL::AudioRegion::create (*s, sl, "r", start, sec);
		lane (on_lane)->track ()->playlist ()->add_region (r, pos);
		StreamView* v = lane (on_lane)->view ();
		// The view appears some time after the region is added. EXPECT is used because ASSERT
		// cannot return from a function with a result; the view is null if the wait fails.
		EXPECT_TRUE (run_until ([&] { return v->find_view (r) != 0; }));
		return v->find_view (r);
	}

	/* a mark at p, its marker selected */
	SORREL::Location* selected_mark (samplepos_t p)
	{
		// The location is handed to the session's list and is not deleted here; SetUp takes it out
		// again before the next test.
		SORREL::Location* l = new SORREL::Location (*s, p, p, "m", SORREL::Location::IsMark);
		s->locations ()->add (l);
		SorrelMarker* m = 0;
		// The assignment inside the condition keeps the marker found by the last poll, ready to be
		// selected below.
		EXPECT_TRUE (run_until ([&] { return (m = ed->find_marker_from_location_id (l->id (), true)) != 0; }));
		ed->get_selection ().set (m);
		return l;
	}
};

TEST_F (EditCommandsTest, TheEditPositionFollowsTheEditPointAndTheDeltaClockMeasuresFromIt)
{
	// Playhead at 3 s, marker at 1 s and 0 for no position are all different, so each expected
	// value shows which source was used.
	locate (3 * sec);
	selected_mark (1 * sec);

	struct Case {
		Editing::EditPoint ep;
		Editing::EditIgnoreOption ignore;
		samplepos_t expected;
	};
	// A selected marker does not win by itself: with EditAtSelectedMarker and nothing ignored the
	// answer is still the playhead's 3 s. Once the playhead is ignored, the marker's 1 s is used.
	Case const cases[] = {
		{ Editing::EditAtPlayhead, Editing::EDIT_IGNORE_NONE, 3 * sec },
		{ Editing::EditAtPlayhead, Editing::EDIT_IGNORE_PHEAD, 1 * sec }, /* the selected marker */
		{ Editing::EditAtSelectedMarker, Editing::EDIT_IGNORE_NONE, 3 * sec },
		{ Editing::EditAtSelectedMarker, Editing::EDIT_IGNORE_PHEAD, 1 * sec },
		{ Editing::EditAtMouse, Editing::EDIT_IGNORE_NONE, 0 }, /* the pointer is off the canvas */
		{ Editing::EditAtMouse, Editing::EDIT_IGNORE_MOUSE, 3 * sec },
	};
	for (Case const& c : cases) {
		ed->set_edit_point_preference (c.ep);
		EXPECT_EQ (c.expected, ed->get_preferred_edit_position (c.ignore)) << c.ep << " ignoring " << c.ignore;
	}
	ed->set_edit_point_preference (Editing::EditAtPlayhead);
	EXPECT_EQ (3 * sec, ed->get_preferred_edit_position (Editing::EDIT_IGNORE_NONE, false, true))
		<< "from outside the canvas";

	/* a delta clock never takes the playhead as its edit point */
	UIConfiguration& cfg = UIConfiguration::instance ();
	MainClock* clock = ui->secondary_clock_ptr ();
	cfg.set_secondary_clock_delta_mode (SORREL::DeltaEditPoint);
	run_pending ();
	EXPECT_FALSE (clock->editable ());
	// The preference is still the playhead, which would give 5 - 3 = 2 s. The clock measures from
	// the marker instead and shows 5 - 1 = 4 s, while its absolute time stays at 5 s.
	clock->set (5 * sec, true, 0);
	EXPECT_EQ (4 * sec, clock->current_time ());
	EXPECT_EQ (5 * sec, clock->absolute_time ());
	ed->get_selection ().clear_markers ();
	clock->set (5 * sec, true, 0);
	EXPECT_EQ (5 * sec, clock->current_time ()) << "no marker, the pointer off the canvas: from 0";
	// The mode lives in the shared configuration, so it is switched back for the tests that
	// follow.
	cfg.set_secondary_clock_delta_mode (SORREL::NoDelta);
	run_pending ();
	EXPECT_TRUE (clock->editable ());
}

TEST_F (EditCommandsTest, NudgesMoveTheSelectedRegionsElseTheMarkersElseThePlayhead)
{
	RegionView* rv = add_region (2 * sec);
	boost::shared_ptr<SORREL::Region> r = rv->region ();
	ed->get_selection ().set (rv);

	// From 2 s the region moves by the clock's 1 s and one sample more, to 144001.
	act ("Common", "nudge-next-forward");
	EXPECT_EQ (3 * sec + 1, r->position ()) << "the next distance is one sample more";
	locate (3 * sec);
	act ("Common", "nudge-playhead-forward");
	EXPECT_TRUE (lands_at (4 * sec)) << "the playhead, whatever is selected";
	EXPECT_EQ (3 * sec + 1, r->position ());
	act ("Common", "nudge-playhead-backward");
	EXPECT_TRUE (lands_at (3 * sec));
	// Five seconds back from 3 s and one sample would be below zero, so this distance brings out
	// the limit at 0.
	ed->toolbar ().nudge_clock ()->set (5 * sec, true);
	act ("Common", "nudge-next-backward");
	EXPECT_EQ (0, r->position ()) << "held at 0";
	act ("Editor", "undo");
	EXPECT_EQ (3 * sec + 1, r->position ()) << "each nudge one undo step";
	// Back to one second, the distance the marker and playhead checks below count on.
	ed->toolbar ().nudge_clock ()->set (sec, true);

	// Selected regions take precedence, so they must be cleared before a nudge can reach the
	// marker.
	ed->get_selection ().clear_regions ();
	SORREL::Location* m = selected_mark (2 * sec);
	ed->nudge_forward (false, false);
	EXPECT_EQ (3 * sec, m->start ());
	// A true first argument picks the distance that is one sample longer: 3 s - (1 s + 1) = 2 s -
	// 1 sample.
	ed->nudge_backward (true, false);
	EXPECT_EQ (2 * sec - 1, m->start ());
	act ("Editor", "undo");
	EXPECT_EQ (3 * sec, m->start ());

	ed->get_selection ().clear_markers ();
	// Half a second back by one second would pass the session start, so the playhead has to stop
	// there.
	locate (sec / 2);
	act ("Common", "nudge-playhead-backward");
	EXPECT_TRUE (lands_at (s->ranges ().current_start_sample ())) << "not before the start";
	ed->nudge_forward (false, false);
	EXPECT_TRUE (lands_at (s->ranges ().current_start_sample () + sec)) << "nothing selected: the playhead";
}

TEST_F (EditCommandsTest, TheNudgeKeysMoveMarkersOrThePlayheadWhenNoRegionIsChosen)
{
	// Works out again which region actions are live for the empty selection. GTK ignores
	// activation of an insensitive action, so the playhead would stay put if this turned the nudge
	// off.
	ed->region_actions ().sensitize_the_right_actions (false);
	locate (sec);
	act ("Region", "nudge-forward");
	EXPECT_TRUE (lands_at (2 * sec)) << "the key's action is live with nothing selected";
	act ("Region", "alternate-nudge-backward");
	EXPECT_TRUE (lands_at (sec));

	/* a session end nudged by hand stops following what is recorded */
	s->ranges ().maybe_update_session_range (0, 4 * sec);
	SORREL::Location* range = s->locations ()->session_range_location ();
	ASSERT_TRUE (range);
	range->set (2 * sec, 4 * sec);
	s->ranges ().set_session_range_is_free (true);
	SorrelMarker* end = 0;
	// Passing false asks for the marker at the end of the range, where true asks for the one at
	// its start.
	ASSERT_TRUE (run_until ([&] { return (end = ed->find_marker_from_location_id (range->id (), false)) != 0; }));
	struct Case {
		char const* action;
		samplepos_t end;
	};
	// The cases build on each other: the first moves the end from 4 s to 5 s and the second brings
	// it back to 4 s.
	Case const cases[] = { { "nudge-forward", 5 * sec }, { "nudge-backward", 4 * sec } };
	for (Case const& c : cases) {
		ed->get_selection ().set (end);
		ed->region_actions ().sensitize_the_right_actions (false);
		// The nudge before has cleared the flag, so it is set again; otherwise the second case
		// would pass without proving anything.
		s->ranges ().set_session_range_is_free (true);
		act ("Region", c.action);
		EXPECT_EQ (c.end, range->end ()) << c.action;
		EXPECT_FALSE (s->ranges ().session_range_is_free ()) << c.action;
		EXPECT_EQ ("nudge location forward", s->undo ().next_undo ()) << c.action;
	}
	// Later tests extend the session range through maybe_update_session_range, so the range is
	// left free to follow.
	s->ranges ().set_session_range_is_free (true);
}

TEST_F (EditCommandsTest, SequenceSnapAndCloseGapsMoveRegionsAsOneStepEach)
{
	/* sequencing: a locked region neither moves nor counts */
	RegionView* a = add_region (0, 0, sec);
	RegionView* b = add_region (2 * sec, 0, sec);
	RegionView* c = add_region (5 * sec, 0, sec);
	a->region ()->set_locked (true);
	ed->get_selection ().set (a);
	ed->get_selection ().add (b);
	ed->get_selection ().add (c);
	act ("Region", "sequence-regions");
	// The locked region stays at 0 and is left out of the chain. So b is the first to count and
	// keeps its 2 s, and c moves from 5 s to b's end at 3 s. Had a counted, b would have gone to 1
	// s.
	EXPECT_EQ (0, a->region ()->position ());
	EXPECT_EQ (2 * sec, b->region ()->position ());
	EXPECT_EQ (3 * sec, c->region ()->position ());
	// Unlocked again because the gap closing further down has to move and lengthen this region.
	a->region ()->set_locked (false);

	/* grid snap with snapping off still snaps, and a glued region keeps
	 * the beat of the grid line, not of the sample it rounds to */
	SORREL::TempoMap& map = s->tempo_map ();
	// At 130 bpm a beat is 60 / 130 * 48000 = 22153.8 samples, not a whole number. A beat worked
	// out from the rounded sample would thus differ from 1.0, which a tempo with whole-sample
	// beats could not show.
	map.change_initial_tempo (130, 4, 130);
	// The destructor puts 120 bpm back on every way out of the test, a failed ASSERT included. The
	// grid test needs that tempo. As the object lives to the end of the test, the gap closing also
	// runs at 130 bpm.
	struct Restore {
		SORREL::TempoMap& map;
		~Restore () { map.change_initial_tempo (120, 4, 120); }
	} restore { map };
	ed->set_snap_mode (Editing::SnapOff);
	ed->set_grid_to (Editing::GridTypeBeat);
	boost::shared_ptr<SORREL::Region> r = c->region ();
	// Sample 30000 is 7846 from beat 1 and 14308 from beat 2, so beat 1 is the nearer line.
	r->set_position (30000);
	r->set_position_lock_style (SORREL::MusicTime);
	ed->get_selection ().set (c);
	act ("Region", "snap-regions-to-grid");
	EXPECT_EQ ("snap regions to grid", s->undo ().next_undo ());
	EXPECT_EQ (map.sample_at_quarter_note_rounded (1.0), r->position ());
	// The state is a new node that belongs to the caller, hence the delete once the property has
	// been read.
	XMLNode& state = r->get_state ();
	double q = 0;
	EXPECT_TRUE (state.get_property ("quarter-note", q));
	EXPECT_DOUBLE_EQ (1.0, q);
	delete &state;
	// Back to audio time, so the positions set below are plain samples and no longer tied to
	// beats.
	r->set_position_lock_style (SORREL::AudioTime);
	ed->set_grid_to (Editing::GridTypeNone);

	/* closing gaps: 5 ms and 30 ms at 48 kHz, across lanes in display order */
	a->region ()->set_position (0);
	b->region ()->set_position (3 * sec);
	// Like a and b, this region starts a second into the file, so there is sound to uncover when
	// its front moves 30 ms earlier.
	RegionView* d = add_region (6 * sec, 1, sec);
	ed->get_selection ().set (a);
	ed->get_selection ().add (b);
	ed->get_selection ().add (d);
	{
		// The answers must be started before the action, since the dialog opens and is answered
		// while the action is still running.
		Answers ok { { { false, Gtk::RESPONSE_ACCEPT } } };
		ok.start ();
		act ("Region", "close-region-gaps");
		EXPECT_EQ (1u, ok.done);
	}
	run_pending ();
	EXPECT_EQ ("close region gaps", s->undo ().next_undo ());
	// 30 ms are 1440 samples and 5 ms are 240. The front of b moves from 144000 to 142560, and a
	// is lengthened to end at 142800, so the two overlap by 5 ms.
	EXPECT_EQ (3 * sec - 1440, b->region ()->position ());
	EXPECT_EQ (3 * sec - 1440 + 240, a->region ()->last_sample ());
	EXPECT_EQ (6 * sec - 1440, d->region ()->position ());
	EXPECT_EQ (6 * sec - 1440 + 240, b->region ()->last_sample ()) << "the next lane follows on";

	// The depth is taken after the accepted run, so equality below shows that the cancelled dialog
	// has recorded nothing.
	uint32_t const depth = s->undo ().undo_depth ();
	{
		Answers cancel { { { false, Gtk::RESPONSE_CANCEL } } };
		cancel.start ();
		act ("Region", "close-region-gaps");
	}
	EXPECT_EQ (depth, s->undo ().undo_depth ()) << "cancelled: no step";
}

TEST_F (EditCommandsTest, ThePlayheadStepsToTheGridOrByATenthOfThePage)
{
	/* 120 bpm in 4/4 at 48 kHz: a bar is two seconds */
	ed->set_grid_to (Editing::GridTypeBar);
	struct Step {
		samplepos_t from;
		const char* action;
		samplepos_t to;
	};
	// Two of the steps start exactly on a bar line and must leave it for the neighbouring one: 2 s
	// goes forward to 4 s and back to 0.
	Step const steps[] = {
		{ 10000, "playhead-forward-to-grid", 2 * sec },
		{ 2 * sec, "playhead-forward-to-grid", 4 * sec },
		{ 2 * sec + 10000, "playhead-backward-to-grid", 2 * sec },
		{ 2 * sec, "playhead-backward-to-grid", 0 },
	};
	for (Step const& st : steps) {
		locate (st.from);
		act ("Common", st.action);
		EXPECT_TRUE (lands_at (st.to)) << st.action << " from " << st.from;
	}

	ed->set_grid_to (Editing::GridTypeNone);
	// The page length depends on the zoom, so the expected step is computed from the editor's
	// current value.
	samplepos_t const tenth = ed->current_page_samples () / 10;
	locate (sec);
	act ("Common", "playhead-forward-to-grid");
	EXPECT_TRUE (lands_at (sec + tenth));
	act ("Common", "playhead-backward-to-grid");
	EXPECT_TRUE (lands_at (sec));
}

TEST_F (EditCommandsTest, KeyboardRangesAndLaneSets)
{
	Selection& sel = ed->get_selection ();
	locate (1 * sec);
	act ("Common", "start-range");
	locate (3 * sec);
	act ("Common", "finish-range");
	ASSERT_FALSE (sel.time.empty ());
	EXPECT_EQ (1 * sec, sel.time.start ());
	EXPECT_EQ (3 * sec, sel.time.end_sample ());
	EXPECT_FALSE (sel.tracks.empty ()) << "with no lane selected, every shown lane";

	/* with the pointer as edit point the "from playhead" twins still use the playhead */
	ed->set_edit_point_preference (Editing::EditAtMouse);
	locate (2 * sec);
	// Only the start moves, from 1 s to 2 s, because the old end at 3 s still lies after it.
	act ("Common", "start-range-from-playhead");
	EXPECT_EQ (2 * sec, sel.time.start ());
	EXPECT_EQ (3 * sec, sel.time.end_sample ()) << "the end is kept";
	locate (4 * sec);
	act ("Common", "finish-range-from-playhead");
	EXPECT_EQ (2 * sec, sel.time.start ());
	EXPECT_EQ (4 * sec, sel.time.end_sample ());
	ed->set_edit_point_preference (Editing::EditAtPlayhead);
	locate (5 * sec);
	act ("Common", "alt-finish-range");
	EXPECT_EQ (5 * sec, sel.time.end_sample ());
	act ("Common", "alt-start-range");
	EXPECT_EQ (5 * sec, sel.time.start ()) << "no end after it: an empty range there";

	// Lanes shown and lanes with a track are counted apart because the two select actions differ:
	// one takes in other kinds of lane too. Each condition adds 1 when true.
	size_t shown = 0, tracks = 0;
	for (TimeAxisView* tv : ed->get_track_views ()) {
		shown += tv->marked_for_display ();
		RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (tv);
		tracks += r && r->route ()->is_track ();
	}
	ASSERT_EQ (2u, tracks);
	act ("Common", "select-all-tracks");
	EXPECT_EQ (tracks, sel.tracks.size ());
	act ("Common", "select-all-visible-lanes");
	EXPECT_EQ (shown, sel.tracks.size ());

	sel.set (lane (0));
	act ("Common", "invert-selection");
	// The inversion is measured against all lanes in the editor, shown or not, less the one that
	// was selected.
	EXPECT_EQ (ed->get_track_views ().size () - 1, sel.tracks.size ());
	EXPECT_FALSE (sel.selected (lane (0)));
	act ("Common", "deselect-all");
	EXPECT_TRUE (sel.tracks.empty ());
	EXPECT_TRUE (sel.time.empty ());

	// deselect-all has emptied the lane selection, which is what makes the next inversion act on
	// regions.
	RegionView* a = add_region (0);
	RegionView* b = add_region (2 * sec);
	sel.set (a);
	act ("Common", "invert-selection");
	EXPECT_TRUE (sel.selected (b));
	EXPECT_FALSE (sel.selected (a)) << "no lane selected: the regions are inverted";
}

/* A range begun with no range to end it runs four hours on until it is
 * finished; an end before its start leaves none; finishing fills the lane
 * selection only with the playhead as edit point. */
TEST_F (EditCommandsTest, KeyboardRangesOpenAndClose)
{
	Selection& sel = ed->get_selection ();
	ed->set_edit_point_preference (Editing::EditAtPlayhead);
	sel.clear_time ();
	locate (1 * sec);
	act ("Common", "start-range");
	ASSERT_FALSE (sel.time.empty ());
	EXPECT_EQ (1 * sec, sel.time.start ());
	// 14400 seconds are the four hours, counted from the start at 1 s, so the open range ends at
	// 14401 s.
	EXPECT_EQ (1 * sec + 14400 * sec, sel.time.end_sample ());
	locate (3 * sec);
	act ("Common", "finish-range");
	EXPECT_EQ (1 * sec, sel.time.start ());
	EXPECT_EQ (3 * sec, sel.time.end_sample ());
	// Half a second lies before the range's start at 1 s, so finishing here removes the range
	// instead of turning it round.
	locate (sec / 2);
	act ("Common", "finish-range");
	EXPECT_TRUE (sel.time.empty ());

	locate (1 * sec);
	act ("Common", "start-range");
	ASSERT_FALSE (sel.tracks.empty ());
	// Starting the range had filled the lane selection. It is emptied here so that the two ways of
	// finishing below can show which of them fills it again.
	sel.clear_tracks ();
	ed->set_edit_point_preference (Editing::EditAtMouse);
	locate (2 * sec);
	act ("Common", "finish-range-from-playhead");
	EXPECT_EQ (2 * sec, sel.time.end_sample ());
	EXPECT_TRUE (sel.tracks.empty ());
	ed->set_edit_point_preference (Editing::EditAtPlayhead);
	act ("Common", "finish-range");
	EXPECT_FALSE (sel.tracks.empty ());
}

TEST_F (EditCommandsTest, SoloSelectionSolosTheSelectedTracksAndPlaysTheRange)
{
	Selection& sel = ed->get_selection ();
	// The control's value is a number, so anything above one half is read as on.
	auto soloed = [this] (int n) { return lane (n)->route ()->solo_control ()->get_value () > 0.5; };
	sel.set (lane (0));
	sel.set (1 * sec, 2 * sec);
	ASSERT_FALSE (sel.time.empty ());
	act ("Transport", "solo-selection");
	EXPECT_TRUE (soloed (0));
	EXPECT_FALSE (soloed (1));
	EXPECT_TRUE (s->solo ().solo_selection_active ());
	// The wait for rolling has to come first. The transport is at rest before it starts, so a wait
	// for the stop alone could succeed before the range had played at all.
	EXPECT_TRUE (run_until ([this] { return s->transport ().transport_rolling (); })) << "the range plays";
	EXPECT_TRUE (run_until ([this] { return !s->transport ().transport_rolling (); })) << "and stops after it";

	sel.set (lane (1));
	run_pending ();
	EXPECT_TRUE (soloed (1)) << "the solo follows a new lane selection";
	EXPECT_FALSE (soloed (0)) << "the earlier solo selection lets go";
	// The transport is brought to rest before the solo ends, so the last check can tell that
	// ending it does not start playback.
	s->transport ().request_stop ();
	ASSERT_TRUE (run_until ([this] { return !s->transport ().transport_rolling (); }));

	ed->pointer ().escape ();
	run_pending ();
	EXPECT_FALSE (soloed (1));
	EXPECT_FALSE (s->solo ().solo_selection_active ());
	EXPECT_FALSE (s->transport ().transport_rolling ()) << "ending it with the selection starts nothing";
}

TEST_F (EditCommandsTest, ImportCopiesEachFileOntoATrackOfItsOwnAtTheEditPoint)
{
	{
		// The inner scope closes the stream, so the text is on disk before the import tries to
		// read it.
		std::ofstream bad (home + "/broken.wav");
		bad << "not a sound";
	}
	size_t const before = s->routes ().get_routes ()->size ();
	// With the playhead as edit point, from SetUp, this is where the imported region is expected.
	locate (2 * sec);
	Answers a { { { true, GTK_RESPONSE_OK } } };
	a.start ();
	// The result counts the files that came in, 1 of the 2. The broken one is listed first, which
	// shows that a failure does not stop the rest.
	EXPECT_EQ (1, import_audio_files_as_tracks (*ed, { home + "/broken.wav", home + "/tone.wav" },
						    ed->get_preferred_edit_position ()));
	ASSERT_EQ (1u, a.texts.size ()) << "the file that would not come is named";
	EXPECT_NE (std::string::npos, a.texts[0].find ("broken.wav")) << a.texts[0];
	EXPECT_EQ (GTK_MESSAGE_ERROR, a.message_types[0]);
	ASSERT_EQ (before + 1, s->routes ().get_routes ()->size ())
		<< "the good file still came, on a track of its own";

	// The new track is looked up by the file's name, extension included.
	boost::shared_ptr<SORREL::Track> t =
		boost::dynamic_pointer_cast<SORREL::Track> (s->routes ().route_by_name ("tone.wav"));
	ASSERT_TRUE (t);
	ASSERT_EQ (1u, t->playlist ()->region_list ().size ());
	boost::shared_ptr<SORREL::Region> r = t->playlist ()->region_list ().front ();
	EXPECT_EQ (2 * sec, r->position ());
	EXPECT_EQ (4 * sec, r->length ());
	EXPECT_FALSE (s->dirty ()) << "saved after the import";
	// Takes the extra track away again, so later tests find the suite's two tracks.
	s->routes ().remove_route (t);
	run_pending ();
}

TEST_F (EditCommandsTest, ExportWritesTheMixOrOneFilePerTrackAndSaysWhyNot)
{
	add_region (0);
	s->ranges ().maybe_update_session_range (0, sec);
	// An earlier test may have left the session range longer than the second asked for here, so
	// the length is read back.
	const samplepos_t length = s->ranges ().current_end_sample () - s->ranges ().current_start_sample ();
	ASSERT_GE (length, sec);
	// libsndfile wants the info cleared before a file is opened for reading. The samples come back
	// interleaved, so the buffer holds frames times channels; an empty result means the file could
	// not be opened or holds no frames.
	auto read = [] (std::string const& path, SF_INFO& info) {
		info = SF_INFO ();
		std::vector<float> v;
		if (SNDFILE* sf = sf_open (path.c_str (), SFM_READ, &info)) {
			v.resize (info.frames * info.channels);
			sf_readf_float (sf, v.data (), info.frames);
			sf_close (sf);
		}
		return v;
	};
	auto peak = [] (std::vector<float> const& v) {
		float p = 0;
		for (float x : v) {
			p = std::max (p, std::fabs (x));
		}
		return p;
	};

	/* the mix, through the menu command and its export window; the name gets its extension */
	const std::string mix = home + "/mix";
	// The callback fills in the folder and the name before the response is given. The name has no
	// extension, yet the file is looked for as "mix.wav".
	Answers a { { { false, ExportDialog::RESPONSE_EXPORT, [&] (GtkWidget* d) { name_export (d, home, "mix"); },
			true } } };
	a.start ();
	act ("Main", "ExportAudio");
	SF_INFO info;
	std::vector<float> v = read (mix + ".wav", info);
	ASSERT_FALSE (v.empty ()) << "no file";
	EXPECT_EQ (length, info.frames) << "the session range, no more";
	EXPECT_EQ ((int) s->routes ().master_out ()->output ()->n_ports ().n_audio (), info.channels);
	EXPECT_GT (peak (v), 0.05f) << "the region is heard";

	/* stems: one file per track, each with only its own track */
	const std::string stems = home + "/stems";
	std::filesystem::create_directories (stems);
	std::vector<ExportTarget> const targets = stem_targets (*ed, stems);
	size_t tracks = 0;
	for (auto const& r : *s->routes ().get_routes ()) {
		tracks += boost::dynamic_pointer_cast<SORREL::Track> (r) ? 1 : 0;
	}
	ASSERT_EQ (tracks, targets.size ());
	// An empty string means success; otherwise the text gives the reason.
	EXPECT_EQ ("", export_session_range (*ed, targets));
	for (auto const& t : targets) {
		v = read (t.path, info);
		ASSERT_FALSE (v.empty ()) << t.path;
		EXPECT_EQ (length, info.frames) << t.path;
		// The region is on lane 0 alone. Comparing the two truth values checks both ways: that
		// track's file must sound and the others must be silent.
		const bool heard = t.path == stems + "/" + lane (0)->route ()->name () + ".wav";
		EXPECT_EQ (heard, peak (v) > 0.05f) << t.path;
	}

	/* refused: into the session's own media; nothing is left there */
	const std::string inside = Glib::build_filename (s->audio_path (), "mix.wav");
	// The ports come from a target that has just been exported, which leaves the path as the
	// ground for the refusal.
	const std::string why = export_session_range (*ed, { ExportTarget { inside, targets.front ().ports } });
	EXPECT_NE ("", why);
	EXPECT_FALSE (std::filesystem::exists (inside)) << why;
}

TEST_F (EditCommandsTest, ExportRangeWritesTheMarkersRangeOrTheTimeSelectionAndNothingElse)
{
	add_region (0);
	/* a tenth of a second each side of the region's end */
	samplepos_t const from = sec - 4800;
	samplepos_t const to = sec + 4800;
	SORREL::Location* range = new SORREL::Location (*s, from, to, "part", SORREL::Location::IsRangeMarker);
	s->locations ()->add (range);
	SorrelMarker* marker = 0;
	ASSERT_TRUE (run_until ([&] { return (marker = ed->find_marker_from_location_id (range->id (), true)) != 0; }));

	struct Case {
		const char* file;
		const char* title;
		// Each case opens its menu from a function, so that this happens inside the loop, once the
		// answers have been started.
		std::function<Gtk::Menu*()> menu;
	} const cases[] = {
		{ "marker", "Export Range",
		  [&] {
			  ed->markers ().marker_context_menu (nullptr, &marker->the_item ());
			  return ed->markers ().last_marker_menu ();
		  } },
		{ "selection", "Export Selection",
		  [&] {
			  /* the time selection holds its last sample */
			  ed->get_selection ().set (from, to - 1);
			  ed->context_menus ().popup_track_context_menu (1, GDK_CURRENT_TIME, SelectionItem, true);
			  return &ed->context_menus ().track_selection_context_menu ();
		  } },
	};
	for (Case const& c : cases) {
		std::string title;
		Answers a { { { false, ExportDialog::RESPONSE_EXPORT,
				[&] (GtkWidget* d) {
					title = gtk_window_get_title (GTK_WINDOW (d));
					name_export (d, home, c.file);
				},
				true } } };
		a.start ();
		Gtk::Menu* m = c.menu ();
		ASSERT_TRUE (m) << c.file;
		// The item is found by its label, which is the same in both menus although the window
		// titles differ.
		Gtk::MenuItem* item = 0;
		for (Gtk::Widget* w : m->get_children ()) {
			Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
			if (i && i->get_label () == "Export Range...") {
				item = i;
			}
		}
		ASSERT_TRUE (item && item->get_sensitive ()) << c.file;
		// Closing the menu first gives up its grab on the pointer before the export window opens.
		m->popdown ();
		item->activate ();
		run_pending ();
		EXPECT_EQ (c.title, title);

		SF_INFO info = SF_INFO ();
		SNDFILE* sf = sf_open ((home + "/" + c.file + ".wav").c_str (), SFM_READ, &info);
		ASSERT_TRUE (sf) << c.file << ": no file";
		std::vector<float> v (info.frames * info.channels);
		sf_readf_float (sf, v.data (), info.frames);
		sf_close (sf);
		EXPECT_EQ (to - from, info.frames) << c.file << ": the range, no more";
		/* from the range's start: the region's last tenth, then silence
		 * (the render's own lead-in kept clear of) */
		float before_end = 0, after_end = 0;
		// Looks at the first channel only. The region ends at frame 4800, so frames below 4000
		// must hold sound and those from 7000 on silence. The 3000 frames between are not judged,
		// which allows for a small shift.
		for (sf_count_t f = 0; f < info.frames; ++f) {
			float const x = std::fabs (v[f * info.channels]);
			if (f < 4000) {
				before_end = std::max (before_end, x);
			} else if (f >= 7000) {
				after_end = std::max (after_end, x);
			}
		}
		EXPECT_GT (before_end, 0.05f) << c.file;
		EXPECT_LT (after_end, 0.001f) << c.file;
	}
	ed->get_selection ().clear_time ();
}

TEST_F (EditCommandsTest, CleanupUnusedRegionsAsksOnceAndKeepsWhatAPlaylistPlays)
{
	add_region (0);
	add_region (sec);
	// Its file was imported by its own call to add_region, so without this region no playlist
	// plays that file any more.
	lane (0)->track ()->playlist ()->remove_region (lane (0)->track ()->playlist ()->region_list ().back ());
	const size_t before = s->media ().whole_file_regions ().size ();
	ASSERT_GE (before, 2u);
	// Tells whether a playlist, in use or not, has a region with the same source as w. Unused
	// playlists count because their regions also need the file.
	auto played = [&] (boost::shared_ptr<SORREL::Region> const& w) {
		std::vector<boost::shared_ptr<SORREL::Playlist>> pls = s->playlists ().get_used ();
		for (auto const& p : s->playlists ().get_unused ()) {
			pls.push_back (p);
		}
		for (auto const& p : pls) {
			for (auto const& r : p->region_list ()) {
				if (r->source () == w->source ()) {
					return true;
				}
			}
		}
		return false;
	};
	// No comes first, since it must leave the regions untouched for the Yes that follows. The
	// single text per pass shows that the question is asked once.
	for (int answer : { 0, 1 }) {
		Answers a { { { false, answer } } };
		a.start ();
		act ("Main", "CleanupUnusedRegions");
		ASSERT_EQ (1u, a.texts.size ());
		EXPECT_NE (std::string::npos, a.texts[0].find ("cannot be undone")) << a.texts[0];
		if (answer == 0) {
			EXPECT_EQ (before, s->media ().whole_file_regions ().size ()) << "No, do nothing.";
		}
	}
	SORREL::RegionList const after = s->media ().whole_file_regions ();
	EXPECT_LT (after.size (), before) << "the removed region's file";
	EXPECT_FALSE (after.empty ()) << "the file the remaining region plays";
	// A smaller count alone could hide the loss of a file still needed or the keeping of one that
	// is not, so each remaining region is checked against the playlists.
	for (auto const& w : after) {
		EXPECT_TRUE (played (w)) << w->name ();
	}
}

} // namespace
