/* The editor's saved view in a running program: every setting changed,
 * the session closed and opened again, the view as it was; the window
 * state file of the session and the program-wide one; the defaults of a
 * node that lacks things; the GUI lock's timing; the title; the loop and
 * punch ranges, one location of each, every change one undo step; the
 * summary, group tabs and zoom tools following their settings. */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <gtkmm/notebook.h>
#include <gtkmm/toggleaction.h>

#include "guikit/action_manager.h"
#include "guikit/bindings.h"
#include "guikit/keyboard.h"
#include "kiln/xml++.h"
#include "sorrel/audioengine.h"
#include "sorrel/control_protocol.h"
#include "sorrel/location.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"

#include "config/ui_configuration.h"
#include "editor/editor.h"
#include "editor/editor_cursor.h"
#include "editor/editor_history.h"
#include "editor/editor_mixer.h"
#include "editor/editor_regions.h"
#include "editor/editor_side_panel.h"
#include "editor/editor_summary.h"
#include "editor/editor_toolbar.h"
#include "editor/lane_heights.h"
#include "editor/ops/ranges.h"
#include "editor/scroll_controls.h"
#include "editor/visual_change_queue.h"
#include "lanes/selection.h"
#include "lanes/time_axis_view.h"
#include "mixer/mixer_strip.h"
#include "tests/app_fixture.h"
#include "tests/pointer.h"

using namespace Editing;
using SORREL::Location;
using SORREL::samplepos_t;

namespace {

// The program and its session are started once for the suite and shared by the tests, so a test
// begins with whatever the one before it left behind. The second test builds the session Other and
// leaves it open, so later tests must not count on Song or its tracks. Settings that would disturb
// others are put back at the end of a test.
class EditorStateTest : public AppFixture
{
protected:
	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-edstate-XXXXXX")) {
			return;
		}
		/* a user who has the GUI locked after an hour without activity */
		std::filesystem::create_directories (home + "/cfg/martenzeta/6");
		// Written before start_ui, so that the program finds it when it starts. An hour is long
		// enough that the lock is timed from the start yet does not close the GUI while the tests
		// run.
		std::ofstream (home + "/cfg/martenzeta/6/ui_config")
			<< "<?xml version=\"1.0\"?>\n<Sorrel><UI><Option name=\"lock-gui-after-seconds\" "
			   "value=\"3600\"/></UI></Sorrel>\n";
		start_ui ();
		start_session ();
		ui->session ()->routes ().new_audio_track (1, 2, nullptr, 12, "Track");
		// Saved here so that the tracks are on disk when reopen loads the session again, and the
		// close has nothing unsaved to ask about.
		ASSERT_EQ (0, ui->save_state_canfail ());
	}

	static void TearDownTestSuite () { remove_home (); }

	// Besides running before each test, this is called by hand after a session is opened or built,
	// because checks of mapped widgets and of scroll positions need the editor shown and laid out
	// again.
	void SetUp () override
	{
		ui->main_window_ref ().resize (1200, 700);
		ActionManager::get_action ("Common", "show-editor")->activate ();
		ui->main_window_ref ().present ();
		// The canvas gets its height once GTK has laid the window out. Out of 700 pixels, more
		// than 300 for the canvas means the layout has come through. A failure here keeps gtest
		// from running the test body, but in a call made by hand it ends this method and no more.
		ASSERT_TRUE (run_until ([this] { return editor ()->visible_canvas_height () > 300; }));
		settle ();
	}

	// Asked of the ui at each call; tests fetch the pointer again after a change of session
	// instead of keeping the old one. The cast gives null if the pointer is not an Editor.
	static Editor* editor () { return dynamic_cast<Editor*> (ui->editor_ptr ()); }

	/* every queued zoom and scroll carried out */
	static void settle ()
	{
		// Zoom and origin changes are queued, not applied in the call, so a value read back too
		// early may still be the old one. The queue is empty when its pending field is 0.
		ASSERT_TRUE (run_until ([] { return editor ()->visual_changes ().pending ().pending == 0; }, 10000));
		run_pending ();
	}

	// Treat the node as handed over to the tree that takes it as its root: callers pass one made
	// for the call, either a fresh get_state or a copy made with new, and do not touch it
	// afterwards.
	static std::string text (XMLNode& n)
	{
		XMLTree t;
		t.set_root (&n);
		return t.write_buffer ();
	}

	/* the current session closed (nothing unsaved to ask about) and opened again */
	static void reopen ()
	{
		// Path and name are copied before the unload, since the session they are read from is gone
		// after it. Pointers to the old session that a test holds are stale too, and must be
		// fetched again when this returns.
		std::string const path = ui->session ()->path ();
		std::string const name = ui->session ()->name ();
		ASSERT_EQ (0, ui->unload_session (false));
		ASSERT_EQ (0, ui->load_session (path, name));
		run_pending ();
		ASSERT_TRUE (ui->session ());
		ASSERT_EQ (ui->session ()->name (), name);
	}
};

} // namespace

