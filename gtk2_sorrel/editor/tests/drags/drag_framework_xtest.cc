/* The drag framework in a running editor: when a press becomes a drag
 * (threshold in samples and in pixels, the directions that matter, the
 * buttons), the constraint chosen at the first move, what a repeated
 * position and a click do, and what an abort leaves behind; undo and redo
 * end a drag first and wait while a take records. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "guikit/action_manager.h"
#include "kiln/memento_command.h"
#include "sorrel/location.h"
#include "sorrel/session.h"
#include "sorrel/session_record.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "sorrel/track.h"
#include "tableau/canvas.h"

#include "config/sorrel_keyboard.h"
#include "config/ui_configuration.h"
#include "editor/autoscroll.h"
#include "editor/drags/editor_drag.h"
#include "editor/editor.h"
#include "editor/editor_history.h"
#include "editor/visual_change_queue.h"
#include "lanes/cursor_context.h"
#include "lanes/mouse_cursors.h"
#include "tests/app_fixture.h"

namespace {

/* a drag that only records what the framework asks of it */
class RecordingDrag : public Drag
{
public:
	// The pair is samples first and pixels second, the order in which move_threshold hands it back
	// to the framework.
	RecordingDrag (Editor* e, std::pair<SORREL::samplecnt_t, int> t, bool y_matters)
		: Drag (e, 0, true)
		, threshold (t)
		, y_matters (y_matters)
	{
	}

	// Keeps the first_move flag of each motion the framework passes on, so the length of moves
	// tells how many got through, and an empty list means that the press has not become a drag.
	void motion (GdkEvent*, bool first_move) override { moves.push_back (first_move); }
	void finished (GdkEvent*, bool movement) override
	{
		finished_with = movement ? 1 : 0;
		if (log) {
			log->push_back ('f');
		}
	}
	// Logs a letter of its own, so that a test can tell an abort ('a') from a normal end ('f') and
	// would see a second call as a second letter.
	void aborted (bool movement) override
	{
		aborted_with = movement ? 1 : 0;
		if (log) {
			log->push_back ('a');
		}
	}
	std::pair<SORREL::samplecnt_t, int> move_threshold () const override { return threshold; }
	bool y_movement_matters () const override { return y_matters; }

	std::pair<SORREL::samplecnt_t, int> threshold;
	bool y_matters;
	std::vector<bool> moves;
	int finished_with = -1;
	int aborted_with = -1;
	// Points at a vector of the test, so what the drag reported can still be read after the grab
	// has ended, without touching the drag. Null, the default, logs nothing; a vector set here
	// must outlive the grab.
	std::vector<char>* log = nullptr;
};

// The tests share one program, session and editor, started once for the suite. Undo steps, the x
// origin and the recording state carry over from test to test, so a test that changes them
// measures against a starting value or puts them back.
class DragFrameworkTest : public AppFixture
{
protected:
	static inline Editor* ed = nullptr;

