/* Note drags and the note clipboard in a MIDI region of a running program,
 * with the real pointer and the editor's actions: each drag of a table
 * (move, copy, resize either edge, draw a long note) is one undo step
 * whose notes the model holds, and undo gives back the notes before it;
 * a band over empty space selects the notes inside it; cut, copy and
 * paste move notes through the editor's cut buffer. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <tuple>
#include <vector>

#include <glibmm/miscutils.h>

#include "guikit/action_manager.h"
#include "guikit/keyboard.h"
#include "sorrel/automation_control.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "sorrel/source_factory.h"
#include "tableau/canvas.h"
#include "tableau/rectangle.h"
#include "tableau/text.h"

#include "editor/drags/editor_drag.h"
#include "editor/drags/midi_select_drag.h"
#include "editor/editor.h"
#include "editor/editor_history.h"
#include "editor/ops/clipboard.h"
#include "editor/pointer_dispatch.h"
#include "editor/visual_change_queue.h"
#include "lanes/automation_line.h"
#include "lanes/automation_time_axis.h"
#include "lanes/mouse_cursors.h"
#include "lanes/selection.h"
#include "lanes/verbose_cursor.h"
#include "midi/edit_note_dialog.h"
#include "midi/midi_note_dialogs.h"
#include "midi/midi_region_view.h"
#include "midi/midi_streamview.h"
#include "midi/midi_time_axis.h"
#include "midi/note_base.h"
#include "midi/note_create_drag.h"
#include "midi/note_drag.h"
#include "tests/app_fixture.h"
#include "tests/pixels.h"
#include "tests/pointer.h"
#include "tests/pointer_event.h"
#include "transport/audio_clock.h"

using SorrelCanvas::Duple;

namespace {

/* start and length in ticks, note number */
typedef std::tuple<int64_t, int64_t, int> N;
const int64_t B = 1920;

std::vector<N>
notes_of (SORREL::MidiModel const& m)
{
	std::vector<N> got;
	SORREL::MidiModel::ReadLock lm (m.read_lock ());
	for (auto const& n : m.notes ()) {
		got.emplace_back (n->time ().to_ticks (), n->length ().to_ticks (), n->note ());
	}
	std::sort (got.begin (), got.end ());
	return got;
}

template <class D>
D*
shown_dialog ()
{
	D* r = nullptr;
	GList* tops = gtk_window_list_toplevels ();
	for (GList* l = tops; l; l = l->next) {
		GtkWidget* w = GTK_WIDGET (l->data);
		if (GTK_IS_DIALOG (w) && gtk_widget_get_mapped (w)) {
			if (D* d = dynamic_cast<D*> (Glib::wrap (GTK_WINDOW (w)))) {
				r = d;
			}
		}
	}
	g_list_free (tops);
	return r;
}

/* works the next shown dialog of that class once it is up */
template <class D>
void
answer_next (std::function<void (D&)> f)
{
	Glib::signal_timeout ().connect (
		[f] {
			D* d = shown_dialog<D> ();
			if (!d) {
				return true;
			}
			f (*d);
			return false;
		},
		20);
}

class NoteDragTest : public AppFixture
{
protected:
	static inline Editor* ed = nullptr;
	SORREL::Session* s = nullptr;
	boost::shared_ptr<SORREL::MidiTrack> track;
	boost::shared_ptr<SORREL::MidiRegion> region;
	boost::shared_ptr<SORREL::MidiSource> src;
	MidiRegionView* v = nullptr;

	static void SetUpTestSuite () { start_on_new_session ("/tmp/mz-note-drag-XXXXXX"); }
	static void TearDownTestSuite () { remove_home (); }

	void SetUp () override
	{
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		s = ui->session ();
		ASSERT_TRUE (ed && s);
		ASSERT_TRUE (show_editor ());
		only_the_main_window ();
		/* 480 samples a pixel: 50 pixels a beat at 120 per minute */
		ed->reposition_and_zoom (0, 480);
		ASSERT_TRUE (run_until ([] { return ed->visual_changes ().pending ().pending == 0; }));
		ed->set_grid_to (Editing::GridTypeBeat);
		ed->set_edit_point_preference (Editing::EditAtPlayhead);
		ed->get_cut_buffer ().clear ();
		run_pending ();
	}
	void TearDown () override
	{
		if (ed) {
			ed->set_mouse_mode (Editing::MouseObject, true);
			ed->get_selection ().clear ();
		}
		if (s && track) {
			s->routes ().remove_route (track);
			track.reset ();
			run_pending ();
		}
	}

	/* a track whose region (20 beats long at 120 per minute unless told
	 * otherwise) holds these notes (source beats, beats, note) */
	void make_region (std::string const& name, std::vector<std::tuple<double, double, int>> const& notes,
			  SORREL::samplepos_t start = 0, SORREL::samplepos_t position = 0,
			  SORREL::samplecnt_t length = 480000)
	{
		std::list<boost::shared_ptr<SORREL::MidiTrack>> tl = s->routes ().new_midi_track (1, name);
		ASSERT_EQ (1u, tl.size ());
		track = tl.front ();
		src = SORREL::SourceFactory::createWritable (*s, Glib::build_filename (s->midi_path (), name + ".mid"));
		ASSERT_TRUE (src);
		{
			Glib::Threads::Mutex::Lock lm (src->mutex ());
			src->mark_streaming_write_started (lm, 0);
			std::vector<std::tuple<double, bool, int>> evs;
			for (auto const& n : notes) {
				evs.emplace_back (std::get<0> (n), true, std::get<2> (n));
				evs.emplace_back (std::get<0> (n) + std::get<1> (n), false, std::get<2> (n));
			}
			std::sort (evs.begin (), evs.end (), [] (auto const& a, auto const& b) {
				return std::get<0> (a) != std::get<0> (b) ? std::get<0> (a) < std::get<0> (b)
									  : std::get<1> (a) < std::get<1> (b);
			});
			for (auto const& e : evs) {
				uint8_t ev[] = { (uint8_t) (std::get<1> (e) ? 0x90 : 0x80), (uint8_t) std::get<2> (e),
						 (uint8_t) (std::get<1> (e) ? 100 : 0) };
				src->append_event_beats (
					lm, SORREL::MidiModel::Event (1, Horolog::Beats::from_double (std::get<0> (e)),
								      3, ev));
			}
			uint8_t cc[] = { 0xb0, 7, 100 };
			src->append_event_beats (lm, SORREL::MidiModel::Event (1, Horolog::Beats (19, 0), 3, cc));
			src->mark_streaming_write_completed (lm);
		}
		region = SORREL::MidiRegion::create (*s, SORREL::Region::SourceList (1, src), name, start, length);
		track->playlist ()->add_region (region, position);
		MidiTimeAxisView* lane = nullptr;
		ASSERT_TRUE (run_until (
			[&] { return (lane = dynamic_cast<MidiTimeAxisView*> (ed->rtav_from_route (track))); }));
		lane->set_height (300);
		ASSERT_TRUE (run_until ([&] {
			return (v = dynamic_cast<MidiRegionView*> (lane->view ()->find_view (region))) &&
			       v->events ().size () == notes.size ();
		}));
		/* rows for every note the cases use, each one the pointer can hit */
		lane->midi_view ()->apply_note_range (52, 75, true);
		run_pending ();
		ASSERT_EQ (v->lowest_shown_note (), 52);
		ASSERT_GT (v->note_height (), 6.0);
	}

	/* the screen point at that source beat, in a note's row */
	void screen (double beats, uint8_t note, int& x, int& y)
	{
		Gtk::Widget* canvas = dynamic_cast<Gtk::Widget*> (v->get_canvas_group ()->canvas ());
		ASSERT_TRUE (canvas && screen_origin (*canvas, x, y));
		const double at = (v->source_beats_to_absolute_samples (Horolog::Beats::from_double (beats)) -
				   region->position ()) /
				  480.0;
		const Duple w = v->get_canvas_group ()->item_to_window (
			Duple (at, v->note_to_y (note) + v->note_height () / 2));
		x += (int) w.x;
		y += (int) w.y;
	}

	void drag (double b0, uint8_t n0, double b1, uint8_t n1, std::string const& held = "")
	{
		int x0, y0, x1, y1;
		screen (b0, n0, x0, y0);
		screen (b1, n1, x1, y1);
		if (!held.empty ()) {
			ASSERT_TRUE (xdo ({ "keydown", held }));
		}
		const bool ok = drag_between (x0, y0, x1, y1);
		if (!held.empty ()) {
			ASSERT_TRUE (xdo ({ "keyup", held }));
		}
		ASSERT_TRUE (ok);
	}

	void click_on (double b, uint8_t n)
	{
		int x, y;
		screen (b, n, x, y);
		ASSERT_TRUE (click_at (x, y));
	}

	static void act (char const* name) { ActionManager::get_action ("Editor", name)->activate (); }

	/* the button held from a note's point to another, through a middle
	 * step, with the modifier keys held from before the press */
	void press_and_move (double b0, uint8_t n0, double b1, uint8_t n1, std::string const& held)
	{
		int x0, y0, x1, y1;
		screen (b0, n0, x0, y0);
		screen (b1, n1, x1, y1);
		ASSERT_TRUE (move_pointer (x0, y0));
		if (!held.empty ()) {
			ASSERT_TRUE (xdo ({ "keydown", held }));
		}
		ASSERT_TRUE (xdo ({ "mousedown", "1" }));
		settle (2);
		for (int i = 1; i <= 4; ++i) {
			ASSERT_TRUE (xdo ({ "mousemove", "--sync", std::to_string (x0 + (x1 - x0) * i / 4),
					    std::to_string (y0 + (y1 - y0) * i / 4) }));
		}
		settle (2);
	}
	void release (std::string const& held)
	{
		ASSERT_TRUE (xdo ({ "mouseup", "1" }));
		if (!held.empty ()) {
			ASSERT_TRUE (xdo ({ "keyup", held }));
		}
		settle (2);
	}
	Drag* the_drag () const { return ed->drags ()->active () ? ed->drags ()->drags ().front () : nullptr; }
	Gtk::Widget& canvas_widget () const { return *dynamic_cast<Gtk::Widget*> (v->get_canvas_group ()->canvas ()); }
	/* the pixels of the canvas's window from beat b0 to b1 over rows lo to hi */
	PixelBox box (double b0, double b1, uint8_t lo, uint8_t hi) const
	{
		auto at = [&] (double beats, uint8_t note, double dy) {
			const double x = (v->source_beats_to_absolute_samples (Horolog::Beats::from_double (beats)) -
					  region->position ()) /
					 480.0;
			return v->get_canvas_group ()->item_to_window (Duple (x, v->note_to_y (note) + dy));
		};
		const Duple a = at (b0, hi, 0), b = at (b1, lo, v->note_height ());
		return PixelBox { (int) a.x, (int) a.y, (int) b.x, (int) b.y };
	}
	NoteBase::NotePtr first_note () const { return v->events ().begin ()->first; }

	/* the canvas window point at a beat from the region's position (50
	 * pixels a beat), in a note's row */
	Duple at (double beats, uint8_t note) const
	{
		return v->get_canvas_group ()->item_to_window (
			Duple (beats * 50, v->note_to_y (note) + v->note_height () / 2));
	}

	/* a drag held by the editor through window points: the press at the
	 * first, a motion to each later one, the release at the last unless
	 * not wanted; one point is a click */
	static void drive (Drag* d, std::vector<Duple> const& path, unsigned state = 0, bool release = true)
	{
		GdkEvent p = pointer_event (GDK_BUTTON_PRESS, path.front (), state);
		ed->drags ()->set (d, &p);
		for (size_t i = 1; i < path.size (); ++i) {
			GdkEvent e = pointer_event (GDK_MOTION_NOTIFY, path[i], state | GDK_BUTTON1_MASK);
			ed->drags ()->motion_handler (&e, false);
			run_pending ();
		}
		if (release) {
			GdkEvent r = pointer_event (GDK_BUTTON_RELEASE, path.back (), state | GDK_BUTTON1_MASK);
			ed->drags ()->end_grab (&r);
		}
		run_pending ();
	}

	/* the selected notes by their start beats */
	std::set<int> selected_beats () const
	{
		std::set<int> r;
		for (NoteBase* n : v->selected_notes ()) {
			r.insert ((int) (n->note ()->time ().to_ticks () / B));
		}
		return r;
	}

	void undo_back_to (uint32_t depth, size_t notes)
	{
		while (s->undo ().undo_depth () > depth) {
			s->undo ().undo ();
		}
		ASSERT_TRUE (run_until ([&] { return v->events ().size () == notes; }));
		v->clear_selection ();
		run_pending ();
	}
};

} // namespace