// Each setting is changed, the state is kept as text, and after reopening the settings are checked
// one by one and then as a whole. The values differ from the defaults where these matter: a mouse
// mode that was not read back would be MouseObject, not MouseRange, and the side list would be
// hidden.
TEST_F (EditorStateTest, EverySettingComesBackAfterTheSessionIsOpenedAgain)
{
	Editor* ed = editor ();
	SORREL::Session* s = ui->session ();
	// A locate is a request that the transport carries out later, so the test waits for the
	// playhead to arrive. It comes before the zoom and origin are set, so nothing it does to the
	// view can overwrite them, and before the state is taken, which must hold 96000.
	s->transport ().request_locate (96000);
	ASSERT_TRUE (run_until ([&] { return ed->playhead_cursor_sample () == 96000; }));

	ed->set_zoom_focus (ZoomFocusLeft);
	ed->reset_zoom (777);
	// 123457 is no multiple of 777 (158 times 777 is 122766), so a left edge rounded to a step of
	// the zoom on its way through the file would come back as another sample and fail the check.
	ed->reset_x_origin (123457);
	settle ();
	ed->reset_y_origin (55);
	ed->set_visible_track_count (4);
	ed->set_grid_to (GridTypeBar);
	ed->set_mouse_mode (MouseRange);
	ed->set_snap_mode (SnapMagnetic);
	ed->set_edit_point_preference (EditAtPlayhead);
	ed->set_stationary_playhead (true);
	ActionManager::get_toggle_action ("Editor", "show-editor-list")->set_active (true);
	// Notebook pages count from 0, so this is the third one.
	ed->side_panel ().the_notebook ().set_current_page (2);
	// The sort column is known by its index in the list's model. It is taken from the column
	// record, so the test holds even if columns are added or moved.
	int const by_position = ed->side_panel ().region_list ()->columns ().position_samples.index ();
	ed->side_panel ().region_list ()->model ()->set_sort_column (by_position, Gtk::SORT_DESCENDING);
	settle ();
	// Read back before the state is taken, because a later step, such as fitting four tracks,
	// could have moved the view. Otherwise a wrong starting value would look like a failed
	// restore.
	ASSERT_EQ (ed->get_current_zoom (), 777);
	ASSERT_EQ (ed->get_y_origin (), 55);

	std::string const before = text (ed->get_state ());
	reopen ();
	ed = editor ();
	SetUp ();

	EXPECT_EQ (ed->get_zoom_focus (), ZoomFocusLeft);
	EXPECT_EQ (ed->get_current_zoom (), 777);
	EXPECT_EQ (ed->leftmost_sample (), 123457);
	EXPECT_EQ (ed->get_y_origin (), 55);
	EXPECT_EQ (ed->lane_heights ().visible_track_count (), 4);
	EXPECT_EQ (ed->grid_type (), GridTypeBar);
	EXPECT_EQ (ed->current_mouse_mode (), MouseRange);
	EXPECT_EQ (ed->snap_mode (), SnapMagnetic);
	EXPECT_EQ (ed->edit_point (), EditAtPlayhead);
	EXPECT_TRUE (ed->stationary_playhead ());
	// The playhead is waited for, unlike the settings above, because it comes back through a
	// locate of the transport.
	EXPECT_TRUE (run_until ([&] { return ed->playhead_cursor_sample () == 96000; }, 10000))
		<< "the transport went back where the playhead was";
	EXPECT_TRUE (ActionManager::get_toggle_action ("Editor", "show-editor-list")->get_active ());
	EXPECT_TRUE (ed->side_panel ().the_notebook ().get_parent ()->get_visible ());
	EXPECT_EQ (ed->side_panel ().the_notebook ().get_current_page (), 2);
	// Both start with values that fail the checks below, so a call that leaves them untouched is
	// noticed.
	int col = -1;
	Gtk::SortType order = Gtk::SORT_ASCENDING;
	EXPECT_TRUE (ed->side_panel ().region_list ()->model ()->get_sort_column_id (col, order));
	EXPECT_EQ (by_position, col) << "the region list sorted as before";
	EXPECT_EQ (Gtk::SORT_DESCENDING, order);
	// These two guard the comparison that follows: if a child were missing from both texts, they
	// would still be equal.
	EXPECT_NE (before.find ("<RegionList"), std::string::npos);
	EXPECT_NE (before.find ("<EditorLocations"), std::string::npos);
	EXPECT_EQ (text (ed->get_state ()), before) << "the whole node, as it was written";

	/* kept in the session's window state file, not in its state */
	XMLTree inst (home + "/Song/instant.xml");
	ASSERT_TRUE (inst.root ());
	ASSERT_TRUE (inst.root ()->child ("Editor"));
	EXPECT_EQ (inst.root ()->child ("Editor")->property ("zoom")->value (), "777");
	// Put back for the tests that follow in the same program. Zoom, mouse mode and the side list
	// are left as they are.
	ed->set_stationary_playhead (false);
	ed->set_snap_mode (SnapOff);
	ed->set_edit_point_preference (EditAtMouse);
}