	// The editor pointer is assigned last, so an early return or a failed ASSERT leaves it null.
	// SetUp then fails on that pointer before a test body can use it.
	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-drag-framework-XXXXXX")) {
			return;
		}
		start_ui ();
		start_session ();
		ASSERT_TRUE (ui->session ());
		ASSERT_EQ (2u, ui->session ()->routes ().new_audio_track (1, 2, nullptr, 2, "Track").size ());
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
	}

	static void TearDownTestSuite () { remove_home (); }

	void SetUp () override
	{
		ASSERT_TRUE (ed && ui->session ());
		ui->main_window_ref ().resize (1200, 800);
		ActionManager::get_action ("Common", "show-editor")->activate ();
		ui->main_window_ref ().present ();
		ASSERT_TRUE (run_until (
			[] { return ed->track_canvas ()->get_mapped () && ed->visible_canvas_width () > 300; }));
		run_pending ();
	}

	/* events in the canvas widget's coordinates, as items are given them */
	static GdkEvent press (double x, double y, unsigned state = 0, unsigned button = 1)
	{
		GdkEvent e;
		// GdkEvent is a union of the event kinds. Clearing the whole of it leaves the fields not
		// set below, such as the window and the time, at zero instead of whatever was on the
		// stack.
		memset (&e, 0, sizeof (e));
		e.type = GDK_BUTTON_PRESS;
		e.button.x = x;
		e.button.y = y;
		e.button.state = state;
		e.button.button = button;
		return e;
	}
	// A motion carries the held buttons in its state and has no button field, so this mask is what
	// the cases vary to stand for another button or none.
	static GdkEvent motion (double x, double y, unsigned state = GDK_BUTTON1_MASK)
	{
		GdkEvent e;
		memset (&e, 0, sizeof (e));
		e.type = GDK_MOTION_NOTIFY;
		e.motion.x = x;
		e.motion.y = y;
		e.motion.state = state;
		return e;
	}
	/* the pointer at a point of the main window */
	static void pointer_at (int x, int y)
	{
		Gtk::Window& w = ui->main_window_ref ();
		int ox = 0, oy = 0;
		// get_origin gives the window's place on the screen and warp_pointer takes screen
		// coordinates, hence the sums below. The sync waits until the display has handled the
		// warp, so that run_pending can deal with the events it caused.
		w.get_window ()->get_origin (ox, oy);
		Glib::RefPtr<Gdk::Display> d = Gdk::Display::get_default ();
		d->warp_pointer (d->get_default_screen (), ox + x, oy + y);
		d->sync ();
		run_pending ();
	}
	static GdkEvent release (double x, double y, unsigned state = GDK_BUTTON1_MASK)
	{
		// Press and release use the same member of the union, so only the type has to change.
		// Button 1 is in the default state because a release reports the buttons as they were just
		// before it.
		GdkEvent e = press (x, y, state);
		e.type = GDK_BUTTON_RELEASE;
		return e;
	}
};