TEST_F (NoteDragTest, EachDragIsOneUndoStepOfTheModel)
{
	/* two notes: beats 2..4 on 62 and 8..9 on 65 */
	ASSERT_NO_FATAL_FAILURE (make_region ("Drags", { { 2, 2, 62 }, { 8, 1, 65 } }));
	SORREL::MidiModel& m = src->model ();
	const std::vector<N> before = { N (2 * B, 2 * B, 62), N (8 * B, B, 65) };
	ASSERT_EQ (notes_of (m), before);

	struct Case {
		char const* what;
		Editing::MouseMode mode;
		double b0;
		uint8_t n0;
		double b1;
		uint8_t n1;
		char const* held;
		std::vector<N> after;
	};
	const std::vector<Case> cases = {
		{ "move by two beats and two rows",
		  Editing::MouseContent,
		  3.0,
		  62,
		  5.0,
		  64,
		  "",
		  { N (4 * B, 2 * B, 64), N (8 * B, B, 65) } },
		{ "a move before the source's start stops there",
		  Editing::MouseContent,
		  3.0,
		  62,
		  0.2,
		  62,
		  "",
		  { N (0, 2 * B, 62), N (8 * B, B, 65) } },
		{ "copy with the copy modifier",
		  Editing::MouseContent,
		  3.0,
		  62,
		  12.0,
		  61,
		  "alt",
		  { N (2 * B, 2 * B, 62), N (8 * B, B, 65), N (11 * B, 2 * B, 61) } },
		{ "the end to the grid line nearest",
		  Editing::MouseContent,
		  3.9,
		  62,
		  6.2,
		  62,
		  "",
		  { N (2 * B, 4 * B, 62), N (8 * B, B, 65) } },
		{ "the end before the start leaves one tick",
		  Editing::MouseContent,
		  3.9,
		  62,
		  0.2,
		  62,
		  "",
		  { N (2 * B, 1, 62), N (8 * B, B, 65) } },
		{ "the start earlier, the end kept",
		  Editing::MouseContent,
		  2.1,
		  62,
		  0.9,
		  62,
		  "",
		  { N (1 * B, 3 * B, 62), N (8 * B, B, 65) } },
		{ "a drag in Draw mode draws a note to the grid line after the pointer",
		  Editing::MouseDraw,
		  14.5,
		  60,
		  17.2,
		  60,
		  "",
		  { N (2 * B, 2 * B, 62), N (8 * B, B, 65), N (14 * B, 4 * B, 60) } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ed->set_mouse_mode (c.mode, true);
		/* the notes go to the grid: snapping on */
		ed->set_snap_mode (Editing::SnapNormal);
		run_pending ();
		const uint32_t depth = s->undo ().undo_depth ();
		ASSERT_NO_FATAL_FAILURE (drag (c.b0, c.n0, c.b1, c.n1, c.held));
		ASSERT_TRUE (run_until ([&] { return s->undo ().undo_depth () == depth + 1; })) << "one step";
		EXPECT_EQ (notes_of (m), c.after);
		s->undo ().undo ();
		EXPECT_EQ (notes_of (m), before) << "undone";
		ASSERT_TRUE (run_until ([&] { return v->events ().size () == before.size (); }));
		v->clear_selection ();
		run_pending ();
	}

	/* the start dragged past the end leaves the note and the undo list */
	ed->set_mouse_mode (Editing::MouseContent, true);
	const uint32_t depth = s->undo ().undo_depth ();
	ASSERT_NO_FATAL_FAILURE (drag (2.1, 62, 6.0, 62));
	EXPECT_EQ (notes_of (m), before);
	EXPECT_EQ (s->undo ().undo_depth (), depth);
}

/* Notes dropped on rows the lane does not show make it show all it holds,
 * so that they do not vanish; a drop within the rows keeps them. */
TEST_F (NoteDragTest, NotesDroppedOffTheShownRowsWidenTheLane)
{
	ASSERT_NO_FATAL_FAILURE (make_region ("Widen", { { 2, 2, 62 }, { 8, 1, 65 } }));
	SORREL::MidiModel& m = src->model ();
	struct Case {
		char const* what;
		int rows;
		bool widens;
	};
	const std::vector<Case> cases = {
		{ "within the rows", 2, false },
		{ "above them", 20, true },
		{ "below them", -20, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		const uint8_t to = (uint8_t) (62 + c.rows);
		NoteBase* item = nullptr;
		for (auto const& e : v->events ()) {
			if (e.first->note () == 62) {
				item = e.second;
			}
		}
		ASSERT_TRUE (item);
		v->unique_select (item);
		const uint32_t depth = s->undo ().undo_depth ();
		v->note_dropped (item, 0, (int8_t) c.rows, false);
		run_pending ();
		ASSERT_EQ (s->undo ().undo_depth (), depth + 1);
		ASSERT_EQ (notes_of (m), (std::vector<N> { N (2 * B, 2 * B, to), N (8 * B, B, 65) }));
		if (c.widens) {
			EXPECT_LE (v->lowest_shown_note (), to);
			EXPECT_GE (v->highest_shown_note (), to);
		} else {
			EXPECT_EQ (v->lowest_shown_note (), 52);
			EXPECT_EQ (v->highest_shown_note (), 75);
		}
		for (auto const& e : v->events ()) {
			EXPECT_TRUE (e.second->item ()->visible ()) << (int) e.first->note ();
		}
		ASSERT_NO_FATAL_FAILURE (undo_back_to (depth, 2));
		v->midi_stream_view ()->apply_note_range (52, 75, true);
		run_pending ();
	}
}

/* In Content mode a click on empty space with the insert-note modifier
 * held puts in a note one grid step long, as one undo step, and a ghost
 * note shows where while the modifier is held; the modifier is the one
 * the keyboard has now, and without it the click adds nothing. */
/* A region dragged over another MIDI lane shows that lane's notes, below
 * the last lane the octave a new track would show, and an abort gives
 * back its own lane's range. */
TEST_F (NoteDragTest, ARegionDraggedAcrossLanesTakesTheirNoteRange)
{
	make_region ("a", { { 0, 1, 60 } });
	MidiTimeAxisView* own = dynamic_cast<MidiTimeAxisView*> (ed->rtav_from_route (track));
	ASSERT_TRUE (own);
	std::list<boost::shared_ptr<SORREL::MidiTrack>> tl = s->routes ().new_midi_track (1, "b");
	ASSERT_EQ (1u, tl.size ());
	MidiTimeAxisView* other = nullptr;
	ASSERT_TRUE (run_until (
		[&] { return (other = dynamic_cast<MidiTimeAxisView*> (ed->rtav_from_route (tl.front ()))); }));
	own->set_height (120);
	other->set_height (120);
	other->midi_view ()->apply_note_range (40, 50, true);
	ed->reset_y_origin (0);
	run_pending ();

	auto lane_point = [&] (TimeAxisView* tv, double down) {
		return Duple (100, ed->get_trackview_group ()->item_to_window (Duple (0, tv->y_position () + down)).y);
	};
	drag_in_steps (new RegionMoveDrag (ed, v->get_canvas_group (), v, { v }, false, false), lane_point (own, 30),
		       lane_point (other, 30), 0, false);
	EXPECT_EQ (40, v->lowest_shown_note ());
	EXPECT_EQ (50, v->highest_shown_note ());
	screenshot ("midi-region-dragged-over-other-lane");

	/* below every lane, the master bus's too */
	double bottom = 0;
	for (TimeAxisView* tv : ed->get_track_views ()) {
		if (!tv->hidden ()) {
			bottom = std::max (bottom, tv->y_position () + tv->effective_height ());
		}
	}
	for (int i = 1; i <= 3; ++i) {
		GdkEvent e =
			pointer_event (GDK_MOTION_NOTIFY, lane_point (other, bottom - other->y_position () + 10 * i),
				       GDK_BUTTON1_MASK);
		ed->drags ()->motion_handler (&e, false);
		run_pending ();
	}
	EXPECT_EQ (60, v->lowest_shown_note ()) << "below the lanes";
	EXPECT_EQ (71, v->highest_shown_note ());

	ed->drags ()->abort ();
	run_pending ();
	EXPECT_EQ (52, v->lowest_shown_note ());
	EXPECT_EQ (75, v->highest_shown_note ());
	s->routes ().remove_route (tl.front ());
	run_pending ();
}

TEST_F (NoteDragTest, AClickWithTheInsertNoteModifierPutsInANote)
{
	using Guikit::Keyboard;
	ASSERT_NO_FATAL_FAILURE (make_region ("Insert", { { 2, 2, 62 } }));
	SORREL::MidiModel& m = src->model ();
	const std::vector<N> before = { N (2 * B, 2 * B, 62) };
	ed->set_mouse_mode (Editing::MouseContent, true);
	/* new notes on the grid whichever key inserts them: the snap modifier
	 * (Alt by default) would turn snapping off for the Alt case */
	ed->set_snap_mode (Editing::SnapNormal);
	const uint32_t saved_snap = Keyboard::snap_mod;
	Keyboard::set_snap_modifier (GDK_MOD4_MASK);
	run_pending ();
	const uint32_t saved = Keyboard::insert_note_mod;
	struct Case {
		char const* what;
		uint32_t mod;
		char const* held;
		bool adds;
	} const cases[] = {
		{ "a plain click", GDK_CONTROL_MASK, "", false },
		{ "with the modifier", GDK_CONTROL_MASK, "ctrl", true },
		{ "the old modifier once another is chosen", GDK_MOD1_MASK, "ctrl", false },
		{ "with the modifier chosen", GDK_MOD1_MASK, "alt", true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		Keyboard::set_insert_note_modifier (c.mod);
		const uint32_t depth = s->undo ().undo_depth ();
		int x, y;
		ASSERT_NO_FATAL_FAILURE (screen (14.5, 60, x, y));
		ASSERT_TRUE (move_pointer (x - 20, y));
		if (*c.held) {
			ASSERT_TRUE (xdo ({ "keydown", c.held }));
		}
		const bool moved = move_pointer (x, y);
		settle ();
		run_pending ();
		const bool ghost = v->ghost_note ();
		const bool clicked = moved && click_at (x, y);
		if (*c.held) {
			ASSERT_TRUE (xdo ({ "keyup", c.held }));
		}
		ASSERT_TRUE (clicked);
		EXPECT_EQ (ghost, c.adds) << "a ghost note while the modifier is held";
		if (c.adds) {
			ASSERT_TRUE (run_until ([&] { return s->undo ().undo_depth () == depth + 1; })) << "one step";
			EXPECT_EQ (notes_of (m), (std::vector<N> { N (2 * B, 2 * B, 62), N (14 * B, B, 60) }));
			s->undo ().undo ();
			ASSERT_TRUE (run_until ([&] { return v->events ().size () == before.size (); }));
		} else {
			run_pending ();
			EXPECT_EQ (s->undo ().undo_depth (), depth);
		}
		EXPECT_EQ (notes_of (m), before);
		v->clear_selection ();
		run_pending ();
	}
	Keyboard::set_insert_note_modifier (saved);
	Keyboard::set_snap_modifier (saved_snap);
	ed->set_snap_mode (Editing::SnapOff);
}

/* A press that puts in a note with the content tool shows the editor's
 * pencil until its release; letting go of the insert-note modifier takes
 * the content tool's ghost note away at once, with no motion after it,
 * where the draw tool's ghost stays. */
TEST_F (NoteDragTest, TheInsertNoteModifierHoldsThePencilAndTakesItsGhostWithIt)
{
	using Guikit::Keyboard;
	ASSERT_NO_FATAL_FAILURE (make_region ("Pencil", { { 2, 2, 62 } }));
	const uint32_t saved = Keyboard::insert_note_mod;
	Keyboard::set_insert_note_modifier (GDK_CONTROL_MASK);
	Gdk::Cursor* const pencil = ed->cursors ()->midi_pencil ();
	struct Case {
		char const* what;
		Editing::MouseMode mode;
		char const* held;
		bool pencil_while_pressed;
		bool ghost_after_release;
	} const cases[] = {
		{ "content tool with the modifier", Editing::MouseContent, "ctrl", true, false },
		{ "content tool without it", Editing::MouseContent, "", false, false },
		{ "draw tool", Editing::MouseDraw, "ctrl", true, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ed->set_mouse_mode (c.mode, true);
		run_pending ();
		const uint32_t depth = s->undo ().undo_depth ();
		int x, y;
		ASSERT_NO_FATAL_FAILURE (screen (14.5, 60, x, y));
		ASSERT_TRUE (move_pointer (x - 20, y));
		if (*c.held) {
			ASSERT_TRUE (xdo ({ "keydown", c.held }));
		}
		ASSERT_TRUE (move_pointer (x, y));
		settle ();
		run_pending ();
		EXPECT_EQ (v->ghost_note () != nullptr, *c.held != 0);
		ASSERT_TRUE (xdo ({ "mousedown", "1" }));
		bool shown;
		if (c.pencil_while_pressed) {
			shown = until ([&] { return ed->get_canvas_cursor () == pencil; });
		} else {
			settle ();
			run_pending ();
			shown = ed->get_canvas_cursor () == pencil;
		}
		ASSERT_TRUE (xdo ({ "mouseup", "1" }));
		EXPECT_EQ (shown, c.pencil_while_pressed) << "the pencil during the press";
		if (c.mode == Editing::MouseContent) {
			EXPECT_TRUE (until ([&] { return ed->get_canvas_cursor () != pencil; }))
				<< "gone with the release";
		}
		/* then over empty space, where the pointer rests: the ghost follows the key alone */
		int x2, y2;
		ASSERT_NO_FATAL_FAILURE (screen (17.5, 60, x2, y2));
		ASSERT_TRUE (move_pointer (x2, y2));
		settle ();
		run_pending ();
		if (*c.held) {
			ASSERT_TRUE (v->ghost_note ()) << "a ghost again after the note went in";
			ASSERT_TRUE (xdo ({ "keyup", c.held }));
			settle ();
			run_pending ();
		}
		EXPECT_EQ (v->ghost_note () != nullptr, c.ghost_after_release) << "the ghost after the key went up";
		while (s->undo ().undo_depth () > depth) {
			s->undo ().undo ();
		}
		ASSERT_TRUE (run_until ([&] { return v->events ().size () == 1; }));
		v->clear_selection ();
		run_pending ();
	}
	Keyboard::set_insert_note_modifier (saved);
}

/* With a note selected and the pointer over its region, the real keys
 * change its length at either end by the grid or a fine step, nudge it
 * by the grid or a bar, each one undo step, and step the selection to
 * the next or previous note, round at the ends, without one. */
TEST_F (NoteDragTest, KeysChangeLengthsNudgeAndStepTheSelection)
{
	ASSERT_NO_FATAL_FAILURE (make_region ("Keys", { { 2, 2, 62 }, { 6, 1, 64 }, { 10, 1, 60 } }));
	SORREL::MidiModel& m = src->model ();
	const std::vector<N> before = notes_of (m);
	ed->set_mouse_mode (Editing::MouseContent, true);
	ed->set_snap_mode (Editing::SnapNormal);
	run_pending ();
	auto selected = [&] {
		std::vector<int64_t> got;
		for (NoteBase* n : v->selected_notes ()) {
			got.push_back (n->note ()->time ().to_ticks () / B);
		}
		std::sort (got.begin (), got.end ());
		return got;
	};
	struct Case {
		char const* key;
		N first;                        // the note at 2 beats afterwards; the others stay
		std::vector<int64_t> selection; // starts in beats
	} const cases[] = {
		{ "period", N (2 * B, 3 * B, 62), { 2 } },    { "ctrl+period", N (2 * B, B, 62), { 2 } },
		{ "comma", N (B, 3 * B, 62), { 1 } },         { "alt+period", N (2 * B, 2 * B + 15, 62), { 2 } },
		{ "Right", N (3 * B, 2 * B, 62), { 3 } },     { "Left", N (B, 2 * B, 62), { 1 } },
		{ "alt+Right", N (6 * B, 2 * B, 62), { 6 } }, { "Tab", N (2 * B, 2 * B, 62), { 6 } },
		{ "ctrl+Tab", N (2 * B, 2 * B, 62), { 10 } }, { "shift+Tab", N (2 * B, 2 * B, 62), { 2, 6 } },
		{ "Escape", N (2 * B, 2 * B, 62), {} },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.key);
		const uint32_t depth = s->undo ().undo_depth ();
		int x, y;
		ASSERT_NO_FATAL_FAILURE (screen (3, 62, x, y));
		ASSERT_TRUE (click_at (x, y));
		ASSERT_TRUE (run_until ([&] { return selected () == std::vector<int64_t> { 2 }; }));
		ASSERT_EQ (s->undo ().undo_depth (), depth) << "a click on a note changes nothing";
		const size_t steps = ed->edit_history ().selection_op_history_length ();
		xdo_step (std::string ("key --clearmodifiers ") + c.key);
		std::vector<N> after = { c.first, N (6 * B, B, 64), N (10 * B, B, 60) };
		std::sort (after.begin (), after.end ());
		const bool edit = after != before;
		ASSERT_TRUE (run_until ([&] { return notes_of (m) == after && selected () == c.selection; }))
			<< "selected from " << (selected ().empty () ? -1 : selected ().front ());
		EXPECT_EQ (s->undo ().undo_depth (), depth + (edit ? 1 : 0));
		const bool stepping = std::string (c.key).find ("Tab") != std::string::npos;
		if (!edit) {
			/* (an edit starts the selection history again) */
			EXPECT_EQ (ed->edit_history ().selection_op_history_length (), steps + (stepping ? 1 : 0))
				<< "a step is one selection step";
		}
		if (edit) {
			s->undo ().undo ();
		}
		EXPECT_EQ (notes_of (m), before);
		v->clear_selection ();
		run_pending ();
	}
}

/* Alt held over a region with a selection: every note the pointer comes
 * over joins it, until Alt goes up. */
TEST_F (NoteDragTest, HoldingAltSelectsTheNotesThePointerComesOver)
{
	ASSERT_NO_FATAL_FAILURE (make_region ("Touch", { { 2, 2, 62 }, { 6, 1, 64 }, { 10, 1, 60 } }));
	ed->set_mouse_mode (Editing::MouseContent, true);
	run_pending ();
	int x, y;
	ASSERT_NO_FATAL_FAILURE (screen (3, 62, x, y));
	ASSERT_TRUE (click_at (x, y));
	ASSERT_TRUE (run_until ([&] { return v->selected_notes ().size () == 1; }));
	ASSERT_TRUE (xdo ({ "keydown", "alt" }));
	ASSERT_NO_FATAL_FAILURE (screen (10.5, 60, x, y));
	const bool moved = move_pointer (x, y);
	const bool touched = run_until ([&] { return v->selected_notes ().size () == 2; });
	ASSERT_TRUE (xdo ({ "keyup", "alt" }));
	ASSERT_TRUE (moved);
	EXPECT_TRUE (touched) << "the note passed over joins the selection";
	ASSERT_NO_FATAL_FAILURE (screen (6.5, 64, x, y));
	ASSERT_TRUE (move_pointer (x, y));
	settle ();
	run_pending ();
	EXPECT_EQ (v->selected_notes ().size (), 2u) << "not once Alt is up";

	/* nor once the editor drops the keys held, Alt still down */
	ASSERT_TRUE (xdo ({ "keydown", "alt" }));
	settle ();
	run_pending ();
	EditorCommands::DropDownKeys ();
	ASSERT_NO_FATAL_FAILURE (screen (10.5, 60, x, y));
	const bool back = move_pointer (x, y);
	settle ();
	run_pending ();
	ASSERT_NO_FATAL_FAILURE (screen (6.5, 64, x, y));
	const bool over = move_pointer (x, y);
	settle ();
	run_pending ();
	ASSERT_TRUE (xdo ({ "keyup", "alt" }));
	ASSERT_TRUE (back && over);
	EXPECT_EQ (v->selected_notes ().size (), 2u) << "not after the keys were dropped";
	v->clear_selection ();
	run_pending ();
}

/* Over a note the pointer shows what a press there takes: the edges a
 * press resizes show the trim cursors, the rest the note grabber; away
 * from notes, or outside the editing modes, none of them. */
TEST_F (NoteDragTest, ThePointerOverANoteShowsWhatAPressTakes)
{
	ASSERT_NO_FATAL_FAILURE (make_region ("Cursors", { { 2, 2, 62 } }));
	MouseCursors const& mc = *ed->cursors ();
	struct Case {
		Editing::MouseMode mode;
		double beats;
		Gdk::Cursor* shown; // null: none of the note cursors
	} const cases[] = {
		{ Editing::MouseContent, 2.1, mc.left_side_trim () },
		{ Editing::MouseContent, 2.3, mc.left_side_trim () },
		{ Editing::MouseContent, 3.0, mc.grabber_note () },
		/* a press there still takes the end, but the trim cursor is for the outer fifth */
		{ Editing::MouseContent, 3.5, mc.grabber_note () },
		{ Editing::MouseContent, 3.9, mc.right_side_trim () },
		{ Editing::MouseContent, 8.0, nullptr },
		{ Editing::MouseDraw, 3.0, mc.grabber_note () },
		{ Editing::MouseObject, 3.0, nullptr },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (std::to_string ((int) c.mode) + " at " + std::to_string (c.beats));
		ed->set_mouse_mode (c.mode, true);
		run_pending ();
		int x, y;
		ASSERT_NO_FATAL_FAILURE (screen (c.beats, 62, x, y));
		ASSERT_TRUE (move_pointer (x - 3, y));
		ASSERT_TRUE (move_pointer (x, y));
		settle ();
		run_pending ();
		Gdk::Cursor* const now = ed->get_canvas_cursor ();
		if (c.shown) {
			EXPECT_TRUE (until ([&] { return ed->get_canvas_cursor () == c.shown; }));
		} else {
			EXPECT_TRUE (now != mc.left_side_trim () && now != mc.right_side_trim () &&
				     now != mc.grabber_note ());
		}
	}
}

/* While an end is dragged the read-out gives the length the release
 * would make, never less than a tick, and the wheel leaves the
 * velocities alone; the release takes the read-out away. */
TEST_F (NoteDragTest, AResizeShowsTheLengthItWouldGive)
{
	ASSERT_NO_FATAL_FAILURE (make_region ("Lengths", { { 2, 2, 62 } }));
	SORREL::MidiModel& m = src->model ();
	ed->set_mouse_mode (Editing::MouseContent, true);
	ed->set_snap_mode (Editing::SnapNormal);
	run_pending ();
	SorrelCanvas::Text const* readout =
		dynamic_cast<SorrelCanvas::Text const*> (ed->verbose_cursor ()->canvas_item ());
	ASSERT_TRUE (readout);
	auto velocity = [&] {
		SORREL::MidiModel::ReadLock lm (m.read_lock ());
		return m.notes ().empty () ? -1 : (int) (*m.notes ().begin ())->velocity ();
	};
	int x, y;
	ASSERT_NO_FATAL_FAILURE (screen (3.9, 62, x, y));
	ASSERT_TRUE (move_pointer (x, y) && xdo ({ "mousedown", "1" }));
	settle (2);
	const struct {
		double beats;
		char const* text;
	} steps[] = { { 6.2, "4 beats" }, { 0.2, "0.000521 beats" }, { 2.9, "1 beats" } };
	for (auto const& st : steps) {
		SCOPED_TRACE (st.text);
		int tx, ty;
		ASSERT_NO_FATAL_FAILURE (screen (st.beats, 62, tx, ty));
		ASSERT_TRUE (xdo ({ "mousemove", "--sync", std::to_string (tx), std::to_string (ty) }));
		EXPECT_TRUE (until ([&] { return ed->verbose_cursor ()->visible () && readout->text () == st.text; }))
			<< readout->text ();
	}
	const uint32_t depth = s->undo ().undo_depth ();
	xdo_step ("click 4");
	EXPECT_EQ (velocity (), 100) << "no velocity step under a drag";
	EXPECT_EQ (s->undo ().undo_depth (), depth);
	ASSERT_TRUE (xdo ({ "mouseup", "1" }));
	ASSERT_TRUE (run_until ([&] { return notes_of (m) == std::vector<N> { N (2 * B, B, 62) }; }));
	EXPECT_EQ (s->undo ().undo_depth (), depth + 1);
	EXPECT_FALSE (ed->verbose_cursor ()->visible ());
	s->undo ().undo ();
	v->clear_selection ();
	run_pending ();
}

/* Ends of several selected notes move by the same distance; with the
 * note-size modifier they all go where the pressed note's end goes. */
TEST_F (NoteDragTest, TheNoteSizeModifierSendsEveryEndToThePressedOnes)
{
	ASSERT_NO_FATAL_FAILURE (make_region ("Ends", { { 2, 2, 62 }, { 6, 1, 64 } }));
	SORREL::MidiModel& m = src->model ();
	ed->set_mouse_mode (Editing::MouseContent, true);
	ed->set_snap_mode (Editing::SnapNormal);
	run_pending ();
	const std::vector<N> before = notes_of (m);
	const struct {
		char const* held;
		std::vector<N> after;
	} cases[] = {
		{ "", { N (2 * B, 6 * B, 62), N (6 * B, 5 * B, 64) } },
		{ "shift", { N (2 * B, 6 * B, 62), N (6 * B, 2 * B, 64) } },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.held);
		for (auto const& e : v->events ()) {
			v->add_to_selection (e.second);
		}
		run_pending ();
		ASSERT_EQ (v->selected_notes ().size (), 2u);
		const uint32_t depth = s->undo ().undo_depth ();
		ASSERT_NO_FATAL_FAILURE (drag (3.9, 62, 8.2, 62, c.held));
		ASSERT_TRUE (run_until ([&] { return s->undo ().undo_depth () == depth + 1; }));
		EXPECT_EQ (notes_of (m), c.after);
		s->undo ().undo ();
		ASSERT_TRUE (run_until ([&] { return notes_of (m) == before && v->events ().size () == 2u; }));
		v->clear_selection ();
		run_pending ();
	}
}

/* With no grid a move or a resize goes as far as the pointer does, not
 * to whole beats. */
TEST_F (NoteDragTest, WithNoGridNotesFollowThePointer)
{
	ASSERT_NO_FATAL_FAILURE (make_region ("Free", { { 2, 2, 62 } }));
	SORREL::MidiModel& m = src->model ();
	ed->set_mouse_mode (Editing::MouseContent, true);
	ed->set_grid_to (Editing::GridTypeNone);
	run_pending ();
	const struct {
		char const* what;
		double from, to;
		double start, end; // beats, within a tenth
	} cases[] = {
		{ "a move", 3.0, 5.3, 4.3, 6.3 },
		{ "an end", 3.9, 6.6, 2.0, 6.7 },
		{ "a start", 2.1, 1.4, 1.3, 4.0 },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		const uint32_t depth = s->undo ().undo_depth ();
		ASSERT_NO_FATAL_FAILURE (drag (c.from, 62, c.to, 62));
		ASSERT_TRUE (run_until ([&] { return s->undo ().undo_depth () == depth + 1; }));
		const std::vector<N> got = notes_of (m);
		ASSERT_EQ (got.size (), 1u);
		const double start = std::get<0> (got[0]) / (double) B;
		const double end = (std::get<0> (got[0]) + std::get<1> (got[0])) / (double) B;
		EXPECT_NEAR (start, c.start, 0.1);
		EXPECT_NEAR (end, c.end, 0.1);
		s->undo ().undo ();
		ASSERT_TRUE (run_until ([&] { return notes_of (m) == std::vector<N> { N (2 * B, 2 * B, 62) }; }));
		v->clear_selection ();
		run_pending ();
	}
	ed->set_grid_to (Editing::GridTypeBeat);
}

/* Rows are read from the top of the contents down; below the lowest
 * row shown the numbers go on down to 0, above the highest they stop. */
TEST_F (NoteDragTest, RowsBelowTheLowestShownGoOnDown)
{
	ASSERT_NO_FATAL_FAILURE (make_region ("Rows", { { 2, 2, 62 } }));
	const double h = v->note_height ();
	const struct {
		double y;
		int note;
	} cases[] = {
		{ v->note_to_y (75) + h / 2, 75 },   { v->note_to_y (52) + h / 2, 52 },
		{ v->note_to_y (60) + h / 2, 60 },   { -3 * h, 75 },
		{ v->note_to_y (52) + 1.5 * h, 51 }, { v->note_to_y (52) + 60 * h, 0 },
	};
	for (auto const& c : cases) {
		EXPECT_EQ ((int) v->y_to_note (c.y), c.note) << "at y " << c.y;
	}
}

/* With the pointer inside a region its frame handles go below the notes,
 * so a note at the region's start takes the press; outside they are on
 * top again. */
TEST_F (NoteDragTest, TheFrameHandlesGoBelowTheNotesWhileThePointerIsInside)
{
	ASSERT_NO_FATAL_FAILURE (make_region ("Handles", { { 0, 2, 62 } }));
	ed->set_mouse_mode (Editing::MouseContent, true);
	run_pending ();
	SorrelCanvas::Item* const start = v->get_start_handle ();
	SorrelCanvas::Item* const end = v->get_end_handle ();
	ASSERT_TRUE (start && end && start->parent () && start->parent () == end->parent ());
	/* the two handles' places among their group's items, the lower first */
	auto places = [&] {
		std::list<SorrelCanvas::Item*> const& items = start->parent ()->items ();
		long const a = std::distance (items.begin (), std::find (items.begin (), items.end (), start));
		long const b = std::distance (items.begin (), std::find (items.begin (), items.end (), end));
		return std::make_pair (std::min (a, b), std::max (a, b));
	};
	long const n = (long) start->parent ()->items ().size ();
	ASSERT_GT (n, 2) << "the notes share the handles' group";
	int x, y;
	ASSERT_NO_FATAL_FAILURE (screen (1.0, 62, x, y));
	for (int round = 0; round < 2; ++round) {
		SCOPED_TRACE (round);
		ASSERT_TRUE (move_pointer (x, y));
		EXPECT_TRUE (until ([&] { return places () == std::make_pair (0L, 1L); })) << "at the bottom inside";
		ASSERT_TRUE (move_pointer (x, y + 400));
		EXPECT_TRUE (until ([&] { return places () == std::make_pair (n - 2, n - 1); })) << "on top outside";
	}
}

/* Leaving the note modes with the pointer still inside gives the keys
 * and the frame handles back to the region. */
TEST_F (NoteDragTest, LeavingTheNoteModesGivesTheRegionItsKeysAndHandles)
{
	ASSERT_NO_FATAL_FAILURE (make_region ("Modes", { { 0, 2, 62 } }));
	ed->set_mouse_mode (Editing::MouseContent, true);
	run_pending ();
	SorrelCanvas::Item* const start = v->get_start_handle ();
	ASSERT_TRUE (start && start->parent ());
	auto at_top = [&] {
		return start->parent ()->items ().back () == v->get_end_handle () ||
		       start->parent ()->items ().back () == start;
	};
	int x, y;
	ASSERT_NO_FATAL_FAILURE (screen (1.0, 62, x, y));
	ASSERT_TRUE (click_at (x, y));
	ASSERT_TRUE (run_until ([&] { return v->selected_notes ().size () == 1u; }));
	ASSERT_TRUE (move_pointer (x + 2, y));
	ASSERT_TRUE (until ([&] { return Guikit::Keyboard::some_magic_widget_has_focus () && !at_top (); }));
	ed->set_mouse_mode (Editing::MouseObject, true);
	run_pending ();
	EXPECT_FALSE (Guikit::Keyboard::some_magic_widget_has_focus ());
	EXPECT_TRUE (at_top ());
	v->clear_selection ();
	run_pending ();
}

TEST_F (NoteDragTest, ABandOverEmptySpaceSelectsTheNotesInside)
{
	ASSERT_NO_FATAL_FAILURE (make_region ("Band", { { 2, 1, 60 }, { 4, 1, 62 }, { 6, 1, 64 }, { 10, 1, 60 } }));
	ed->set_mouse_mode (Editing::MouseContent, true);
	run_pending ();
	const uint32_t depth = s->undo ().undo_depth ();
	const size_t steps = ed->edit_history ().selection_op_history_length ();
	/* from before the first note, below its row, to after the third, above its row */
	ASSERT_NO_FATAL_FAILURE (drag (1.5, 59, 7.5, 65));
	std::set<int> picked;
	for (NoteBase* n : v->selected_notes ()) {
		picked.insert ((int) n->note ()->time ().to_ticks () / B);
	}
	EXPECT_EQ (picked, (std::set<int> { 2, 4, 6 }));
	EXPECT_EQ (s->undo ().undo_depth (), depth) << "selecting changes no note";
	EXPECT_EQ (ed->edit_history ().selection_op_history_length (), steps + 1) << "one selection step";

	/* a band with the tertiary modifier adds the fourth */
	ASSERT_NO_FATAL_FAILURE (drag (9.5, 59, 11.5, 61, "shift"));
	EXPECT_EQ (v->selected_notes ().size (), 4u);
	EXPECT_EQ (ed->edit_history ().selection_op_history_length (), steps + 2) << "a step of its own";
}

TEST_F (NoteDragTest, CutCopyAndPasteThroughTheEditorActions)
{
	/* notes at beats 1, 2 and 2.5 would need ticks: the grid is a beat, so whole beats */
	ASSERT_NO_FATAL_FAILURE (make_region ("Clip", { { 1, 1, 60 }, { 2, 1, 62 }, { 12, 2, 64 } }));
	SORREL::MidiModel& m = src->model ();
	ed->set_mouse_mode (Editing::MouseContent, true);
	run_pending ();
	/* the first two, with a band */
	ASSERT_NO_FATAL_FAILURE (drag (0.5, 59, 3.5, 63));
	ASSERT_EQ (v->selected_notes ().size (), 2u);
	const uint32_t depth = s->undo ().undo_depth ();

	act ("editor-copy");
	run_pending ();
	EXPECT_EQ (s->undo ().undo_depth (), depth) << "a copy changes no note";
	ASSERT_EQ (ed->get_cut_buffer ().midi_notes.size (), 1u);

	/* two pastes at beat 5 follow on by the two beats the notes span */
	s->transport ().request_locate (5 * 24000);
	ASSERT_TRUE (run_until ([&] { return ed->playhead_cursor_sample () == 5 * 24000; }));
	act ("editor-paste");
	ASSERT_TRUE (run_until ([&] { return s->undo ().undo_depth () == depth + 1; }));
	const std::vector<N> once = { N (B, B, 60), N (2 * B, B, 62), N (5 * B, B, 60), N (6 * B, B, 62),
				      N (12 * B, 2 * B, 64) };
	EXPECT_EQ (notes_of (m), once);
	EXPECT_EQ (v->selected_notes ().size (), 2u) << "the pasted notes, selected";
	act ("editor-paste");
	ASSERT_TRUE (run_until ([&] { return s->undo ().undo_depth () == depth + 2; }));
	std::vector<N> twice = once;
	twice.emplace_back (7 * B, B, 60);
	twice.emplace_back (8 * B, B, 62);
	std::sort (twice.begin (), twice.end ());
	EXPECT_EQ (notes_of (m), twice);

	/* a cut takes the selected (last pasted) notes out, one step */
	act ("editor-cut");
	ASSERT_TRUE (run_until ([&] { return s->undo ().undo_depth () == depth + 3; }));
	EXPECT_EQ (notes_of (m), once);
	ASSERT_EQ (ed->get_cut_buffer ().midi_notes.size (), 1u);

	/* pasted near the region's end the region grows to the last note's end */
	s->transport ().request_locate (19 * 24000);
	ASSERT_TRUE (run_until ([&] { return ed->playhead_cursor_sample () == 19 * 24000; }));
	act ("editor-paste");
	ASSERT_TRUE (run_until ([&] { return s->undo ().undo_depth () == depth + 4; }));
	std::vector<N> grown = once;
	grown.emplace_back (19 * B, B, 60);
	grown.emplace_back (20 * B, B, 62);
	std::sort (grown.begin (), grown.end ());
	EXPECT_EQ (notes_of (m), grown);
	EXPECT_EQ (region->length (), 21 * 24000);

	s->undo ().undo ();
	EXPECT_EQ (notes_of (m), once);
	EXPECT_EQ (region->length (), 480000) << "the length comes back with the notes";
	s->undo ().undo ();
	EXPECT_EQ (notes_of (m), twice);
	s->undo ().undo ();
	s->undo ().undo ();
	EXPECT_EQ (notes_of (m), (std::vector<N> { N (B, B, 60), N (2 * B, B, 62), N (12 * B, 2 * B, 64) }));

	/* a paste right at the region's end still goes into the region */
	ASSERT_EQ (region->position () + region->length (), 20 * 24000);
	s->transport ().request_locate (20 * 24000);
	ASSERT_TRUE (run_until ([&] { return ed->playhead_cursor_sample () == 20 * 24000; }));
	const uint32_t before_end = s->undo ().undo_depth ();
	act ("editor-paste");
	ASSERT_TRUE (run_until ([&] { return s->undo ().undo_depth () == before_end + 1; }));
	EXPECT_EQ (notes_of (m), (std::vector<N> { N (B, B, 60), N (2 * B, B, 62), N (12 * B, 2 * B, 64),
						   N (20 * B, B, 60), N (21 * B, B, 62) }));
	EXPECT_EQ (region->length (), 22 * 24000);
}

/* Notes copied from two regions in one go paste back region by region:
 * the first region's notes into the first lane, the second's into the
 * second, one step. A paste of less than one whole time adds no note, yet
 * is a step of its own. */
TEST_F (NoteDragTest, NotesOfTwoRegionsPasteIntoTwoRegions)
{
	ASSERT_NO_FATAL_FAILURE (make_region ("UpperLane", { { 1, 1, 60 } }));
	boost::shared_ptr<SORREL::MidiTrack> upper = track;
	boost::shared_ptr<SORREL::MidiRegion> upper_region = region;
	MidiRegionView* upper_view = v;
	ASSERT_NO_FATAL_FAILURE (make_region ("LowerLane", { { 2, 1, 64 } }));
	ed->set_mouse_mode (Editing::MouseContent, true);
	run_pending ();
	upper_view->select_all_notes ();
	v->select_matching_notes (64, 0xffff, true, false);
	act ("editor-copy");
	run_pending ();
	ASSERT_EQ (ed->get_cut_buffer ().midi_notes.size (), 2u);
	/* both lanes take part */
	ed->get_selection ().set (&upper_view->get_time_axis_view ());
	ed->get_selection ().add (&v->get_time_axis_view ());

	s->transport ().request_locate (10 * 24000);
	ASSERT_TRUE (run_until ([&] { return ed->playhead_cursor_sample () == 10 * 24000; }));
	const uint32_t depth = s->undo ().undo_depth ();
	act ("editor-paste");
	ASSERT_TRUE (run_until ([&] { return s->undo ().undo_depth () == depth + 1; }));
	EXPECT_EQ (notes_of (upper_region->midi_source ()->model ()),
		   (std::vector<N> { N (B, B, 60), N (10 * B, B, 60) }));
	EXPECT_EQ (notes_of (src->model ()), (std::vector<N> { N (2 * B, B, 64), N (10 * B, B, 64) }));

	paste_internal (*ed, 12 * 24000, 0.5f, 0);
	EXPECT_EQ (s->undo ().undo_depth (), depth + 2) << "an empty step";
	EXPECT_EQ (s->undo ().next_undo (), "paste");
	EXPECT_EQ (notes_of (src->model ()), (std::vector<N> { N (2 * B, B, 64), N (10 * B, B, 64) }));

	s->undo ().undo ();
	s->undo ().undo ();
	EXPECT_EQ (notes_of (upper_region->midi_source ()->model ()), (std::vector<N> { N (B, B, 60) }));
	EXPECT_EQ (notes_of (src->model ()), (std::vector<N> { N (2 * B, B, 64) }));
	ed->get_selection ().clear ();
	s->routes ().remove_route (upper);
	run_pending ();
}

/* The copy, cut and paste keys at 90 per minute, in a region that starts
 * a beat into its source: a paste lands at the playhead's beat in the
 * source, later pastes there follow on by the notes' span rounded up to
 * whole grid steps, a paste past the end lengthens the region, and each
 * paste and cut is one step that undo takes back and redo makes again. */
TEST_F (NoteDragTest, TheClipboardKeysPasteNotesAtTheEditPointsBeat)
{
	const SORREL::samplecnt_t beat = 32000;
	ASSERT_TRUE (s->tempo_map ().add_tempo (0, 90, 4));
	run_pending ();
	/* source beats 2, 3 and 3.5 (span 2.25), and 12; the region shows the
	 * source from beat 1 at the session's beat 4, for 20 beats */
	ASSERT_NO_FATAL_FAILURE (make_region ("Keys",
					      { { 2, 0.5, 60 }, { 3, 0.5, 62 }, { 3.5, 0.75, 64 }, { 12, 1, 60 } },
					      beat, 4 * beat, 20 * beat));
	SORREL::MidiModel& m = src->model ();
	ed->set_mouse_mode (Editing::MouseContent, true);
	run_pending ();
	ASSERT_NO_FATAL_FAILURE (drag (1.5, 59, 4.5, 65));
	ASSERT_EQ (v->selected_notes ().size (), 3u);
	int x, y;
	ASSERT_NO_FATAL_FAILURE (screen (8, 70, x, y));
	ASSERT_TRUE (move_pointer (x, y));
	run_pending ();

	const int64_t h = B / 2, q = B / 4;
	auto three_at = [&] (int64_t at) {
		return std::vector<N> { N (at, h, 60), N (at + B, h, 62), N (at + B + h, 3 * q, 64) };
	};
	auto with = [&] (std::vector<N> base, std::vector<N> const& more) {
		base.insert (base.end (), more.begin (), more.end ());
		std::sort (base.begin (), base.end ());
		return base;
	};
	const std::vector<N> before = with (three_at (2 * B), { N (12 * B, B, 60) });
	const uint32_t depth = s->undo ().undo_depth ();
	xdo_step ("key ctrl+c");
	ASSERT_TRUE (run_until ([&] { return ed->get_cut_buffer ().midi_notes.size () == 1; }));
	EXPECT_EQ (s->undo ().undo_depth (), depth) << "a copy is no step";
	EXPECT_EQ (notes_of (m), before);

	struct Step {
		const char* what;
		Editing::GridType grid;
		SORREL::samplepos_t playhead; // session samples
		const char* key;
		std::vector<N> after;
		SORREL::samplecnt_t length;
	};
	/* the session's beat 10 is the source's beat 7 */
	const std::vector<Step> steps = {
		{ "a paste at the playhead", Editing::GridTypeBeat, 10 * beat, "ctrl+v",
		  with (before, three_at (7 * B)), 20 * beat },
		{ "again there: the span of 2.25 beats taken as 3", Editing::GridTypeBeat, 10 * beat, "ctrl+v",
		  with (before, with (three_at (7 * B), three_at (10 * B))), 20 * beat },
		{ "the cut takes the selected, last pasted notes", Editing::GridTypeBeat, 10 * beat, "ctrl+x",
		  with (before, three_at (7 * B)), 20 * beat },
		{ "at the session's beat 6 with half beats", Editing::GridTypeBeatDiv2, 6 * beat, "ctrl+v",
		  with (before, with (three_at (7 * B), three_at (3 * B))), 20 * beat },
		{ "again there: 2.25 taken as 2.5", Editing::GridTypeBeatDiv2, 6 * beat, "ctrl+v",
		  with (before, with (three_at (7 * B), with (three_at (3 * B), three_at (5 * B + h)))), 20 * beat },
		/* the last note ends on the source's beat 21.25, the session's 24.25 */
		{ "near the end the region grows to the last note's end", Editing::GridTypeBeatDiv2, 22 * beat,
		  "ctrl+v",
		  with (before, with (three_at (7 * B),
				      with (three_at (3 * B), with (three_at (5 * B + h), three_at (19 * B))))),
		  24 * beat + beat / 4 - 4 * beat },
	};
	std::vector<std::pair<std::vector<N>, SORREL::samplecnt_t>> states = { { before, 20 * beat } };
	for (Step const& st : steps) {
		SCOPED_TRACE (st.what);
		ed->set_grid_to (st.grid);
		s->transport ().request_locate (st.playhead);
		ASSERT_TRUE (run_until ([&] { return ed->playhead_cursor_sample () == st.playhead; }));
		run_pending ();
		const uint32_t d = s->undo ().undo_depth ();
		xdo_step (std::string ("key ") + st.key);
		ASSERT_TRUE (run_until ([&] { return s->undo ().undo_depth () == d + 1; })) << "one step";
		EXPECT_EQ (notes_of (m), st.after);
		EXPECT_EQ (region->length (), st.length);
		if (std::string (st.key) == "ctrl+v") {
			EXPECT_EQ (v->selected_notes ().size (), 3u) << "only the pasted notes are selected";
		}
		states.emplace_back (notes_of (m), region->length ());
	}
	EXPECT_EQ (ed->get_cut_buffer ().midi_notes.size (), 1u);
	for (size_t n = steps.size (); n > 0; --n) {
		SCOPED_TRACE (steps[n - 1].what);
		s->undo ().undo ();
		EXPECT_EQ (notes_of (m), states[n - 1].first) << "undo";
		EXPECT_EQ (region->length (), states[n - 1].second);
	}
	for (size_t n = 0; n < steps.size (); ++n) {
		SCOPED_TRACE (steps[n].what);
		s->undo ().redo ();
		EXPECT_EQ (notes_of (m), states[n + 1].first) << "redo";
		EXPECT_EQ (region->length (), states[n + 1].second);
	}
	ed->set_grid_to (Editing::GridTypeBeat);
	ASSERT_TRUE (s->tempo_map ().add_tempo (0, 120, 4));
	run_pending ();
}

/* The channel and velocity dialogs give the value chosen in them to every
 * selected note as one step; Cancel changes nothing. */
TEST_F (NoteDragTest, ChannelAndVelocityDialogsSetTheSelectedNotes)
{
	ASSERT_NO_FATAL_FAILURE (make_region ("Dialogs", { { 2, 1, 60 }, { 4, 1, 62 }, { 6, 1, 64 } }));
	SORREL::MidiModel& m = src->model ();
	ed->set_mouse_mode (Editing::MouseContent, true);
	run_pending ();
	ASSERT_NO_FATAL_FAILURE (drag (1.5, 59, 5.5, 63));
	ASSERT_EQ (v->selected_notes ().size (), 2u);
	auto values = [&] {
		std::vector<std::tuple<int, int, int>> got; // note, channel, velocity
		SORREL::MidiModel::ReadLock lm (m.read_lock ());
		for (auto const& n : m.notes ()) {
			got.emplace_back (n->note (), n->channel (), n->velocity ());
		}
		std::sort (got.begin (), got.end ());
		return got;
	};
	typedef std::vector<std::tuple<int, int, int>> V;
	const uint32_t depth = s->undo ().undo_depth ();

	/* channel 10 by a click on its button, then OK */
	answer_next<MidiChannelDialog> ([] (MidiChannelDialog& d) {
		EXPECT_TRUE (d.button (0).get_active ()) << "the first note's channel shown";
		EXPECT_TRUE (click (d.button (9)));
		EXPECT_FALSE (d.button (0).get_active ()) << "one button down";
		d.response (Gtk::RESPONSE_OK);
	});
	v->channel_edit ();
	EXPECT_EQ (values (), (V { { 60, 9, 100 }, { 62, 9, 100 }, { 64, 0, 100 } }));
	EXPECT_EQ (s->undo ().undo_depth (), depth + 1);

	/* a velocity typed past the top is kept at 127; Return accepts */
	answer_next<MidiVelocityDialog> ([] (MidiVelocityDialog& d) {
		EXPECT_EQ (d.velocity (), 100);
		d.spinner ().set_text ("300");
		d.spinner ().activate ();
	});
	v->velocity_edit ();
	EXPECT_EQ (values (), (V { { 60, 9, 127 }, { 62, 9, 127 }, { 64, 0, 100 } }));
	EXPECT_EQ (s->undo ().undo_depth (), depth + 2);

	answer_next<MidiVelocityDialog> ([] (MidiVelocityDialog& d) {
		d.spinner ().set_value (5);
		d.response (Gtk::RESPONSE_CANCEL);
	});
	v->velocity_edit ();
	EXPECT_EQ (s->undo ().undo_depth (), depth + 2) << "cancelled";

	s->undo ().undo ();
	s->undo ().undo ();
	EXPECT_EQ (values (), (V { { 60, 0, 100 }, { 62, 0, 100 }, { 64, 0, 100 } }));
}

/* A step-entry sequence: each note goes in at the cursor, which then moves
 * on by its width; a sustain lengthens the note just entered; each is one
 * step, and the region grows to hold a note past its end. */
TEST_F (NoteDragTest, StepEntryPutsNotesAtTheCursor)
{
	ASSERT_NO_FATAL_FAILURE (make_region ("Steps", {}));
	SORREL::MidiModel& m = src->model ();
	ed->set_mouse_mode (Editing::MouseContent, true);
	run_pending ();
	const uint32_t depth = s->undo ().undo_depth ();
	Horolog::Beats at (4, 0);
	const Horolog::Beats width (0, 960);
	v->set_step_edit_cursor_width (width);
	v->show_step_edit_cursor (at);
	run_pending ();
	ASSERT_TRUE (v->step_edit_cursor ());
	EXPECT_TRUE (v->step_edit_cursor ()->visible ());
	EXPECT_NEAR (v->step_edit_cursor ()->get ().x0, 200.0, 1.0) << "four beats in";
	EXPECT_NEAR (v->step_edit_cursor ()->get ().width (), 25.0, 1.0) << "half a beat wide";

	for (uint8_t note : { 60, 64, 67 }) {
		v->step_add_note (0, note, 90, at, width);
		at += width;
		v->move_step_edit_cursor (at);
	}
	v->step_sustain (Horolog::Beats (1, 0));
	run_pending ();
	EXPECT_NEAR (v->step_edit_cursor ()->get ().x0, 275.0, 1.0) << "after the third note";
	EXPECT_EQ (notes_of (m),
		   (std::vector<N> { N (4 * B, B / 2, 60), N (4 * B + B / 2, B / 2, 64), N (5 * B, B + B / 2, 67) }));
	EXPECT_EQ (s->undo ().undo_depth (), depth + 4);
	ASSERT_EQ (v->selected_notes ().size (), 1u) << "the last note entered";
	EXPECT_EQ ((*v->selected_notes ().begin ())->note ()->note (), 67);

	/* the cursor follows the lane's height and keeps its beats at another zoom */
	MidiTimeAxisView* lane = dynamic_cast<MidiTimeAxisView*> (&v->get_time_axis_view ());
	ASSERT_TRUE (lane);
	auto bottom = [&] { return lane->view ()->child_height () - TimeAxisViewItem::NAME_HIGHLIGHT_SIZE - 2; };
	EXPECT_NEAR (v->step_edit_cursor ()->get ().y1, bottom (), 0.5);
	lane->set_height (200);
	run_pending ();
	EXPECT_NEAR (v->step_edit_cursor ()->get ().y1, bottom (), 0.5) << "after the lane got lower";
	ed->reposition_and_zoom (0, 240);
	ASSERT_TRUE (run_until ([&] { return ed->visual_changes ().pending ().pending == 0; }));
	EXPECT_NEAR (v->step_edit_cursor ()->get ().x0, 550.0, 1.0) << "still after the third note";
	EXPECT_NEAR (v->step_edit_cursor ()->get ().width (), 50.0, 1.0) << "still half a beat wide";
	ed->reposition_and_zoom (0, 480);
	ASSERT_TRUE (run_until ([&] { return ed->visual_changes ().pending ().pending == 0; }));
	lane->set_height (300);
	run_pending ();

	/* a note ending on the region's end leaves it; one past it makes the region longer */
	v->step_add_note (0, 71, 90, Horolog::Beats (19, 0), Horolog::Beats (1, 0));
	EXPECT_EQ (region->length (), 20 * 24000);
	v->step_add_note (0, 72, 90, Horolog::Beats (20, 0), Horolog::Beats (2, 0));
	EXPECT_EQ (region->length (), 22 * 24000);
	v->hide_step_edit_cursor ();
	EXPECT_FALSE (v->step_edit_cursor ()->visible ());

	s->undo ().undo ();
	EXPECT_EQ (region->length (), 22 * 24000) << "the room made for the note stays";
	s->undo ().undo ();
	s->undo ().undo ();
	EXPECT_EQ (notes_of (m),
		   (std::vector<N> { N (4 * B, B / 2, 60), N (4 * B + B / 2, B / 2, 64), N (5 * B, B / 2, 67) }))
		<< "the sustain undone";
}

/* A press on a note starts the editor's drags: in its middle a move (a
 * copy with the copy modifier), at its ends a resize. While it runs the
 * read-out shows the pitch or the length the release gives; the release
 * is one step named after what it did. */
TEST_F (NoteDragTest, APressOnANoteStartsTheEditorsNoteDrags)
{
	ASSERT_NO_FATAL_FAILURE (make_region ("Kinds", { { 2, 2, 62 } }));
	SORREL::MidiModel& m = src->model ();
	ed->set_mouse_mode (Editing::MouseContent, true);
	ed->set_snap_mode (Editing::SnapNormal);
	run_pending ();
	SorrelCanvas::Text const* readout =
		dynamic_cast<SorrelCanvas::Text const*> (ed->verbose_cursor ()->canvas_item ());
	ASSERT_TRUE (readout);
	const std::vector<N> before = notes_of (m);
	struct Case {
		char const* what;
		double b0, b1;
		uint8_t to;
		char const* held;
		bool resize;
		char const* text; // null: the name of the note at its new pitch
		char const* step;
		std::vector<N> after;
	} const cases[] = {
		{ "move", 3.0, 5.0, 64, "", false, nullptr, "move notes", { N (4 * B, 2 * B, 64) } },
		{ "copy",
		  3.0,
		  7.0,
		  63,
		  "alt",
		  false,
		  nullptr,
		  "copy notes",
		  { N (2 * B, 2 * B, 62), N (6 * B, 2 * B, 63) } },
		{ "end", 3.9, 5.2, 62, "", true, "3 beats", "resize notes", { N (2 * B, 3 * B, 62) } },
		{ "start", 2.1, 1.2, 62, "", true, "3 beats", "resize notes", { N (B, 3 * B, 62) } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		const uint32_t depth = s->undo ().undo_depth ();
		const NoteBase::NotePtr n = first_note ();
		ASSERT_NO_FATAL_FAILURE (press_and_move (c.b0, 62, c.b1, c.to, c.held));
		Drag* d = the_drag ();
		if (c.resize) {
			EXPECT_TRUE (dynamic_cast<NoteResizeDrag*> (d));
		} else {
			EXPECT_TRUE (dynamic_cast<NoteDrag*> (d));
		}
		const std::string text = c.text ? c.text : v->get_note_name (n, c.to);
		EXPECT_TRUE (until ([&] { return ed->verbose_cursor ()->visible () && readout->text () == text; }))
			<< readout->text ();
		ASSERT_NO_FATAL_FAILURE (release (c.held));
		ASSERT_TRUE (run_until ([&] { return s->undo ().undo_depth () == depth + 1; })) << "one step";
		EXPECT_EQ (s->undo ().next_undo (), c.step);
		EXPECT_EQ (notes_of (m), c.after);
		EXPECT_FALSE (ed->drags ()->active ());
		s->undo ().undo ();
		ASSERT_TRUE (run_until ([&] { return notes_of (m) == before && v->events ().size () == 1u; }));
		v->clear_selection ();
		run_pending ();
	}
}

/* Escape during a note drag puts back what it showed: the moved notes,
 * the copies and the resize outlines go, and neither the notes nor the
 * history change, also at the release that follows. */
TEST_F (NoteDragTest, AnAbortedNoteDragLeavesNotesAndHistory)
{
	ASSERT_NO_FATAL_FAILURE (make_region ("Abort", { { 2, 2, 62 } }));
	SORREL::MidiModel& m = src->model ();
	ed->set_mouse_mode (Editing::MouseContent, true);
	ed->set_snap_mode (Editing::SnapNormal);
	run_pending ();
	const std::vector<N> before = notes_of (m);
	const PixelBox where = box (1.5, 7.5, 60, 66);
	const struct {
		char const* what;
		double b0, b1;
		uint8_t to;
		char const* held;
	} cases[] = {
		{ "move", 3.0, 6.0, 64, "" },
		{ "copy", 3.0, 6.0, 64, "alt" },
		{ "end", 3.9, 6.2, 62, "" },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		/* selected already, so that the press changes no colour */
		v->add_to_selection (v->events ().begin ()->second);
		pointer_to_corner ();
		const Glib::RefPtr<Gdk::Pixbuf> shown = grab_pixels (canvas_widget ());
		const uint32_t depth = s->undo ().undo_depth ();
		ASSERT_NO_FATAL_FAILURE (press_and_move (c.b0, 62, c.b1, c.to, c.held));
		ASSERT_TRUE (the_drag ());
		EXPECT_GT (differing_pixels (shown, grab_pixels (canvas_widget ()), clipped (where, shown)), 20)
			<< "the drag shows where the notes go";
		ed->pointer ().escape ();
		EXPECT_FALSE (ed->drags ()->active ());
		ASSERT_NO_FATAL_FAILURE (release (c.held));
		EXPECT_EQ (notes_of (m), before);
		EXPECT_EQ (s->undo ().undo_depth (), depth);
		pointer_to_corner ();
		EXPECT_EQ (differing_pixels (shown, grab_pixels (canvas_widget ()), clipped (where, shown)), 0)
			<< "all as it was";
		v->clear_selection ();
		run_pending ();
	}
}

/* A moved note goes to the grid; with the snap-delta modifier it keeps
 * the distance from the grid it had at the press. */
TEST_F (NoteDragTest, TheSnapDeltaModifierKeepsANotesOffsetFromTheGrid)
{
	ASSERT_NO_FATAL_FAILURE (make_region ("Offset", { { 2.25, 1, 62 } }));
	SORREL::MidiModel& m = src->model ();
	ed->set_mouse_mode (Editing::MouseContent, true);
	ed->set_snap_mode (Editing::SnapNormal);
	run_pending ();
	const std::vector<N> before = notes_of (m);
	/* the default snap-delta modifier with button 1 is the one-button
	 * context click: one of its own here */
	struct Keep {
		uint32_t was = Guikit::Keyboard::snap_delta_mod;
		~Keep () { Guikit::Keyboard::snap_delta_mod = was; }
	} keep;
	Guikit::Keyboard::snap_delta_mod = GDK_MOD4_MASK;
	const struct {
		char const* held;
		int64_t start;
	} cases[] = { { "", 4 * B }, { "super", 4 * B + B / 4 } };
	for (auto const& c : cases) {
		SCOPED_TRACE (c.held);
		const uint32_t depth = s->undo ().undo_depth ();
		/* in the note's middle, away from the ends a press resizes */
		ASSERT_NO_FATAL_FAILURE (press_and_move (2.75, 62, 4.75, 62, c.held));
		ASSERT_NO_FATAL_FAILURE (release (c.held));
		EXPECT_TRUE (run_until ([&] { return s->undo ().undo_depth () == depth + 1; }));
		EXPECT_EQ (notes_of (m), std::vector<N> { N (c.start, B, 62) });
		s->undo ().undo ();
		ASSERT_TRUE (run_until ([&] { return notes_of (m) == before && v->events ().size () == 1u; }));
		v->clear_selection ();
		run_pending ();
	}
}

/* A click on a note decides the selection at its release, as one
 * selection step: a plain click leaves the note alone selected, the
 * primary modifier takes a selected one out, the tertiary extends the
 * selection to an unselected one; a delete click removes the note and
 * the context click selects it for its menu. */
TEST_F (NoteDragTest, ClicksOnNotesSelectAtTheReleaseAndDeleteClicksRemove)
{
	ASSERT_NO_FATAL_FAILURE (make_region ("Clicks", { { 2, 2, 62 }, { 6, 1, 64 }, { 10, 1, 60 } }));
	SORREL::MidiModel& m = src->model ();
	ed->set_mouse_mode (Editing::MouseContent, true);
	run_pending ();
	auto item_at = [&] (int64_t beats) -> NoteBase* {
		for (auto const& e : v->events ()) {
			if (e.first->time ().to_ticks () == beats * B) {
				return e.second;
			}
		}
		return nullptr;
	};
	auto selected = [&] {
		std::vector<int64_t> got;
		for (NoteBase* n : v->selected_notes ()) {
			got.push_back (n->note ()->time ().to_ticks () / B);
		}
		std::sort (got.begin (), got.end ());
		return got;
	};
	const struct {
		char const* what;
		std::vector<int64_t> first; // selected before, by start
		double at;
		uint8_t row;
		char const* held;
		std::vector<int64_t> after;
	} cases[] = {
		{ "plain on one of several", { 2, 6 }, 3.0, 62, "", { 2 } },
		{ "primary on a selected one", { 2, 6 }, 3.0, 62, "ctrl", { 6 } },
		{ "tertiary on an unselected one", { 2 }, 10.5, 60, "shift", { 2, 6, 10 } },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		v->clear_selection ();
		for (int64_t b : c.first) {
			v->add_to_selection (item_at (b));
		}
		run_pending ();
		const size_t steps = ed->edit_history ().selection_op_history_length ();
		int x, y;
		ASSERT_NO_FATAL_FAILURE (screen (c.at, c.row, x, y));
		ASSERT_TRUE (move_pointer (x, y));
		if (*c.held) {
			ASSERT_TRUE (xdo ({ "keydown", c.held }));
		}
		ASSERT_TRUE (click_at (x, y));
		if (*c.held) {
			ASSERT_TRUE (xdo ({ "keyup", c.held }));
		}
		EXPECT_TRUE (run_until ([&] { return selected () == c.after; }));
		EXPECT_EQ (ed->edit_history ().selection_op_history_length (), steps + 1);
	}

	/* the context click selects the note under it, alone */
	v->clear_selection ();
	v->add_to_selection (item_at (6));
	run_pending ();
	int x, y;
	ASSERT_NO_FATAL_FAILURE (screen (3.0, 62, x, y));
	ASSERT_TRUE (move_pointer (x, y));
	ASSERT_TRUE (xdo ({ "mousedown", "3" }));
	EXPECT_TRUE (run_until ([&] { return selected () == std::vector<int64_t> { 2 }; }));
	ASSERT_TRUE (xdo ({ "mouseup", "3" }));
	settle (2);
	xdo_step ("key Escape");
	v->clear_selection ();
	run_pending ();

	const uint32_t depth = s->undo ().undo_depth ();
	ASSERT_NO_FATAL_FAILURE (screen (6.5, 64, x, y));
	ASSERT_TRUE (move_pointer (x, y));
	ASSERT_TRUE (xdo ({ "keydown", "shift" }));
	ASSERT_TRUE (click_at (x, y, 3));
	ASSERT_TRUE (xdo ({ "keyup", "shift" }));
	ASSERT_TRUE (run_until ([&] { return s->undo ().undo_depth () == depth + 1; }));
	EXPECT_EQ (s->undo ().next_undo (), "delete note");
	EXPECT_EQ (notes_of (m), (std::vector<N> { N (2 * B, 2 * B, 62), N (10 * B, B, 60) }));
	s->undo ().undo ();
	run_pending ();
}

/* A note drawn with the note creation drag, in a region 4 beats into the
 * session: a click gives one grid step from the grid line before the
 * pointer, a drag ends on the grid line after it, backwards too, and
 * never before the region's start; without snapping the pointer's own
 * places, and at least a pixel's worth. Each is one "Create Note". */
TEST_F (NoteDragTest, ANoteIsDrawnOnTheGridAsOneUndoStep)
{
	ASSERT_NO_FATAL_FAILURE (make_region ("Create", { { 2, 1, 62 } }, 0, 96000));
	SORREL::MidiModel& m = src->model ();
	ed->set_mouse_mode (Editing::MouseDraw, true);
	struct Case {
		char const* what;
		bool snap;
		std::vector<double> path; // beats from the region's position
		N want;
	} const cases[] = {
		{ "a click", true, { 6.4 }, N (6 * B, B, 60) },
		{ "a click just before a grid line", true, { 6.6 }, N (6 * B, B, 60) },
		{ "a click without snapping: the pointer's own start", false, { 6.5 }, N (6 * B + B / 2, B, 60) },
		{ "a drag right", true, { 6.6, 7.5, 9.2 }, N (6 * B, 4 * B, 60) },
		{ "a drag left", true, { 9.6, 8.0, 6.2 }, N (7 * B, 2 * B, 60) },
		{ "a drag left past the region's start", true, { 2.6, 0.5, -3.0 }, N (0, 2 * B, 60) },
		{ "without snapping the pointer's places", false, { 6.5, 8.0, 9.5 }, N (6 * B + B / 2, 3 * B, 60) },
		/* 480 samples: 0.02 beats */
		{ "back onto the start: a pixel long", false, { 6.5, 8.0, 6.5 }, N (6 * B + B / 2, 38, 60) },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ed->set_snap_mode (c.snap ? Editing::SnapNormal : Editing::SnapOff);
		run_pending ();
		const uint32_t depth = s->undo ().undo_depth ();
		std::vector<Duple> path;
		for (double b : c.path) {
			path.push_back (at (b, 60));
		}
		drive (new NoteCreateDrag (ed, v->get_canvas_group (), v), path);
		ASSERT_EQ (s->undo ().undo_depth (), depth + 1) << "one step";
		EXPECT_EQ (s->undo ().next_undo (), "Create Note");
		std::vector<N> want = { N (2 * B, B, 62), c.want };
		std::sort (want.begin (), want.end ());
		EXPECT_EQ (notes_of (m), want);
		EXPECT_EQ (v->selected_notes ().size (), 1u) << "the new note alone selected";
		ASSERT_NO_FATAL_FAILURE (undo_back_to (depth, 1));
	}
	ed->set_snap_mode (Editing::SnapOff);
}

/* Without snapping a click's bounds are the pointer's place and one grid
 * step on, each rounded to a sample: the note is still the whole step,
 * wherever the click falls between samples, also at tempos whose beat is
 * no whole number of samples. */
TEST_F (NoteDragTest, AClickAnywhereWithoutSnappingDrawsAWholeGridStep)
{
	ASSERT_NO_FATAL_FAILURE (make_region ("Click", { { 2, 1, 62 } }, 0, 96000));
	SORREL::MidiModel& m = src->model ();
	ed->set_mouse_mode (Editing::MouseDraw, true);
	ed->set_snap_mode (Editing::SnapOff);
	run_pending ();
	SORREL::TempoMap& map = s->tempo_map ();
	struct Restore {
		SORREL::TempoMap& map;
		~Restore () { map.change_initial_tempo (120, 4, 120); }
	} restore { map };
	for (double bpm : { 120.0, 140.0, 135.0, 97.0 }) {
		map.change_initial_tempo (bpm, 4, bpm);
		run_pending ();
		for (double b = 4.03; b < 10.5; b += 0.137) {
			SCOPED_TRACE (std::to_string (bpm) + " bpm, beat " + std::to_string (b));
			const uint32_t depth = s->undo ().undo_depth ();
			drive (new NoteCreateDrag (ed, v->get_canvas_group (), v), { at (b, 60) });
			ASSERT_EQ (s->undo ().undo_depth (), depth + 1);
			std::vector<N> const notes = notes_of (m);
			ASSERT_EQ (notes.size (), 2u);
			N const& drawn = std::get<2> (notes[0]) == 60 ? notes[0] : notes[1];
			EXPECT_EQ (std::get<1> (drawn), B);
			ASSERT_NO_FATAL_FAILURE (undo_back_to (depth, 1));
		}
	}
}

/* In a region that starts between grid lines a note drawn on a beat
 * starts on that beat, and the note dialog reads it so; one drawn where
 * the grid line before the pointer lies before the region starts at the
 * region's start and still ends on the next grid line. */
TEST_F (NoteDragTest, ANoteDrawnInARegionOffTheGridKeepsToTheGridLines)
{
	ed->set_mouse_mode (Editing::MouseDraw, true);
	ed->set_snap_mode (Editing::SnapNormal);
	struct Case {
		char const* what;
		SORREL::samplepos_t position; // 24000 samples a beat, 12.5 a tick
		double click;                 // quarter notes from the session's start
		SORREL::samplepos_t start, end;
		char const* reads;
	} const cases[] = {
		{ "74 ticks after the bar, on beat 4", 925, 3.3, 72000, 96000, " 001|04|0000" },
		{ "74.32 ticks after the bar, on beat 4", 929, 3.3, 72000, 96000, " 001|04|0000" },
		{ "off a tick the other way, on beat 4", 924, 3.3, 72000, 96000, " 001|04|0000" },
		{ "in the first beat", 925, 0.5, 925, 24000, " 001|01|0074" },
		{ "past half the first beat", 13000, 0.7, 13000, 24000, " 001|01|1040" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ASSERT_NO_FATAL_FAILURE (make_region ("Off", {}, 0, c.position));
		const double from = c.click - c.position / 24000.0;
		drive (new NoteCreateDrag (ed, v->get_canvas_group (), v), { at (from, 60) });
		ASSERT_EQ (v->events ().size (), 1u);
		NoteBase::NotePtr n = first_note ();
		/* a note lies on a tick: where the grid line lies between two,
		 * on the nearer one */
		EXPECT_LE (std::abs (v->source_beats_to_absolute_samples (n->time ()) - c.start), 6) << n->time ();
		EXPECT_LE (std::abs (v->source_beats_to_absolute_samples (n->end_time ()) - c.end), 6)
			<< n->end_time ();
		ed->edit_notes (v);
		EditNoteDialog* d = nullptr;
		ASSERT_TRUE (run_until ([&] { return (d = shown_dialog<EditNoteDialog> ()); }));
		EXPECT_EQ (d->time_clock ().text (), c.reads);
		d->response (Gtk::RESPONSE_CANCEL);
		ASSERT_TRUE (run_until ([] { return !shown_dialog<EditNoteDialog> (); }));
		s->routes ().remove_route (track);
		track.reset ();
		run_pending ();
	}
	ed->set_snap_mode (Editing::SnapOff);
}

/* While a note is drawn its rectangle shows on the pitch row of the
 * press, as wide as the bounds; Escape takes it away with nothing made. */
TEST_F (NoteDragTest, TheDrawnNotesRectangleShowsUntilTheDragIsAborted)
{
	ASSERT_NO_FATAL_FAILURE (make_region ("Rect", { { 2, 1, 62 } }));
	/* the pointer away from the region: in Draw mode its ghost note would
	 * follow the pointer into the pictures */
	ASSERT_TRUE (move_pointer (0, 0));
	run_pending ();
	ed->set_mouse_mode (Editing::MouseDraw, true);
	ed->set_snap_mode (Editing::SnapNormal);
	run_pending ();
	Gtk::Widget& canvas = *dynamic_cast<Gtk::Widget*> (v->get_canvas_group ()->canvas ());
	const Glib::RefPtr<Gdk::Pixbuf> before = grab_pixels (canvas);
	const uint32_t depth = s->undo ().undo_depth ();

	NoteCreateDrag* d = new NoteCreateDrag (ed, v->get_canvas_group (), v);
	drive (d, { at (6.6, 60), at (9.2, 60) }, 0, false);
	ASSERT_TRUE (d->drag_rect ());
	const SorrelCanvas::Rect r = d->drag_rect ()->get ();
	EXPECT_NEAR (r.x0, 6 * 50, 1);
	EXPECT_NEAR (r.x1, 10 * 50, 1);
	EXPECT_DOUBLE_EQ (r.y0, v->note_to_y (60));
	EXPECT_NEAR (r.height (), v->note_height (), 1.0);
	const Duple a = v->get_canvas_group ()->item_to_window (Duple (r.x0, r.y0));
	const Duple b = v->get_canvas_group ()->item_to_window (Duple (r.x1, r.y1));
	const PixelBox box { (int) a.x, (int) a.y, (int) b.x, (int) b.y };
	EXPECT_GT (differing_pixels (before, grab_pixels (canvas), box), (b.x - a.x) * (b.y - a.y) / 2)
		<< "the rectangle shows";

	ed->drags ()->abort ();
	run_pending ();
	EXPECT_EQ (differing_pixels (before, grab_pixels (canvas), box), 0) << "and goes";
	EXPECT_EQ (s->undo ().undo_depth (), depth);
	EXPECT_EQ (notes_of (src->model ()), (std::vector<N> { N (2 * B, B, 62) }));
	ed->set_snap_mode (Editing::SnapOff);
}

/* On a percussive lane the press adds a hit a thirty-second long at the
 * nearest grid point, and each new grid point the pointer reaches one a
 * grid step long, all one "Create Hit"; without the grid only the first;
 * none at the region's end; an abort keeps the hits made as their step. */
TEST_F (NoteDragTest, HitsAreAddedAtEachGridPointThePointerReaches)
{
	ASSERT_NO_FATAL_FAILURE (make_region ("Hits", { { 12, 1, 62 } }));
	MidiTimeAxisView* lane = dynamic_cast<MidiTimeAxisView*> (ed->rtav_from_route (track));
	ASSERT_TRUE (lane);
	lane->set_note_mode (SORREL::Percussive);
	ed->set_mouse_mode (Editing::MouseDraw, true);
	SORREL::MidiModel& m = src->model ();
	const int64_t short_hit = 60;
	struct Case {
		char const* what;
		bool snap;
		std::vector<double> path;
		bool release;
		std::vector<N> added;
	} const cases[] = {
		{ "a press and a drag over three more grid points",
		  true,
		  { 3.2, 3.4, 4.1, 4.3, 5.0, 6.2 },
		  true,
		  { N (3 * B, short_hit, 60), N (4 * B, B, 60), N (5 * B, B, 60), N (6 * B, B, 60) } },
		{ "without the grid only the first",
		  false,
		  { 3.5, 4.5, 6.5 },
		  true,
		  { N (3 * B + B / 2, short_hit, 60) } },
		{ "none at the region's end", true, { 20.2 }, true, {} },
		{ "an abort keeps them", true, { 3.2, 4.1 }, false, { N (3 * B, short_hit, 60), N (4 * B, B, 60) } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ed->set_snap_mode (c.snap ? Editing::SnapNormal : Editing::SnapOff);
		run_pending ();
		const uint32_t depth = s->undo ().undo_depth ();
		std::vector<Duple> path;
		for (double b : c.path) {
			path.push_back (at (b, 60));
		}
		drive (new HitCreateDrag (ed, v->get_canvas_group (), v), path, 0, c.release);
		if (!c.release) {
			ed->drags ()->abort ();
			run_pending ();
		}
		std::vector<N> want = c.added;
		want.push_back (N (12 * B, B, 62));
		std::sort (want.begin (), want.end ());
		EXPECT_EQ (notes_of (m), want);
		if (c.added.empty ()) {
			EXPECT_EQ (s->undo ().undo_depth (), depth) << "no step";
			continue;
		}
		ASSERT_EQ (s->undo ().undo_depth (), depth + 1) << "one step";
		EXPECT_EQ (s->undo ().next_undo (), "Create Hit");
		ASSERT_NO_FATAL_FAILURE (undo_back_to (depth, 1));
		EXPECT_EQ (notes_of (m), (std::vector<N> { N (12 * B, B, 62) })) << "undone";
	}
	ed->set_snap_mode (Editing::SnapOff);
}

/* A note, a hit or a region drawn at the canvas's foot stays on its
 * lane, so the lanes stay where they are: no autoscroll moves them from
 * under the pointer, and the next click lands on the same lane. */
TEST_F (NoteDragTest, DrawingAtTheCanvasFootLeavesTheLanesWhereTheyAre)
{
	/* a region four beats long: the lane is empty from beat 4 on */
	ASSERT_NO_FATAL_FAILURE (make_region ("Foot", { { 1, 1, 62 } }, 0, 0, 96000));
	MidiTimeAxisView* lane = dynamic_cast<MidiTimeAxisView*> (ed->rtav_from_route (track));
	ASSERT_TRUE (lane);
	SORREL::MidiModel& m = src->model ();
	int const view_height = canvas_widget ().get_allocation ().get_height ();
	/* the lane twice the lanes' view high, row 60 four pixels above the
	 * canvas's foot */
	Gtk::Adjustment const& adj = ed->vertical_adjustment ();
	double const rows = v->note_height ();
	lane->set_height (2 * (uint32_t) adj.get_page_size ());
	lane->midi_view ()->apply_note_range (52, 75, true);
	ASSERT_TRUE (run_until ([&] { return v->note_height () > rows; })) << "rows as high as the lane allows";
	int const foot = view_height - 4;
	ed->reset_y_origin (at (0, 60).y - foot);
	ASSERT_TRUE (run_until ([&] { return std::fabs (at (0, 60).y - foot) < 1; })) << "row 60 at the foot";
	double const value = adj.get_value ();
	ASSERT_GT (value, 0) << "the lanes scrolled";
	ASSERT_LT (value, adj.get_upper () - adj.get_page_size ()) << "and could scroll on";

	ed->set_mouse_mode (Editing::MouseDraw, true);
	ed->set_snap_mode (Editing::SnapNormal);
	struct Case {
		char const* what;
		SORREL::NoteMode mode;
		double from, to; // beats
		N drawn;         // none: a region
	} const cases[] = {
		{ "a note", SORREL::Sustained, 1.2, 3.5, N (B, 3 * B, 60) },
		{ "hits", SORREL::Percussive, 2.2, 3.5, N (2 * B, 60, 60) },
		{ "a region past the region's end", SORREL::Sustained, 5.2, 8.5, N (0, 0, 0) },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		lane->set_note_mode (c.mode);
		run_pending ();
		uint32_t const depth = s->undo ().undo_depth ();
		ASSERT_NO_FATAL_FAILURE (press_and_move (c.from, 60, c.to, 60, ""));
		EXPECT_TRUE (ed->drags ()->active ()) << "a drag holds the pointer";
		EXPECT_FALSE (ed->autoscroll_active ()) << "no autoscroll";
		EXPECT_EQ (value, adj.get_value ()) << "while drawing";
		ASSERT_NO_FATAL_FAILURE (release (""));
		EXPECT_EQ (value, adj.get_value ()) << "after drawing";
		ASSERT_GT (s->undo ().undo_depth (), depth) << "something drawn";
		if (std::get<2> (c.drawn)) {
			std::vector<N> const got = notes_of (m);
			EXPECT_NE (std::find (got.begin (), got.end (), c.drawn), got.end ()) << "on the row pressed";
		} else {
			EXPECT_EQ (2u, track->playlist ()->n_regions ());
		}
		while (s->undo ().undo_depth () > depth) {
			s->undo ().undo ();
		}
		run_pending ();
	}
	lane->set_note_mode (SORREL::Sustained);
	ed->set_snap_mode (Editing::SnapOff);
	ed->reset_y_origin (0);
	/* the pointer off the canvas's foot, where it would scroll the next drags */
	ASSERT_TRUE (move_pointer (0, 0));
	run_pending ();
}

/* The selection bands: a rectangle selects what it meets and deselects
 * the rest unless the tertiary modifier is among those held; a band of
 * rows selects by pitch whatever the time, from the lane's first row when
 * it starts above the lane; a click leaves the selection alone. */
TEST_F (NoteDragTest, SelectionBandsSelectByTimeAndRowOrByRowsAlone)
{
	ASSERT_NO_FATAL_FAILURE (make_region ("Bands", { { 2, 1, 60 }, { 4, 1, 62 }, { 6, 1, 64 }, { 10, 1, 60 } }));
	ed->set_mouse_mode (Editing::MouseContent, true);
	run_pending ();
	MidiTimeAxisView* lane = dynamic_cast<MidiTimeAxisView*> (ed->rtav_from_route (track));
	ASSERT_TRUE (lane);
	const double above_lane = ed->get_trackview_group ()->item_to_window (Duple (0, lane->y_position () - 4)).y;
	const unsigned tertiary = Guikit::Keyboard::TertiaryModifier;
	auto rect = [&] { return new MidiRubberbandSelectDrag (ed, v); };
	auto rows = [&] { return new MidiVerticalSelectDrag (ed, v); };
	struct Case {
		char const* what;
		std::function<Drag*()> make;
		std::vector<Duple> path;
		unsigned state;
		std::set<int> want;
	} const cases[] = {
		{ "a rectangle over the second and third",
		  rect,
		  { at (3.5, 61), at (5, 63), at (6.5, 65) },
		  0,
		  { 4, 6 } },
		{ "a rectangle with the tertiary modifier among others adds",
		  rect,
		  { at (9.5, 59), at (10.5, 61) },
		  tertiary | GDK_MOD4_MASK,
		  { 4, 6, 10 } },
		{ "a new rectangle leaves only what it meets", rect, { at (1.5, 59), at (2.5, 61) }, 0, { 2 } },
		{ "a click leaves the selection", rect, { at (15, 70) }, 0, { 2 } },
		{ "rows from above the lane down past the bottom edge of 62, far from the notes in time",
		  rows,
		  { Duple (at (15, 62).x, above_lane), at (15, 66), at (15, 61) },
		  0,
		  { 4, 6 } },
		{ "rows with the tertiary modifier add",
		  rows,
		  { at (15, 59), at (15, 60) },
		  tertiary,
		  { 2, 4, 6, 10 } },
		{ "a click leaves them", rows, { at (15, 70) }, 0, { 2, 4, 6, 10 } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		const uint32_t depth = s->undo ().undo_depth ();
		drive (c.make (), c.path, c.state);
		EXPECT_EQ (selected_beats (), c.want);
		EXPECT_EQ (s->undo ().undo_depth (), depth) << "selecting changes no note";
	}
}

/* A plain click on a note leaves it the only selected note of every
 * region of the editor, not only of its own; and the keys belong to a
 * view under the pointer while it holds a selected note: its first
 * selected note takes them, removing the last or clearing gives them back. */
TEST_F (NoteDragTest, AClickSelectsANoteAloneInEveryRegionAndTheKeysFollowTheSelection)
{
	ASSERT_NO_FATAL_FAILURE (make_region ("Two", { { 2, 2, 62 }, { 6, 1, 64 } }));
	boost::shared_ptr<SORREL::MidiRegion> later =
		SORREL::MidiRegion::create (*s, SORREL::Region::SourceList (1, src), "Two later", 0, 480000);
	track->playlist ()->add_region (later, 480000);
	MidiTimeAxisView* lane = dynamic_cast<MidiTimeAxisView*> (ed->rtav_from_route (track));
	MidiRegionView* other = nullptr;
	ASSERT_TRUE (run_until ([&] {
		return (other = dynamic_cast<MidiRegionView*> (lane->view ()->find_view (later))) &&
		       other->events ().size () == 2u;
	}));
	ed->set_mouse_mode (Editing::MouseContent, true);
	run_pending ();
	auto at_beat = [] (MidiRegionView* r, int beat) -> NoteBase* {
		for (auto const& e : r->events ()) {
			if (e.first->time ().to_ticks () == beat * B) {
				return e.second;
			}
		}
		return nullptr;
	};
	other->add_to_selection (at_beat (other, 2));
	v->add_to_selection (at_beat (v, 6));
	run_pending ();

	click_on (3.0, 62);
	ASSERT_TRUE (run_until ([&] { return selected_beats () == std::set<int> { 2 }; }));
	EXPECT_TRUE (other->selected_notes ().empty ()) << "the other region's note goes";
	EXPECT_TRUE (until ([] { return Guikit::Keyboard::some_magic_widget_has_focus (); }))
		<< "a note selected under the pointer takes the keys";

	NoteBase* const only = *v->selected_notes ().begin ();
	v->remove_from_selection (only);
	EXPECT_FALSE (Guikit::Keyboard::some_magic_widget_has_focus ()) << "the last note removed";

	/* in object mode too, with the pointer still inside */
	ed->set_mouse_mode (Editing::MouseObject, true);
	run_pending ();
	int x, y;
	ASSERT_NO_FATAL_FAILURE (screen (8.0, 70, x, y));
	ASSERT_TRUE (move_pointer (x, y));
	v->add_to_selection (only);
	EXPECT_TRUE (Guikit::Keyboard::some_magic_widget_has_focus ()) << "the first note selected";
	v->clear_selection_internal ();
	EXPECT_FALSE (Guikit::Keyboard::some_magic_widget_has_focus ()) << "cleared under the pointer";
	EXPECT_FALSE (only->selected ());
	ed->get_selection ().clear_midi_notes (true);
	run_pending ();
}

/* The edges of bands, at a note's own box: a rubber band selects what it
 * overlaps, and touching an edge is not overlapping; a note-range band
 * selects by the note's bottom edge, its ends included, whichever way
 * round it is given. */
TEST_F (NoteDragTest, BandEdgesAtANotesBox)
{
	ASSERT_NO_FATAL_FAILURE (make_region ("Edges", { { 2, 2, 62 } }));
	ed->set_mouse_mode (Editing::MouseContent, true);
	run_pending ();
	NoteBase* const n = v->events ().begin ()->second;
	MidiTimeAxisView* lane = dynamic_cast<MidiTimeAxisView*> (ed->rtav_from_route (track));
	ASSERT_TRUE (lane);
	/* the view's x as session samples (480 a pixel), its y as the lane area's */
	auto sample = [&] (double x) { return region->position () + (SORREL::samplepos_t) (x * 480); };
	auto tv_y = [&] (double y) {
		return v->get_canvas_group ()->item_to_canvas (Duple (0, y)).y - ed->trackview_group_canvas_y ();
	};
	const double x0 = n->x0 (), x1 = n->x1 (), y0 = n->y0 (), y1 = n->y1 ();
	ASSERT_EQ (x0, std::floor (x0)) << "the box's left edge falls on a sample";
	ASSERT_EQ (x1, std::floor (x1));
	const struct {
		char const* what;
		double bx0, bx1, by0, by1;
		bool in;
	} bands[] = {
		{ "ends at its left edge", x0 - 20, x0, y0 - 5, y1 + 5, false },
		{ "starts at its right edge", x1, x1 + 20, y0 - 5, y1 + 5, false },
		{ "ends at its top edge", x0 - 5, x1 + 5, y0 - 10, y0, false },
		{ "starts at its bottom edge", x0 - 5, x1 + 5, y1, y1 + 10, false },
		{ "a pixel into its left side", x0 - 20, x0 + 1, y0 - 5, y1 + 5, true },
		{ "inside it", x0 + 1, x1 - 1, y0 + 1, y1 - 1, true },
	};
	for (auto const& b : bands) {
		SCOPED_TRACE (b.what);
		v->clear_selection ();
		v->update_drag_selection (sample (b.bx0), sample (b.bx1), tv_y (b.by0), tv_y (b.by1), false);
		EXPECT_EQ (n->selected (), b.in);
	}

	auto lane_y = [&] (double y) { return tv_y (y) - lane->y_position (); };
	const struct {
		char const* what;
		double from, to;
		bool in;
	} rows[] = {
		{ "from its bottom edge down", y1, y1 + 20, true },
		{ "up to its bottom edge", y1 - 20, y1, true },
		{ "given bottom first", y1 + 20, y1 - 1, true },
		{ "over all of it but its bottom edge", y0 - 5, y1 - 0.5, false },
		{ "below it", y1 + 0.5, y1 + 20, false },
	};
	for (auto const& r : rows) {
		SCOPED_TRACE (r.what);
		v->clear_selection ();
		v->update_vertical_drag_selection (lane_y (r.from), lane_y (r.to), false);
		EXPECT_EQ (n->selected (), r.in);
	}
	v->clear_selection ();
}

/* A rubber band in a region also takes the control points of the lane's
 * shown automation lanes under it into the editor's point selection, and
 * a later update drops the points it no longer covers. */
TEST_F (NoteDragTest, ARubberBandInARegionSelectsTheAutomationPointsUnderIt)
{
	ASSERT_NO_FATAL_FAILURE (make_region ("Points", { { 2, 1, 62 } }));
	MidiTimeAxisView* lane = dynamic_cast<MidiTimeAxisView*> (ed->rtav_from_route (track));
	ASSERT_TRUE (lane && lane->gain_track ());
	track->gain_control ()->alist ()->add (96000, 0.5, false, false);
	track->gain_control ()->alist ()->add (384000, 0.5, false, false);
	lane->create_automation_child (Tessera::Parameter (SORREL::GainAutomation), true);
	AutomationTimeAxisView& gain = *lane->gain_track ();
	ASSERT_TRUE (run_until ([&] { return !gain.hidden () && gain.line (); }));
	gain.line ()->reset ();
	ASSERT_TRUE (run_until ([&] { return gain.line ()->npoints () == 2; }));
	ControlPoint* const early = gain.line ()->nth (0);
	ControlPoint* const late = gain.line ()->nth (1);
	Selection& sel = ed->get_selection ();

	/* from the region's top to the fader lane's bottom, over the first point only */
	const double top = lane->y_position () + 1, bottom = gain.y_position () + gain.current_height () - 1;
	v->update_drag_selection (0, 200000, top, bottom, false);
	EXPECT_TRUE (sel.selected (early));
	EXPECT_FALSE (sel.selected (late));
	EXPECT_TRUE (early->selected ()) << "the lane shows it";

	/* the band shrunk back into the MIDI lane */
	v->update_drag_selection (0, 200000, top, gain.y_position () - 1, false);
	EXPECT_TRUE (sel.points.empty ());
	EXPECT_FALSE (early->selected ());
	sel.clear_points ();
	v->clear_selection ();
}