// The view is kept in two places: the session's own file, written as soon as the zoom changes, and
// a program-wide copy that a new session starts from. The zoom is carried over to the new session,
// while the left edge and the playhead start at 0.
TEST_F (EditorStateTest, AViewChangeIsKeptAtOnceAndANewSessionStartsFromTheLastView)
{
	Editor* ed = editor ();
	ed->reset_zoom (321);
	settle ();
	/* a zoom saves the view by itself: the file has it before any save */
	XMLTree inst (home + "/Song/instant.xml");
	ASSERT_TRUE (inst.root () && inst.root ()->child ("Editor"));
	EXPECT_EQ (inst.root ()->child ("Editor")->property ("zoom")->value (), "321");

	// The left edge is moved off 0 first, so that finding 0 in the new session shows that the
	// position was not carried over.
	ed->reset_x_origin (48000);
	settle ();
	/* the program-wide copy, for sessions to come */
	ui->save_sorrel_state ();
	ASSERT_TRUE (SORREL::Config->instant_xml ("Editor"));
	SORREL::BusProfile bp;
	ASSERT_EQ (0, ui->build_session (home + "/Other", "Other", "", bp, true));
	/* looked at before the loop runs again: a window's move saves the
	 * views, the new session's selection with them, half a second later */
	EXPECT_FALSE (SORREL::Config->instant_xml ("Editor")->child ("Selection")) << "no selection carried over";
	run_pending ();
	ed = editor ();
	SetUp ();
	EXPECT_EQ (ed->get_current_zoom (), 321) << "the last view's zoom";
	EXPECT_EQ (ed->leftmost_sample (), 0) << "at the new session's start";
	EXPECT_EQ (ed->playhead_cursor_sample (), 0);
}

// A hand-made node is given straight to set_state, with a fraction, negative positions, an unknown
// mode and a missing property, to show that each ends in a usable value instead of being taken as
// it stands.
TEST_F (EditorStateTest, MissingAndOddValuesGetTheirDefaults)
{
	Editor* ed = editor ();
	XMLNode n ("Editor");
	n.set_property ("zoom", "2048.6");
	n.set_property ("left-frame", "-100");
	n.set_property ("playhead", "-100");
	n.set_property ("mouse-mode", "NoSuchMode");
	/* a region list column that does not sort leaves the list's order */
	n.add_child ("RegionList")->set_property ("sort-column", "99");
	// The order before and after is compared, not a fixed one, since an earlier test may have left
	// the list sorted.
	int col_was = -1, col = -1;
	Gtk::SortType order_was = Gtk::SORT_ASCENDING, order = Gtk::SORT_ASCENDING;
	ed->side_panel ().region_list ()->model ()->get_sort_column_id (col_was, order_was);
	// Shown first, so that the hidden list at the end is the work of set_state and not merely how
	// it was.
	ActionManager::get_toggle_action ("Editor", "show-editor-list")->set_active (true);
	ed->set_state (n, 0);
	ed->side_panel ().region_list ()->model ()->get_sort_column_id (col, order);
	EXPECT_EQ (col_was, col);
	EXPECT_EQ (order_was, order);
	settle ();
	// The fraction is rounded to the nearest whole number: 2048.6 gives 2049, where cutting it off
	// would give 2048.
	EXPECT_EQ (ed->get_current_zoom (), 2049);
	EXPECT_EQ (ed->leftmost_sample (), 0);
	EXPECT_EQ (ed->playhead_cursor_sample (), 0);
	EXPECT_EQ (ed->current_mouse_mode (), MouseObject);
	EXPECT_FALSE (ActionManager::get_toggle_action ("Editor", "show-editor-list")->get_active ())
		<< "no \"show-editor-list\": hidden";
	EXPECT_FALSE (ed->side_panel ().the_notebook ().get_parent ()->get_visible ());
}