TEST_F (DragFrameworkTest, APressBecomesADragPastItsThresholdInTheDirectionsThatMatter)
{
	/* a region move's threshold is 4 samples or 4 pixels; at this zoom a
	 * pixel is far more than 4 samples */
	ASSERT_GE (ed->get_current_zoom (), 4);
	// With a threshold of 4 pixels, 3 down stays a click and 4 down drags, so reaching the
	// threshold is enough. Where y does not matter, even 50 pixels down count for nothing. With a
	// threshold of 0 a motion to the press point itself starts the drag.
	struct Case {
		char const* what;
		SORREL::samplecnt_t samples;
		int pixels;
		bool y_matters;
		double dx, dy;
		unsigned state;
		bool drags;
	} const cases[] = {
		{ "default, one pixel in time", 1, 1, true, 1, 0, GDK_BUTTON1_MASK, true },
		{ "default, one pixel down", 1, 1, true, 0, 1, GDK_BUTTON1_MASK, true },
		{ "region move, one pixel in time", 4, 4, true, 1, 0, GDK_BUTTON1_MASK, true },
		{ "region move, three pixels down", 4, 4, true, 0, 3, GDK_BUTTON1_MASK, false },
		{ "region move, four pixels down", 4, 4, true, 0, 4, GDK_BUTTON1_MASK, true },
		{ "time only, far down", 1, 1, false, 0, 50, GDK_BUTTON1_MASK, false },
		{ "middle button", 1, 1, true, 5, 5, GDK_BUTTON2_MASK, true },
		{ "third button only", 1, 1, true, 5, 5, GDK_BUTTON3_MASK, false },
		{ "no button", 1, 1, true, 5, 5, 0, false },
		{ "note creation starts at once", 0, 0, true, 0, 0, GDK_BUTTON1_MASK, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		RecordingDrag* d = new RecordingDrag (ed, std::make_pair (c.samples, c.pixels), c.y_matters);
		GdkEvent p = press (200, 100);
		ed->drags ()->set (d, &p);
		GdkEvent m = motion (200 + c.dx, 100 + c.dy, c.state);
		ed->drags ()->motion_handler (&m, false);
		EXPECT_EQ (c.drags, d->move_threshold_passed () && !d->moves.empty ());
		if (!d->moves.empty ()) {
			EXPECT_TRUE (d->moves.front ()) << "the first motion is the first move";
		}
		GdkEvent r = release (200 + c.dx, 100 + c.dy);
		std::vector<char> log;
		// Attached after the motion, so the log holds just what end_grab causes: one letter,
		// whether or not the press became a drag.
		d->log = &log;
		// Read before end_grab, because the test does not touch the drag once its grab has ended.
		bool const passed = d->move_threshold_passed ();
		bool const moved = ed->drags ()->end_grab (&r);
		EXPECT_EQ (passed, moved);
		EXPECT_FALSE (ed->drag_active ());
		ASSERT_EQ (1u, log.size ());
	}
}

TEST_F (DragFrameworkTest, RepeatedPositionsAndOnlyVerticalMovesOfATimeDragAreNotMoves)
{
	// The x positions run 100, 110, 110, 110, 120. The second motion repeats the first and the
	// third changes y alone, so two motions reach the drag: the first move, then an ordinary one.
	RecordingDrag* d = new RecordingDrag (ed, std::make_pair (SORREL::samplecnt_t (1), 1), false);
	GdkEvent p = press (100, 80);
	ed->drags ()->set (d, &p);
	GdkEvent m1 = motion (110, 80);
	GdkEvent m2 = motion (110, 95);
	GdkEvent m3 = motion (120, 95);
	EXPECT_TRUE (ed->drags ()->motion_handler (&m1, false));
	EXPECT_FALSE (ed->drags ()->motion_handler (&m1, false)) << "the same place again";
	EXPECT_FALSE (ed->drags ()->motion_handler (&m2, false)) << "only y moved, and y does not matter";
	EXPECT_TRUE (ed->drags ()->motion_handler (&m3, false));
	EXPECT_EQ ((std::vector<bool> { true, false }), d->moves);
	GdkEvent r = release (120, 95);
	EXPECT_TRUE (ed->drags ()->end_grab (&r));
}

TEST_F (DragFrameworkTest, AClickFinishesWithoutMovement)
{
	RecordingDrag* d = new RecordingDrag (ed, std::make_pair (SORREL::samplecnt_t (4), 4), true);
	std::vector<char> log;
	d->log = &log;
	GdkEvent p = press (300, 60);
	ed->drags ()->set (d, &p);
	EXPECT_TRUE (ed->drag_active ());
	GdkEvent m = motion (300, 62);
	// Two pixels down against a threshold of 4, and no distance in time, so neither limit is
	// reached.
	EXPECT_FALSE (ed->drags ()->motion_handler (&m, false)) << "inside the threshold";
	GdkEvent r = release (300, 60);
	// False says that nothing moved; the drag is still told that it finished, which the logged
	// letter shows.
	EXPECT_FALSE (ed->drags ()->end_grab (&r));
	EXPECT_EQ (std::vector<char> { 'f' }, log);
	EXPECT_FALSE (ed->drag_active ());
}

/* A drag's cursor is one entry of the cursor stack for as long as the grab
 * lasts; the invalid cursor, or none, leaves the stack alone, so the end of
 * such a drag must not take away a cursor someone else pushed. */
TEST_F (DragFrameworkTest, TheDragsCursorIsOnTheStackWhileTheGrabLasts)
{
	MouseCursors* mc = ed->cursors ();
	/* an entered item's cursor, held across the drags */
	CursorContext::Handle held = CursorContext::create (*ed, mc->selector ());
	// Counted with the held cursor already on the stack, which is why releasing that handle at the
	// end must give depth - 1.
	size_t const depth = ed->cursor_stack_size ();
	struct Case {
		char const* what;
		Gdk::Cursor* cursor;
		bool pushed;
	} const cases[] = {
		{ "a cursor of its own", mc->grabber (), true },
		{ "the invalid cursor", mc->invalid (), false },
		{ "no cursor", nullptr, false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		RecordingDrag* d = new RecordingDrag (ed, std::make_pair (SORREL::samplecnt_t (1), 1), true);
		GdkEvent p = press (300, 60);
		ed->drags ()->set (d, &p, c.cursor);
		EXPECT_EQ (depth + (c.pushed ? 1 : 0), ed->cursor_stack_size ());
		EXPECT_EQ (c.pushed ? c.cursor : mc->selector (), ed->get_canvas_cursor ());
		/* a new grab item with another cursor: the same entry changes */
		d->swap_grab (0, mc->scissors (), 0);
		// One above depth in all three rows: a drag that had pushed a cursor changes its entry,
		// and one that had not gets its first entry here. The end of the grab must then take off
		// exactly that one.
		EXPECT_EQ (depth + 1, ed->cursor_stack_size ());
		EXPECT_EQ (mc->scissors (), ed->get_canvas_cursor ());
		GdkEvent r = release (300, 60);
		ed->drags ()->end_grab (&r);
		EXPECT_EQ (depth, ed->cursor_stack_size ());
		EXPECT_EQ (mc->selector (), ed->get_canvas_cursor ()) << "the held cursor is back on top";
	}
	held.reset ();
	EXPECT_EQ (depth - 1, ed->cursor_stack_size ());
}

TEST_F (DragFrameworkTest, TheConstraintModifierHoldsTheDirectionTheDragStartedIn)
{
	/* the role alone may be the copy modifier, which a copy drag takes */
	unsigned const constraint = SorrelKeyboard::constraint_mod | Guikit::Keyboard::TertiaryModifier;
	ASSERT_TRUE (SorrelKeyboard::indicates_constraint (constraint));
	// With button 1 the modifier holds the axis that moved less: 3 across and 20 down holds x. The
	// middle button does not go by the larger distance: alone it holds x even for 20 across and 3
	// down, and with the modifier it holds y for 3 across and 20 down.
	struct Case {
		char const* what;
		unsigned press_state;
		unsigned button_mask;
		double dx, dy;
		bool x_held, y_held;
	} const cases[] = {
		{ "no modifier", 0, GDK_BUTTON1_MASK, 20, 5, false, false },
		{ "constraint, mostly vertical", constraint, GDK_BUTTON1_MASK, 3, 20, true, false },
		{ "constraint, mostly in time", constraint, GDK_BUTTON1_MASK, 20, 3, false, true },
		{ "middle button", 0, GDK_BUTTON2_MASK, 20, 3, true, false },
		{ "middle button with constraint", constraint, GDK_BUTTON2_MASK, 3, 20, false, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		RecordingDrag* d = new RecordingDrag (ed, std::make_pair (SORREL::samplecnt_t (1), 1), true);
		GdkEvent p = press (400, 100, c.press_state);
		ed->drags ()->set (d, &p);
		// The modifier is in the motion's state as well as in the press, as it would be with the
		// key kept down.
		GdkEvent m = motion (400 + c.dx, 100 + c.dy, c.button_mask | c.press_state);
		ed->drags ()->motion_handler (&m, false);
		EXPECT_EQ (c.x_held, d->x_constrained ());
		EXPECT_EQ (c.y_held, d->y_constrained ());
		GdkEvent r = release (400 + c.dx, 100 + c.dy);
		ed->drags ()->end_grab (&r);
	}
}

TEST_F (DragFrameworkTest, AnAbortCancelsTheCommandADragLeftOpen)
{
	RecordingDrag* d = new RecordingDrag (ed, std::make_pair (SORREL::samplecnt_t (1), 1), true);
	std::vector<char> log;
	d->log = &log;
	GdkEvent p = press (100, 100);
	ed->drags ()->set (d, &p);
	GdkEvent m = motion (150, 100);
	ed->drags ()->motion_handler (&m, false);
	// Opened on the editor while the drag is active and left uncommitted, so the abort has
	// something to cancel; the depth of 1 is checked first, or the later 0 would prove nothing.
	ed->begin_reversible_command ("a drag's edit");
	ASSERT_EQ (1u, ed->edit_history ().reversible_command_depth ());
	ed->drags ()->abort ();
	EXPECT_EQ (std::vector<char> { 'a' }, log);
	EXPECT_EQ (0u, ed->edit_history ().reversible_command_depth ());
	EXPECT_FALSE (ed->drag_active ());
	/* with nothing held an abort still cancels an open command */
	ed->begin_reversible_command ("another");
	ed->drags ()->abort ();
	EXPECT_EQ (0u, ed->edit_history ().reversible_command_depth ());
}

TEST_F (DragFrameworkTest, ThePointerOffsetIsTakenOffAndNeverGoesBelowZero)
{
	struct OffsetDrag : RecordingDrag {
		OffsetDrag (Editor* e)
			: RecordingDrag (e, std::make_pair (SORREL::samplecnt_t (1), 1), true)
		{
		}
		void setup_pointer_sample_offset () override { _pointer_sample_offset = 1000; }
	};
	OffsetDrag* d = new OffsetDrag (ed);
	GdkEvent p = press (1, 100);
	ed->drags ()->set (d, &p);
	// Pixel 1 lies one pixel's worth of samples from the origin, so this equality needs a view
	// that starts at sample 0. The raw value still lacks the offset.
	EXPECT_EQ (ed->get_current_zoom (), d->raw_grab_sample ());
	if (ed->get_current_zoom () <= 1000) {
		EXPECT_EQ (0, d->grab_sample ());
	}
	// With the offset of 1000, 999 would give -1 and is held at 0, 1000 gives exactly 0, and 1001
	// is the first position to give more.
	EXPECT_EQ (0, d->adjusted_sample (999, &p).sample);
	EXPECT_EQ (0, d->adjusted_sample (1000, &p).sample);
	EXPECT_EQ (1, d->adjusted_sample (1001, &p).sample);
	ed->drags ()->abort ();
}

} // namespace

TEST_F (DragFrameworkTest, AutoscrollStepsGrowWithTheDistanceOutsideTheBoundary)
{
	// The corners are left 100, top 100, right 600 and bottom 500. A step is the distance beyond
	// the edge plus 10 pixels: x = 800 is 200 beyond, so 210 pixels, and x = 50 is 50 beyond the
	// left edge, so 60.
	SorrelCanvas::Rect const boundary (100, 100, 600, 500);
	float const speed = UIConfiguration::instance ().get_draggable_playhead_speed ();
	struct Case {
		char const* what;
		int x, y;
		SORREL::samplepos_t from;
		SORREL::samplecnt_t moved; /* pixels before the speed, + right, - left */
		bool keeps_going;
	} const cases[] = {
		{ "just right of it", 601, 300, 0, 1 + 10, true },
		{ "far right", 800, 300, 0, 200 + 10, true },
		{ "left, with room", 50, 300, 1000000, -(50 + 10), true },
		{ "left, at the start", 50, 300, 0, 0, true },
		{ "inside", 300, 300, 1000000, 0, false },
		{ "on the right edge: not beyond it", 600, 300, 0, 0, false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ed->reset_x_origin (c.from);
		// The new origin goes through the queue of visual changes, so leftmost_sample can be
		// relied on only when nothing is pending.
		ASSERT_TRUE (run_until ([] { return ed->visual_changes ().pending ().pending == 0; }));
		ASSERT_EQ (c.from, ed->leftmost_sample ());
		pointer_at (c.x, c.y);
		/* the first step comes at once */
		ed->autoscroll ().start (true, false, boundary);
		// The product is taken in float and cut to whole samples, so that the expected step
		// matches to the sample. A row that moves 0 gives a step of 0.
		SORREL::samplecnt_t const step =
			(SORREL::samplecnt_t) ((float) ed->pixel_to_sample (std::abs (c.moved)) * speed);
		EXPECT_EQ (c.from + (c.moved < 0 ? -step : step), ed->leftmost_sample ());
		/* a step that finds nothing to do stops and counts nothing; the
		 * timer's first step then ends it */
		EXPECT_EQ (c.keeps_going ? 1u : 0u, ed->autoscroll ().count ());
		if (!c.keeps_going) {
			EXPECT_FALSE (ed->autoscroll ().step ());
			EXPECT_FALSE (ed->autoscroll_active ());
		}
		ed->stop_canvas_autoscroll ();
		EXPECT_FALSE (ed->autoscroll_active ());
		EXPECT_EQ (0u, ed->autoscroll ().count ());
	}
	// Later tests share this editor and expect the view to start at 0.
	ed->reset_x_origin (0);
}

TEST_F (DragFrameworkTest, UndoAndRedoEndADragFirstAndWaitWhileATakeRecords)
{
	SORREL::Session* s = ui->session ();
	Glib::RefPtr<Gtk::Action> undo = ActionManager::get_action ("Editor", "undo");
	Glib::RefPtr<Gtk::Action> redo = ActionManager::get_action ("Editor", "redo");
	uint32_t const depth = s->undo ().undo_depth ();
	SORREL::Location* mark = new SORREL::Location (*s, 48000, 48000, "undone", SORREL::Location::IsMark);
	// The state must be taken before the mark is added, since the memento pairs it with the state
	// afterwards to go back and forth between the two.
	XMLNode& before = s->locations ()->get_state ();
	ed->begin_reversible_command ("add marker");
	s->locations ()->add (mark);
	s->undo ().add_command (
		new MementoCommand<SORREL::Locations> (*s->locations (), &before, &s->locations ()->get_state ()));
	ed->commit_reversible_command ();
	ASSERT_EQ (depth + 1, s->undo ().undo_depth ());
	// Looks for the name and not the pointer, so the answer does not depend on the same object
	// surviving an undo that restores the list from saved state.
	auto have_mark = [s] {
		for (SORREL::Location* l : s->locations ()->list ()) {
			if (l->name () == "undone") {
				return true;
			}
		}
		return false;
	};

	/* in the middle of a drag: the drag ends unapplied, then the step goes */
	for (Glib::RefPtr<Gtk::Action> a : { undo, redo }) {
		bool const undoing = a == undo;
		SCOPED_TRACE (undoing ? "undo" : "redo");
		RecordingDrag* d = new RecordingDrag (ed, std::make_pair (SORREL::samplecnt_t (1), 1), true);
		std::vector<char> log;
		d->log = &log;
		GdkEvent p = press (100, 100);
		ed->drags ()->set (d, &p);
		GdkEvent m = motion (150, 100);
		ed->drags ()->motion_handler (&m, false);
		ASSERT_TRUE (ed->drag_active ());
		a->activate ();
		run_pending ();
		EXPECT_EQ (std::vector<char> { 'a' }, log) << "the drag is aborted";
		EXPECT_FALSE (ed->drag_active ());
		EXPECT_EQ (!undoing, have_mark ());
		EXPECT_EQ (undoing, redo->get_sensitive ());
		EXPECT_TRUE (undoing || undo->get_sensitive ());
	}

	/* while a take records nothing is undone or redone */
	boost::shared_ptr<SORREL::Track> track;
	// The cast gives null for a route that is not a track, so the loop stops at the first real
	// one; if there is none, track ends up null and the assertion below fails.
	for (auto const& r : *s->routes ().get_routes ()) {
		if ((track = boost::dynamic_pointer_cast<SORREL::Track> (r))) {
			break;
		}
	}
	ASSERT_TRUE (track);
	track->rec_enable_control ()->set_value (1.0);
	s->record ().maybe_enable_record ();
	s->transport ().request_transport_speed (1.0);
	ASSERT_TRUE (run_until ([s] { return s->record ().actively_recording (); }));
	uint32_t const recording_depth = s->undo ().undo_depth ();
	undo->activate ();
	run_pending ();
	EXPECT_TRUE (have_mark ()) << "no undo during recording";
	EXPECT_EQ (recording_depth, s->undo ().undo_depth ());
	ASSERT_EQ (depth + 1, s->undo ().undo_depth ());
	// Undoes through the session and not the action, which is held back during recording. This
	// puts a step on the redo side, without which the redo check below would pass for lack of
	// anything to redo.
	s->undo ().undo (1);
	ASSERT_FALSE (have_mark ());
	redo->activate ();
	run_pending ();
	EXPECT_FALSE (have_mark ()) << "no redo during recording";

	// Stops the transport and waits for it before disarming, so that the shared session is not
	// left rolling or recording.
	s->transport ().request_stop (true, true, SORREL::TRS_UI);
	ASSERT_TRUE (run_until ([s] { return !s->transport ().transport_rolling (); }));
	track->rec_enable_control ()->set_value (0.0);
	s->record ().disable_record (false, true);
	run_pending ();
}