/* In the tabbed layout the lock is timed from the start, and the pointer
 * moving over the canvas is activity: the check does not lock. */
TEST_F (EditorStateTest, TheGuiLockIsTimedFromTheStartAndCountsWorkInTheTabbedEditor)
{
	Editor* ed = editor ();
	ASSERT_TRUE (ed->tabbed ());
	EXPECT_TRUE (ed->gui_lock ().timing ()) << "timed once the editor showed";

	Gtk::Widget& canvas = *ed->track_canvas ();
	int x = 0, y = 0;
	ASSERT_TRUE (centre_of (canvas, x, y));
	int64_t const before = ed->gui_lock ().last_activity_time ();
	// Each try goes 10 pixels further, because a pointer put where it already is causes no motion.
	// A wait that runs out is no failure by itself; it leads to the next of at most four tries,
	// and the check after the loop decides.
	for (int step = 0; step < 4 && ed->gui_lock ().last_activity_time () == before; ++step) {
		ASSERT_TRUE (move_pointer (x + 10 * step, y));
		run_until ([&] { return ed->gui_lock ().last_activity_time () > before; });
	}
	int64_t const seen = ed->gui_lock ().last_activity_time ();
	EXPECT_GT (seen, before) << "the pointer over the canvas is activity";
	// The check is given the time as an argument, so 30 seconds pass without waiting. True means
	// that timing goes on.
	EXPECT_TRUE (ed->gui_lock ().check (seen + 30 * G_USEC_PER_SEC));
	EXPECT_FALSE (ed->gui_lock ().locked ());

	/* turned off meanwhile: a check neither locks nor goes on */
	UIConfiguration::instance ().set_lock_gui_after_seconds (0);
	// 7200 seconds is past the 3600 set before, so this would lock if the old limit still held. In
	// microseconds it is 7200000000, more than 32 bits hold, hence the 64-bit factor.
	EXPECT_FALSE (ed->gui_lock ().check (seen + int64_t (7200) * G_USEC_PER_SEC));
	EXPECT_FALSE (ed->gui_lock ().locked ());
	UIConfiguration::instance ().set_lock_gui_after_seconds (3600);
}

TEST_F (EditorStateTest, TheGuiLocksOnlyAfterMoreThanTheSetTimeWithoutActivity)
{
	Editor* ed = editor ();
	UIConfiguration::instance ().set_lock_gui_after_seconds (60);
	/* activity counts only from the editor's own window while it shows */
	Gtk::Window* w = ed->use_own_window (true);
	ASSERT_TRUE (w);
	w->show_all ();
	ASSERT_TRUE (run_until ([&] { return ed->contents ().get_mapped (); }));
	GdkEvent ev;
	// Zeroed so that a field the handler looks at besides the type holds 0 or null and not stack
	// garbage.
	memset (&ev, 0, sizeof (ev));
	ev.type = GDK_MOTION_NOTIFY;
	ed->generic_event_handler (&ev);
	// The rows below add their times to this moment and pass the sum to the check as the present,
	// so no real minute has to go by.
	int64_t const t0 = ed->gui_lock ().last_activity_time ();
	ASSERT_GT (t0, 0);

	// The idle time is counted in whole seconds and must exceed the limit of 60. One microsecond
	// short of 61 seconds still counts as 60 and does not lock; 61 does. The locking row comes
	// last, because the lock stays on until unlock is called.
	struct Row {
		char const* why;
		int64_t after_usec;
		bool locks;
	} const rows[] = {
		{ "within the time", 30 * G_USEC_PER_SEC, false },
		{ "exactly the time", 60 * G_USEC_PER_SEC, false },
		{ "a part of a second over it", 61 * G_USEC_PER_SEC - 1, false },
		{ "a whole second over it", 61 * G_USEC_PER_SEC, true },
	};
	for (Row const& r : rows) {
		int64_t const now = t0 + r.after_usec;
		// The check returns the opposite of locking: once locked there is nothing more to time.
		EXPECT_EQ (ed->gui_lock ().check (now), !r.locks) << r.why;
		EXPECT_EQ (ed->gui_lock ().locked (), r.locks) << r.why;
	}
	EXPECT_FALSE (ActionManager::get_action ("Editor", "horolog-zoom-in")->get_sensitive ())
		<< "the actions are off while locked";
	ed->gui_lock ().unlock ();
	EXPECT_FALSE (ed->gui_lock ().locked ());
	EXPECT_TRUE (ActionManager::get_action ("Editor", "horolog-zoom-in")->get_sensitive ());

	/* the title of the editor's own window */
	std::string const name = ui->session ()->snapshot_name ();
	ui->session ()->set_dirty ();
	run_pending ();
	// " - Editor" is 9 characters, and the asterisk of a changed session makes it 10. The
	// comparison stops there, so anything the title has after it does not matter.
	EXPECT_EQ (w->get_title ().substr (0, name.size () + 10), "*" + name + " - Editor");
	ui->session ()->set_clean ();
	run_pending ();
	EXPECT_EQ (w->get_title ().substr (0, name.size () + 9), name + " - Editor");
	// The editor goes back into the tabs and the limit back to an hour, as the next tests expect.
	ActionManager::get_action ("Common", "attach-editor")->activate ();
	run_pending ();
	UIConfiguration::instance ().set_lock_gui_after_seconds (3600);
}

TEST_F (EditorStateTest, LoopAndPunchRangesAreMadeOnceMovedAfterAndUndoneInOneStep)
{
	Editor* ed = editor ();
	SORREL::Session* s = ui->session ();
	ASSERT_TRUE (ed && s);

	// One row holds what differs between the two ranges, so both go through the same steps. The
	// setters are members of Editor, while the getters are free functions that take the editor as
	// an EditorContext.
	struct Kind {
		char const* name;
		Location::Flags flag;
		void (Editor::*set) (SORREL::samplepos_t, SORREL::samplepos_t, std::string const&);
		Location* (*get) (EditorContext&);
	};
	Kind const kinds[] = {
		{ "Loop", Location::IsAutoLoop, &Editor::set_loop_range, &transport_loop_location },
		{ "Punch", Location::IsAutoPunch, &Editor::set_punch_range, &transport_punch_location },
	};
	for (Kind const& k : kinds) {
		SCOPED_TRACE (k.name);
		ASSERT_EQ (k.get (*ed), nullptr);
		// The count and the depth are taken afresh in each round and later values are compared
		// with them, so locations and history already in the session do no harm.
		size_t const n = s->locations ()->list ().size ();
		uint32_t const depth = s->undo ().undo_depth ();

		(ed->*k.set) (1000, 48000, "set range");
		Location* l = k.get (*ed);
		ASSERT_TRUE (l);
		EXPECT_EQ (l->name (), k.name);
		EXPECT_TRUE (l->flags () & k.flag);
		EXPECT_EQ (l->start (), 1000);
		EXPECT_EQ (l->end (), 48000);
		EXPECT_EQ (s->undo ().undo_depth (), depth + 1);
		EXPECT_EQ (s->undo ().next_undo (), "set range");
		// At 0 the command that the setter began has been closed; left open, it would take later
		// changes into the same undo step.
		EXPECT_EQ (ed->edit_history ().reversible_command_depth (), 0u);

		/* a hidden range is shown again by the same step that moves it */
		l->set_hidden (true, 0);
		(ed->*k.set) (2000, 96000, "move range");
		EXPECT_EQ (k.get (*ed), l) << "made once";
		EXPECT_FALSE (l->is_hidden ());
		EXPECT_EQ (l->start (), 2000);
		EXPECT_EQ (l->end (), 96000);
		// Two steps, not three: set_hidden was called on the location directly and made no step of
		// its own.
		EXPECT_EQ (s->undo ().undo_depth (), depth + 2);
		s->undo ().undo (1);
		EXPECT_EQ (l->start (), 1000);
		EXPECT_EQ (l->end (), 48000);
		// The undo brings back the whole state from before the move, and the range had been hidden
		// by then.
		EXPECT_TRUE (l->is_hidden ());

		/* the first step undone: no such range any more */
		s->undo ().undo (1);
		// From here on l is not read any more, since undoing the first step took the range out of
		// the session.
		EXPECT_EQ (k.get (*ed), nullptr);
		EXPECT_EQ (s->locations ()->list ().size (), n);

		/* a range the session cannot hold changes nothing */
		(ed->*k.set) (-5, 100, "bad range");
		// A start of -5 is turned away before a range is made or an undo step is begun, so even
		// the history stays as it was.
		EXPECT_EQ (k.get (*ed), nullptr);
		EXPECT_EQ (s->undo ().undo_depth (), depth);
	}
}

TEST_F (EditorStateTest, ControlSurfacesSelectTracksAndSizeLanesAndStepEntryRunsWhileTheSessionAsks)
{
	using SORREL::ControlProtocol;
	Editor* ed = editor ();
	SORREL::Session* s = ui->session ();
	// The test makes three tracks of its own, and so does not depend on which session the tests
	// before it left open.
	s->routes ().new_audio_track (1, 2, nullptr, 3, "Surface");
	ASSERT_TRUE (run_until ([&] { return ed->get_track_views ().size () >= 3; }));
	SORREL::RouteList rl = *s->routes ().get_routes ();
	std::vector<boost::shared_ptr<SORREL::Stripable>> tr;
	for (auto const& r : rl) {
		// Routes without a lane in the editor cannot be selected there, and the master is left
		// out, so the indices below stand for ordinary lanes.
		if (ed->axis_view_by_stripable (r) && !r->is_master ()) {
			tr.push_back (r);
		}
	}
	ASSERT_GE (tr.size (), 3u);
	auto lane = [&] (size_t i) { return dynamic_cast<TimeAxisView*> (ed->axis_view_by_stripable (tr[i])); };
	// Gives the indices of the selected lanes in rising order, so the result can be compared
	// directly with the lists in the table.
	auto selected = [&] () {
		std::vector<size_t> v;
		for (size_t i = 0; i < tr.size (); ++i) {
			if (ed->get_selection ().tracks.contains (lane (i))) {
				v.push_back (i);
			}
		}
		return v;
	};
	// Each step starts from the selection the one before it left, so the order of the rows
	// matters: 0, then 0 and 1, then all three, then 1 and 2, and so on. The last row leaves
	// nothing selected, which the height checks after the loop need.
	struct Step {
		char const* why;
		std::function<void ()> emit;
		std::vector<size_t> after;
	} const steps[] = {
		{ "set", [&] { ControlProtocol::SetStripableSelection (tr[0]); }, { 0 } },
		{ "add", [&] { ControlProtocol::AddStripableToSelection (tr[1]); }, { 0, 1 } },
		{ "remove of one not selected toggles it on",
		  [&] { ControlProtocol::RemoveStripableFromSelection (tr[2]); },
		  { 0, 1, 2 } },
		{ "toggle", [&] { ControlProtocol::ToggleStripableSelection (tr[0]); }, { 1, 2 } },
		{ "set of one without a lane clears",
		  [&] { ControlProtocol::SetStripableSelection (boost::shared_ptr<SORREL::Stripable> ()); },
		  {} },
		{ "set again", [&] { ControlProtocol::SetStripableSelection (tr[2]); }, { 2 } },
		{ "clear", [&] { ControlProtocol::ClearStripableSelection (); }, {} },
	};
	for (Step const& st : steps) {
		st.emit ();
		run_pending ();
		EXPECT_EQ (selected (), st.after) << st.why;
	}

	/* heights: the selected lanes, or all when none is */
	uint32_t const h0 = lane (0)->current_height (), h1 = lane (1)->current_height ();
	ControlProtocol::VerticalZoomInSelected ();
	run_pending ();
	EXPECT_EQ (lane (0)->current_height (), h0 + 5);
	EXPECT_EQ (lane (1)->current_height (), h1 + 5);
	// With lane 1 selected, the next zoom out takes back its 5 pixels and leaves lane 0 at h0 + 5.
	// The zoom of all lanes after it reaches lane 0 although it is not selected.
	ControlProtocol::SetStripableSelection (tr[1]);
	ControlProtocol::VerticalZoomOutSelected ();
	run_pending ();
	EXPECT_EQ (lane (0)->current_height (), h0 + 5);
	EXPECT_EQ (lane (1)->current_height (), h1);
	ControlProtocol::VerticalZoomOutAll ();
	run_pending ();
	EXPECT_EQ (lane (0)->current_height (), h0);

	/* a button-1 release over the lane headers deselects every lane */
	GdkEventButton rel;
	memset (&rel, 0, sizeof (rel));
	rel.type = GDK_BUTTON_RELEASE;
	rel.button = 1;
	// Lane 1 is still selected at this point, so the empty selection afterwards is the work of the
	// release.
	EXPECT_TRUE (ed->scroll_controls ().edit_controls_button_release (&rel));
	EXPECT_TRUE (selected ().empty ());

	/* step entry: on while some track steps, off when the last stops */
	s->routes ().step_edit_status_change (true);
	// Told twice, as if two tracks had begun, so the count goes 2, 1, 0 over the calls below. A
	// plain on and off flag would stop at the first false.
	s->routes ().step_edit_status_change (true);
	run_pending ();
	EXPECT_TRUE (ed->step_entry ().running ());
	s->routes ().step_edit_status_change (false);
	run_pending ();
	EXPECT_TRUE (ed->step_entry ().running ()) << "one track still steps";
	s->routes ().step_edit_status_change (false);
	run_pending ();
	EXPECT_FALSE (ed->step_entry ().running ());
}

TEST_F (EditorStateTest, ThePlayheadFollowsLocates)
{
	Editor* ed = editor ();
	SORREL::Session* s = ui->session ();
	// The casts give the list a single type, which the loop needs to deduce it. The playhead is
	// sent to a far position, back to a nearer one and then to the start.
	for (samplepos_t p : { (samplepos_t) 256000, (samplepos_t) 128000, (samplepos_t) 0 }) {
		s->transport ().request_locate (p);
		EXPECT_TRUE (run_until ([&] { return ed->playhead_cursor_sample () == p; }, 10000)) << p;
	}
}

/* A setting changed in another thread reaches the editor in the GUI
 * thread; the editor's handler called in another thread ends the program. */
TEST_F (EditorStateTest, ConfigurationChangesAreHandledInTheGuiThreadOnly)
{
	Editor* ed = editor ();
	SORREL::SessionConfiguration& config = ui->session ()->config;
	bool const shown = config.get_show_summary ();
	// The join shows that the setter has returned, not that the editor has reacted. The row is
	// mapped or unmapped once this thread runs its main loop, hence the wait below.
	std::thread ([&config, shown] { config.set_show_summary (!shown); }).join ();
	EXPECT_TRUE (run_until ([&] { return ed->summary ()->get_mapped () == !shown; }));
	config.set_show_summary (shown);
	EXPECT_TRUE (run_until ([&] { return ed->summary ()->get_mapped () == shown; }));

	// The fast style forks the running process at the statement below, whereas the threadsafe one
	// would run the test program again from its start. The death happens in the child, so the
	// editor here lives on.
	GTEST_FLAG_SET (death_test_style, "fast");
	EXPECT_DEATH (std::thread ([ed] { ed->parameter_changed ("show-summary"); }).join (),
		      "parameter_changed called outside the GUI thread");
}

TEST_F (EditorStateTest, TheSummaryGroupTabsAndZoomToolsFollowTheirSettings)
{
	Editor* ed = editor ();
	SORREL::SessionConfiguration& config = ui->session ()->config;
	// The two actions are held by reference and used again after the session is reopened, unlike
	// the editor and the configuration, which are fetched anew.
	Glib::RefPtr<Gtk::ToggleAction> summary = ActionManager::get_toggle_action ("Editor", "ToggleSummary");
	Glib::RefPtr<Gtk::ToggleAction> tabs = ActionManager::get_toggle_action ("Editor", "ToggleGroupTabs");
	ASSERT_TRUE (ed->group_tabs ());
	ASSERT_TRUE (run_until ([&] { return ed->summary ()->get_mapped () && ed->group_tabs ()->get_mapped (); }));
	EXPECT_TRUE (summary->get_active () && tabs->get_active ());

	/* the session's settings hide the rows and set the toggles */
	config.set_show_summary (false);
	config.set_show_group_tabs (false);
	ASSERT_TRUE (run_until ([&] { return !ed->summary ()->get_mapped () && !ed->group_tabs ()->get_mapped (); }));
	EXPECT_FALSE (summary->get_active ());
	EXPECT_FALSE (tabs->get_active ());
	/* the zoom tools follow the program's setting */
	UIConfiguration::instance ().set_show_zoom_tools (false);
	ASSERT_TRUE (run_until ([&] { return !ed->toolbar ().zoom_tools ().get_mapped (); }));

	/* the editor in a window of its own shows everything but what is off */
	ActionManager::get_action ("Common", "detach-editor")->activate ();
	ASSERT_TRUE (run_until ([&] { return ed->contents ().get_mapped (); }));
	run_pending ();
	// The contents are mapped in the tabs as well, so this is what proves that the editor now has
	// its own window.
	ASSERT_TRUE (ed->window_visible () && !ed->tabbed ()) << "the editor left the tabs";
	EXPECT_FALSE (ed->summary ()->get_mapped ());
	EXPECT_FALSE (ed->group_tabs ()->get_mapped ());
	EXPECT_FALSE (ed->toolbar ().zoom_tools ().get_mapped ());
	ActionManager::get_action ("Common", "attach-editor")->activate ();
	run_pending ();

	/* saved with the session: off again once it is opened again */
	ASSERT_EQ (0, ui->save_state_canfail ());
	reopen ();
	ed = editor ();
	SetUp ();
	SORREL::SessionConfiguration& again = ui->session ()->config;
	EXPECT_FALSE (again.get_show_summary ());
	EXPECT_FALSE (again.get_show_group_tabs ());
	EXPECT_FALSE (summary->get_active ());
	EXPECT_FALSE (tabs->get_active ());
	EXPECT_FALSE (ed->summary ()->get_mapped ());
	EXPECT_FALSE (ed->group_tabs ()->get_mapped ());
	// This one belongs to the program's configuration and not to the session's, so opening the
	// session again leaves it off.
	EXPECT_FALSE (ed->toolbar ().zoom_tools ().get_mapped ());

	/* the toggles write the session's settings back */
	summary->set_active (true);
	tabs->set_active (true);
	UIConfiguration::instance ().set_show_zoom_tools (true);
	EXPECT_TRUE (again.get_show_summary ());
	EXPECT_TRUE (again.get_show_group_tabs ());
	ASSERT_TRUE (run_until ([&] {
		return ed->summary ()->get_mapped () && ed->group_tabs ()->get_mapped () &&
		       ed->toolbar ().zoom_tools ().get_mapped ();
	}));
}

TEST_F (EditorStateTest, AWindowOfItsOwnTheMouseButtonsAndTheStripScale)
{
	Editor* ed = editor ();
	/* the "inactive" label of a lane's header, wherever it sits */
	std::function<Gtk::Label*(Gtk::Widget&)> inactive_label = [&] (Gtk::Widget& w) -> Gtk::Label* {
		// The label is known by its tooltip, not by its place, so the layout of the header may
		// change. The search goes depth first and returns the first match, or null if there is
		// none.
		if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (&w)) {
			if (l->get_tooltip_text ().find ("inactive") != std::string::npos) {
				return l;
			}
		}
		if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (&w)) {
			for (Gtk::Widget* k : c->get_children ()) {
				if (Gtk::Label* l = inactive_label (*k)) {
					return l;
				}
			}
		}
		return nullptr;
	};
	ActionManager::get_action ("Common", "detach-editor")->activate ();
	ASSERT_TRUE (run_until ([&] { return ed->contents ().get_mapped () && !ed->tabbed (); }));
	run_pending ();
	ASSERT_FALSE (ed->get_track_views ().empty ());
	for (TimeAxisView* tv : ed->get_track_views ()) {
		Gtk::Label* l = inactive_label (tv->controls_event_box ());
		ASSERT_TRUE (l) << tv->name ();
		// The label must exist and yet not be mapped: showing the new window must not bring up
		// what an active lane keeps hidden.
		EXPECT_FALSE (l->get_mapped ()) << tv->name () << " is active and says nothing else";
	}
	ActionManager::get_action ("Common", "attach-editor")->activate ();
	run_pending ();

	/* the mouse-button bindings go into the state, readable as they were */
	Guikit::Bindings* buttons = ed->button_bindings ();
	ASSERT_TRUE (buttons);
	// One binding is added so that the Buttons node has at least one child; with none, the loop
	// below would check nothing.
	buttons->add (Guikit::Keyboard::PrimaryModifier, 9, Guikit::Bindings::Press, "Editor/undo");
	// This node belongs to the test, and saved points into it, so it is deleted after the last use
	// of saved.
	XMLNode* state = &ed->get_state ();
	XMLNode const* saved = state->child ("Buttons");
	ASSERT_TRUE (saved) << "a Buttons child";
	Guikit::Bindings again ("again");
	for (XMLNode const* c : saved->children ()) {
		EXPECT_TRUE (again.load_operation (*c)) << c->name ();
	}
	XMLNode back ("Buttons");
	again.save_buttons (back);
	// Saved is part of state, and back lives on the stack, so neither can be handed over to text;
	// it gets copies made with new instead.
	EXPECT_EQ (text (*new XMLNode (*saved)), text (*new XMLNode (back)));
	delete state;

	/* the editor's mixer strip follows the strip scale */
	ActionManager::get_toggle_action ("Editor", "show-editor-mixer")->set_active (true);
	// The strip may be missing until the mixer is shown, so the wait checks the pointer before
	// asking whether it is mapped.
	ASSERT_TRUE (run_until ([ed] {
		return ed->mixer ().current_mixer_strip () && ed->mixer ().current_mixer_strip ()->get_mapped ();
	}));
	int w, h;
	ed->mixer ().current_mixer_strip ()->get_size_request (w, h);
	UIConfiguration::instance ().set_marten_strip_scale (1.5);
	run_pending ();
	int w2;
	ed->mixer ().current_mixer_strip ()->get_size_request (w2, h);
	// The widths are compared with each other and not with fixed pixel counts, which would depend
	// on theme and fonts.
	EXPECT_GT (w2, w) << "a larger scale, a wider strip";
	UIConfiguration::instance ().set_marten_strip_scale (1.0);
	ActionManager::get_toggle_action ("Editor", "show-editor-mixer")->set_active (false);
	run_pending ();
}
