/* The step entry window in a running program with a session, driven as a
 * user drives it: the track's Step Entry item opens and closes it, piano
 * keys (pointer and computer keyboard) enter notes on release, its buttons
 * and the "Step Editing" keys set the length, dots, triplets and chords,
 * rest and step back. Each note is one undo step; rests and moves are
 * none. The actions' own arithmetic (stepping the length, velocity and
 * octave, notes by name) is checked through the actions. */
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include <gtkmm/checkmenuitem.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>

#include "controls/sorrel_button.h"
#include "guikit/action_manager.h"
#include "sorrel/audioengine.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "tableau/rectangle.h"
#include "xdo.h"

#include "editor/editor.h"
#include "midi/midi_region_view.h"
#include "midi/midi_time_axis.h"
#include "midi/step_editor.h"
#include "midi/step_entry.h"
#include "tests/app_fixture.h"
#include "tests/pixels.h"
#include "tests/pointer.h"

using Horolog::Beats;

namespace {

/* start and length in ticks from the source's start, note, velocity, channel */
typedef std::tuple<int64_t, int64_t, int, int, int> N;

const int64_t Q = Beats::PPQN;

class StepEntryWindowTest : public AppFixture
{
protected:
	static inline Editor* ed = nullptr;
	SORREL::Session* s = nullptr;
	boost::shared_ptr<SORREL::MidiTrack> t;
	MidiTimeAxisView* lane = nullptr;

	static void SetUpTestSuite () { start_on_new_session ("/tmp/mz-step-window-XXXXXX"); }
	static void TearDownTestSuite () { remove_home (); }

	void SetUp () override
	{
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		s = ui->session ();
		ASSERT_TRUE (ed && s);
		ASSERT_TRUE (show_editor ());
		ed->set_edit_point_preference (Editing::EditAtPlayhead);
	}

	void TearDown () override
	{
		close_menus ();
		if (t) {
			t->set_step_editing (false);
			run_pending ();
		}
	}

	void new_track (std::string const& name)
	{
		std::list<boost::shared_ptr<SORREL::MidiTrack>> tl = s->routes ().new_midi_track (1, name);
		ASSERT_EQ (tl.size (), 1u);
		t = tl.front ();
		ASSERT_TRUE (run_until (
			[&] { return (lane = dynamic_cast<MidiTimeAxisView*> (ed->rtav_from_route (t))) != nullptr; }));
		ASSERT_TRUE (run_until ([&] { return lane->rec_enable_button->get_mapped (); }));
		s->transport ().request_locate (0);
		ASSERT_TRUE (run_until ([&] { return s->transport ().audible_sample () == 0; }));
	}

	/* the right click opens the lane's context menu too; its grab would
	 * keep the pointer from the window */
	static void close_menus ()
	{
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			if (Gtk::Menu* m = dynamic_cast<Gtk::Menu*> (w->get_child ())) {
				if (m->get_mapped ()) {
					m->popdown ();
				}
			}
		}
		run_pending ();
	}

	/* the track's record menu, opened with the pointer, and its Step Entry
	 * item; the callers activate the item themselves, since a click this
	 * soon after the menu opens is taken for the opening click's release */
	Gtk::CheckMenuItem* step_entry_item ()
	{
		EXPECT_TRUE (click (*lane->rec_enable_button, 3));
		Gtk::Menu* m = lane->record_menu ();
		EXPECT_TRUE (m && run_until ([&] { return m->get_mapped (); }));
		if (!m) {
			return nullptr;
		}
		for (Gtk::Widget* w : m->get_children ()) {
			Gtk::CheckMenuItem* i = dynamic_cast<Gtk::CheckMenuItem*> (w);
			if (i && i->get_label () == "Step Entry") {
				return i;
			}
		}
		return nullptr;
	}

	/* step entry turned on through the track's item; the window up with the
	 * keyboard focus on its piano */
	StepEntry* open ()
	{
		Gtk::CheckMenuItem* i = step_entry_item ();
		EXPECT_TRUE (i);
		if (!i) {
			return nullptr;
		}
		EXPECT_FALSE (i->get_active ());
		i->activate ();
		close_menus ();
		EXPECT_TRUE (run_until ([&] { return t->step_editing (); }));
		StepEntry* w = StepEntry::existing ();
		EXPECT_TRUE (w && run_until ([&] { return w->get_mapped () && w->piano ().get_mapped (); }));
		if (w) {
			/* off the editor's track headers; no window manager here to
			 * give a new window the focus */
			w->move (0, 730);
			w->present ();
			w->piano ().grab_focus ();
			int x, y;
			EXPECT_TRUE (centre_of (*w, x, y) && move_pointer (x, y + w->get_height () / 2 - 4));
			EXPECT_TRUE (run_until ([&] { return w->piano ().has_focus (); }));
		}
		return w;
	}

	static void key (std::string const& k)
	{
		ASSERT_TRUE (xdo ({ "key", "--clearmodifiers", k }));
		settle ();
	}

	std::vector<N> notes () const
	{
		std::vector<N> got;
		StepEditor* se = lane->step_editor ();
		EXPECT_TRUE (se && se->step_region ());
		if (!se || !se->step_region ()) {
			return got;
		}
		SORREL::MidiModel const& m = se->step_region ()->midi_source ()->model ();
		SORREL::MidiModel::ReadLock lm (m.read_lock ());
		for (auto const& n : m.notes ()) {
			got.emplace_back (n->time ().to_ticks (), n->length ().to_ticks (), n->note (), n->velocity (),
					  n->channel ());
		}
		return got;
	}

	Beats position () const { return lane->step_editor ()->beat_position (); }

	static void act (char const* name) { ActionManager::get_action ("StepEditing", name)->activate (); }
};

} // namespace

/* first, while no step entry has been opened in this program */
TEST_F (StepEntryWindowTest, ActionsWithoutTheWindowDoNothingAndMakeNone)
{
	ASSERT_FALSE (StepEntry::existing ());
	for (char const* a : { "next-octave", "insert-c", "insert-rest", "note-length-eighth", "toggle-chord" }) {
		act (a);
	}
	EXPECT_FALSE (StepEntry::existing ());
	act ("note-length-quarter");
	act ("toggle-chord");
}

/* a right click on the record button opens its own menu only: the lane's
 * menu does not open over it */
TEST_F (StepEntryWindowTest, ARightClickOnTheRecordButtonOpensItsMenuAlone)
{
	ASSERT_NO_FATAL_FAILURE (new_track ("Menus"));
	ASSERT_TRUE (click (*lane->rec_enable_button, 3));
	Gtk::Menu* m = lane->record_menu ();
	ASSERT_TRUE (m && run_until ([&] { return m->get_mapped (); }));
	run_pending ();
	std::vector<Gtk::Menu*> open;
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		if (Gtk::Menu* o = dynamic_cast<Gtk::Menu*> (w->get_child ())) {
			if (o->get_mapped ()) {
				open.push_back (o);
			}
		}
	}
	EXPECT_EQ (std::vector<Gtk::Menu*> { m }, open);
	/* out of the way of the lanes of the tests after it */
	close_menus ();
	s->routes ().remove_route (t);
	t.reset ();
	run_pending ();
}

TEST_F (StepEntryWindowTest, FourPianoKeysAtQuarterNotesGoInAtBeatsZeroToThreeEachOneUndoStep)
{
	ASSERT_NO_FATAL_FAILURE (new_track ("Four"));
	const uint32_t depth = s->undo ().undo_depth ();
	StepEntry* w = open ();
	ASSERT_TRUE (w);
	EXPECT_EQ ("Step Entry: Four", w->get_title ());
	EXPECT_EQ (w->step_editor (), lane->step_editor ());
	EXPECT_EQ (4, w->divisor_adjustment ().get_value ());
	EXPECT_EQ (80, w->velocity_adjustment ().get_value ());
	EXPECT_TRUE (w->length_button (2).get_active ()) << "the quarter note";
	EXPECT_TRUE (w->velocity_button (4).get_active ()) << "mezzo-forte";
	EXPECT_EQ (s->undo ().undo_depth (), depth + 1) << "the step region";

	/* the first with the pointer on the piano, then its computer keys; a
	 * press alone enters nothing */
	Gdk::Rectangle r = w->piano ().key_rect (60);
	int x, y;
	ASSERT_TRUE (screen_origin (w->piano (), x, y));
	ASSERT_TRUE (move_pointer (x + r.get_x () + r.get_width () / 2, y + r.get_y () + r.get_height () - 6));
	ASSERT_TRUE (xdo ({ "mousedown", "1" }));
	settle ();
	EXPECT_TRUE (notes ().empty ()) << "notes go in on release";
	ASSERT_TRUE (xdo ({ "mouseup", "1" }));
	settle ();
	ASSERT_TRUE (run_until ([&] { return w->piano ().has_focus (); }));
	w->channel_adjustment ().set_value (3);
	for (char const* k : { "x", "c", "v" }) {
		ASSERT_NO_FATAL_FAILURE (key (k));
	}
	ASSERT_TRUE (run_until ([&] { return notes ().size () == 4; }));
	EXPECT_EQ (notes (), (std::vector<N> { N (0, Q, 60, 80, 0), N (Q, Q, 62, 80, 2), N (2 * Q, Q, 64, 80, 2),
					       N (3 * Q, Q, 65, 80, 2) }));
	EXPECT_EQ (position (), Beats (4, 0));
	EXPECT_EQ (s->undo ().undo_depth (), depth + 5);

	s->undo ().undo ();
	EXPECT_EQ (notes ().size (), 3u) << "the last note alone";

	/* the item closes it; the window stays for the next time */
	Gtk::CheckMenuItem* i = step_entry_item ();
	ASSERT_TRUE (i);
	EXPECT_TRUE (i->get_active ());
	i->activate ();
	close_menus ();
	EXPECT_TRUE (run_until ([&] { return !t->step_editing () && !w->get_visible (); }));
	EXPECT_EQ (StepEntry::existing (), w);
	w->channel_adjustment ().set_value (1);
}

/* a quick click, press and release in one go, is one note each time */
TEST_F (StepEntryWindowTest, QuickClicksOnAPianoKeyEnterOneNoteEach)
{
	ASSERT_NO_FATAL_FAILURE (new_track ("Quick"));
	StepEntry* w = open ();
	ASSERT_TRUE (w);
	Gdk::Rectangle r = w->piano ().key_rect (60);
	int x, y;
	ASSERT_TRUE (screen_origin (w->piano (), x, y));
	ASSERT_TRUE (move_pointer (x + r.get_x () + r.get_width () / 2, y + r.get_y () + r.get_height () - 6));
	std::vector<N> want;
	for (int i = 0; i < 4; ++i) {
		/* the piano takes the focus from whatever had it */
		w->unset_focus ();
		run_pending ();
		ASSERT_TRUE (xdo ({ "click", "1" }));
		/* the same pitch again starts a tick later, so that both sound */
		want.emplace_back (i ? i * Q + 1 : 0, i ? Q - 1 : Q, 60, 80, 0);
		ASSERT_TRUE (run_until ([&] { return notes ().size () >= want.size (); }));
		/* what would come twice has come by the time the next cycles are done */
		settle (10);
		ASSERT_EQ (notes (), want) << "click " << i;
	}
	EXPECT_EQ (position (), Beats (4, 0));
}

TEST_F (StepEntryWindowTest, ADottedEighthAndATripletMoveOnByTheirLengths)
{
	ASSERT_NO_FATAL_FAILURE (new_track ("Dots"));
	StepEntry* w = open ();
	ASSERT_TRUE (w);

	/* the step cursor as wide as the note length, at 120 per minute */
	auto cursor_width = [&] () {
		MidiRegionView* v = lane->step_editor ()->step_region_view ();
		return v && v->step_edit_cursor () ? v->step_edit_cursor ()->get ().width () : -1.0;
	};
	EXPECT_NEAR (cursor_width (), ed->sample_to_pixel (24000), 1.0);
	ASSERT_TRUE (click (w->length_button (3)));
	EXPECT_EQ (8, w->divisor_adjustment ().get_value ());
	EXPECT_NEAR (cursor_width (), ed->sample_to_pixel (12000), 1.0);
	EXPECT_TRUE (ActionManager::get_radio_action ("StepEditing", "note-length-eighth")->get_active ());
	EXPECT_TRUE (w->length_button (3).get_active ());
	EXPECT_FALSE (w->length_button (3).get_inconsistent ());

	/* a divisor without a button shows on the buttons, whose action stays */
	Glib::RefPtr<Gdk::Pixbuf> consistent, odd, again;
	const PixelBox b = grab_face (w->length_button (3), consistent);
	w->divisor_adjustment ().set_value (3);
	grab_face (w->length_button (3), odd);
	EXPECT_TRUE (ActionManager::get_radio_action ("StepEditing", "note-length-eighth")->get_active ());
	EXPECT_GT (differing_pixels (consistent, odd, b), 0) << "the inconsistent look";
	w->divisor_adjustment ().set_value (8);
	grab_face (w->length_button (3), again);
	EXPECT_EQ (differing_pixels (consistent, again, b), 0);
	ASSERT_TRUE (click (w->dot_button (1)));
	EXPECT_EQ (1, w->dot_count_adjustment ().get_value ());
	EXPECT_EQ (w->note_length (), Beats (0, 1440));
	EXPECT_NEAR (cursor_width (), ed->sample_to_pixel (18000), 1.0);
	w->piano ().grab_focus ();
	ASSERT_NO_FATAL_FAILURE (key ("z"));
	ASSERT_TRUE (run_until ([&] { return notes ().size () == 1; }));
	EXPECT_EQ (position (), Beats (0, 1440)) << "three quarters of a beat";

	/* an eighth triplet: two thirds of half a beat */
	ASSERT_TRUE (click (w->dot_button (0)));
	EXPECT_EQ (0, w->dot_count_adjustment ().get_value ());
	ASSERT_TRUE (click (w->triplet_button ()));
	EXPECT_TRUE (ActionManager::get_toggle_action ("StepEditing", "toggle-triplet")->get_active ());
	w->piano ().grab_focus ();
	ASSERT_NO_FATAL_FAILURE (key ("x"));
	ASSERT_TRUE (run_until ([&] { return notes ().size () == 2; }));
	EXPECT_EQ (notes (), (std::vector<N> { N (0, 1440, 60, 80, 0), N (1440, 640, 62, 80, 0) }));
	EXPECT_EQ (position (), Beats (0, 2080));

	ASSERT_TRUE (click (w->triplet_button ()));
	EXPECT_FALSE (ActionManager::get_toggle_action ("StepEditing", "toggle-triplet")->get_active ());
	ASSERT_NO_FATAL_FAILURE (key ("F7"));
	EXPECT_TRUE (run_until ([&] { return w->divisor_adjustment ().get_value () == 4; }))
		<< "the key of the quarter note";
	EXPECT_TRUE (w->length_button (2).get_active ());
	/* Ctrl+F1, which the toolkit's widgets keep for their help */
	w->piano ().grab_focus ();
	ASSERT_NO_FATAL_FAILURE (key ("ctrl+F1"));
	EXPECT_TRUE (run_until ([&] { return w->velocity_adjustment ().get_value () == 1; }))
		<< "the key of pianississimo";
	ASSERT_NO_FATAL_FAILURE (key ("ctrl+F5"));
	EXPECT_TRUE (run_until ([&] { return w->velocity_adjustment ().get_value () == 80; }));
}

TEST_F (StepEntryWindowTest, AChordRestsAndStepsBackByTheirKeys)
{
	ASSERT_NO_FATAL_FAILURE (new_track ("Chord"));
	StepEntry* w = open ();
	ASSERT_TRUE (w);
	ASSERT_EQ (w->note_length (), Beats (1, 0));
	const uint32_t depth = s->undo ().undo_depth ();

	/* a chord at one position (each a tick on, so that none hides another);
	 * leaving it moves on by the chord's length */
	ASSERT_NO_FATAL_FAILURE (key ("ctrl+k"));
	EXPECT_TRUE (run_until ([&] { return w->chord_button ().get_active (); }));
	EXPECT_TRUE (lane->step_editor ()->step_edit_within_chord ());
	for (char const* k : { "z", "c", "b" }) {
		ASSERT_NO_FATAL_FAILURE (key (k));
	}
	ASSERT_TRUE (run_until ([&] { return notes ().size () == 3; }));
	ASSERT_NO_FATAL_FAILURE (key ("ctrl+k"));
	EXPECT_TRUE (run_until ([&] { return !lane->step_editor ()->step_edit_within_chord (); }));
	EXPECT_EQ (notes (), (std::vector<N> { N (0, Q, 60, 80, 0), N (1, Q, 64, 80, 0), N (2, Q, 67, 80, 0) }));
	const Beats after_chord = Beats (1, 3);
	EXPECT_EQ (position (), after_chord);

	/* a rest moves on without a note, the grid rest by the grid's unit */
	ASSERT_NO_FATAL_FAILURE (key ("period"));
	EXPECT_TRUE (run_until ([&] { return position () == after_chord + Beats (1, 0); }));
	EXPECT_EQ (notes ().size (), 3u);
	ASSERT_TRUE (click (w->rest_button ()));
	EXPECT_EQ (position (), after_chord + Beats (2, 0)) << "the button rests too";

	/* back by the note length, and the note by name in octave 4 goes there */
	ASSERT_NO_FATAL_FAILURE (key ("BackSpace"));
	EXPECT_TRUE (run_until ([&] { return position () == after_chord + Beats (1, 0); }));
	ASSERT_TRUE (click (w->back_button ()));
	EXPECT_EQ (position (), after_chord);
	w->piano ().grab_focus ();
	ASSERT_NO_FATAL_FAILURE (key ("ctrl+e"));
	ASSERT_TRUE (run_until ([&] { return notes ().size () == 4; }));
	EXPECT_EQ (std::get<0> (notes ().back ()), after_chord.to_ticks ());
	EXPECT_EQ (std::get<2> (notes ().back ()), 52);
	EXPECT_EQ (s->undo ().undo_depth (), depth + 4) << "a step a note, none for rests and moves";

	for (size_t left : { 3u, 2u, 1u, 0u }) {
		s->undo ().undo ();
		EXPECT_EQ (notes ().size (), left);
	}
}

TEST_F (StepEntryWindowTest, TheControlsAndActionsStepTheSettingsAsTheTablesSay)
{
	StepEntry& w = StepEntry::instance ();
	Gtk::Adjustment& d = w.divisor_adjustment ();
	Gtk::Adjustment& v = w.velocity_adjustment ();
	Gtk::Adjustment& dots = w.dot_count_adjustment ();
	Glib::RefPtr<Gtk::ToggleAction> triplet = ActionManager::get_toggle_action ("StepEditing", "toggle-triplet");

	struct Length {
		double divisor;
		bool triplet;
		int dots;
		Beats want;
		bool consistent;
	} const lengths[] = {
		{ 3, false, 0, Beats (1, 639), false },  { 2, true, 0, Beats (1, 639), true },
		{ 4, true, 0, Beats (0, 1280), true },   { 4, false, 2, Beats (1, 1440), true },
		{ 4, false, 3, Beats (1, 1680), true },  { 64, false, 0, Beats (0, 120), true },
		{ 128, false, 0, Beats (0, 60), false }, { 1, false, 0, Beats (4, 0), true },
	};
	for (Length const& l : lengths) {
		d.set_value (l.divisor);
		triplet->set_active (l.triplet);
		dots.set_value (l.dots);
		EXPECT_EQ (w.note_length (), l.want) << l.divisor << " " << l.triplet << " " << l.dots;
		EXPECT_EQ (w.length_button (0).get_inconsistent (), !l.consistent) << l.divisor;
	}
	triplet->set_active (false);
	dots.set_value (0);

	struct Step {
		char const* action;
		Gtk::Adjustment& adj;
		double from, to;
	} const steps[] = {
		{ "next-note-length", d, 4, 2 },
		{ "next-note-length", d, 1, 1 },
		{ "next-note-length", d, 5, 2 },
		{ "prev-note-length", d, 4, 8 },
		{ "prev-note-length", d, 1, 2 },
		{ "prev-note-length", d, 128, 128 },
		{ "prev-note-length", d, 3, 4 },
		{ "inc-note-length", d, 4, 3 },
		{ "dec-note-length", d, 128, 128 },
		{ "next-note-velocity", v, 80, 96 },
		{ "next-note-velocity", v, 112, 127 },
		{ "next-note-velocity", v, 127, 127 },
		{ "next-note-velocity", v, 0, 16 },
		{ "prev-note-velocity", v, 127, 112 },
		{ "prev-note-velocity", v, 16, 1 },
		{ "prev-note-velocity", v, 17, 16 },
		{ "prev-note-velocity", v, 64, 48 },
		{ "inc-note-velocity", v, 127, 127 },
		{ "dec-note-velocity", v, 0, 0 },
		{ "next-octave", w.octave_adjustment (), 10, 10 },
		{ "prev-octave", w.octave_adjustment (), 0, 0 },
		{ "octave-7", w.octave_adjustment (), 2, 7 },
	};
	for (Step const& st : steps) {
		st.adj.set_value (st.from);
		act (st.action);
		EXPECT_EQ (st.adj.get_value (), st.to) << st.action << " from " << st.from;
	}
	v.set_value (48);
	EXPECT_TRUE (w.velocity_button (0).get_inconsistent ()) << "48 has no button";
	act ("note-velocity-ff");
	EXPECT_EQ (v.get_value (), 112);
	EXPECT_TRUE (w.velocity_button (6).get_active ());
	EXPECT_FALSE (w.velocity_button (6).get_inconsistent ());
	d.set_value (4);
	v.set_value (80);
	w.octave_adjustment ().set_value (4);
}

TEST_F (StepEntryWindowTest, NotesByNameFollowTheOctaveAndStopAtTheTop)
{
	ASSERT_NO_FATAL_FAILURE (new_track ("Names"));
	StepEntry* w = open ();
	ASSERT_TRUE (w);
	struct {
		int octave;
		char const* action;
		int note; // -1: none
	} const cases[] = {
		{ 4, "insert-c", 48 },   { 4, "insert-b", 59 },       { 0, "insert-c", 0 },
		{ 10, "insert-g", 127 }, { 10, "insert-gsharp", -1 }, { 3, "insert-fsharp", 42 },
	};
	size_t count = 0;
	for (auto const& c : cases) {
		w->octave_adjustment ().set_value (c.octave);
		act (c.action);
		run_pending ();
		count += c.note >= 0;
		ASSERT_EQ (notes ().size (), count) << c.action << " in octave " << c.octave;
		if (c.note >= 0) {
			EXPECT_EQ (std::get<2> (notes ().back ()), c.note) << c.action << " in octave " << c.octave;
		}
	}
	w->octave_adjustment ().set_value (4);
}

TEST_F (StepEntryWindowTest, AnotherTrackTakingTheWindowEndsTheFirstsStepEntry)
{
	ASSERT_NO_FATAL_FAILURE (new_track ("First"));
	boost::shared_ptr<SORREL::MidiTrack> first = t;
	StepEntry* w = open ();
	ASSERT_TRUE (w);
	ASSERT_NO_FATAL_FAILURE (new_track ("Second"));
	t->set_step_editing (true);
	ASSERT_TRUE (run_until ([&] { return !first->step_editing (); })) << "the first one ended";
	EXPECT_TRUE (t->step_editing ());
	EXPECT_EQ ("Step Entry: Second", w->get_title ());
	EXPECT_TRUE (run_until ([&] { return w->get_visible (); }));
	EXPECT_EQ (w->step_editor (), lane->step_editor ());

	/* closing the window ends it and keeps the window */
	GdkEvent* ev = gdk_event_new (GDK_DELETE);
	ev->any.window = GDK_WINDOW (g_object_ref (w->get_window ()->gobj ()));
	gtk_main_do_event (ev);
	gdk_event_free (ev);
	EXPECT_TRUE (run_until ([&] { return !t->step_editing () && !w->get_visible (); }));
	EXPECT_EQ (StepEntry::existing (), w);
}

/* the piano's rest key, which the piano takes only on its release, is a
 * grid rest and nothing else: the press does not reach the program's
 * keys, where it would roll the transport */
TEST_F (StepEntryWindowTest, ThePianosRestKeyRestsByTheGridAndLeavesTheTransport)
{
	ASSERT_NO_FATAL_FAILURE (new_track ("Rest"));
	StepEntry* w = open ();
	ASSERT_TRUE (w);
	const Editing::GridType grid = ed->grid_type ();
	ed->set_grid_to (Editing::GridTypeBeatDiv2);
	const uint64_t cycles = SORREL::AudioEngine::instance ()->processed_cycles ();
	ASSERT_NO_FATAL_FAILURE (key ("space"));
	EXPECT_TRUE (run_until ([&] { return position () == Beats (0, 960); }));
	/* the engine runs a few cycles, time for a roll to begin */
	ASSERT_TRUE (run_until ([&] { return SORREL::AudioEngine::instance ()->processed_cycles () > cycles + 10; }));
	EXPECT_TRUE (s->transport ().transport_stopped ());
	EXPECT_TRUE (notes ().empty ());
	EXPECT_TRUE (w->piano ().has_focus ());
	ed->set_grid_to (grid);
}

/* every control's tooltip, content and action, and the spinners' ranges */
TEST_F (StepEntryWindowTest, TheControlsCarryTheirTooltipsActionsAndRanges)
{
	StepEntry& w = StepEntry::instance ();
	EXPECT_EQ (w.get_data ("sorrel-bindings"), (void*) StepEntry::bindings);
	ASSERT_TRUE (StepEntry::bindings);

	struct Control {
		Gtk::Button& b;
		char const* action; /* none: a plain click */
		char const* tip;    /* none: no tooltip */
		char const* label;  /* none: an image */
	} const controls[] = {
		{ w.length_button (0), "note-length-whole", "Set note length to a whole note", nullptr },
		{ w.length_button (3), "note-length-eighth", "Set note length to a eighth note", nullptr },
		{ w.length_button (5), "note-length-thirtysecond", "Set note length to a thirty-second note", nullptr },
		{ w.length_button (6), "note-length-sixtyfourth", "Set note length to a sixty-fourth note", nullptr },
		{ w.velocity_button (0), "note-velocity-ppp", "Set volume (velocity) to pianississimo", nullptr },
		{ w.velocity_button (3), "note-velocity-mp", "Set volume (velocity) to mezzo-piano", nullptr },
		{ w.velocity_button (7), "note-velocity-fff", "Set volume (velocity) to fortississimo", nullptr },
		{ w.chord_button (), "toggle-chord", "Stack inserted notes to form a chord", nullptr },
		{ w.triplet_button (), "toggle-triplet", nullptr, "3" },
		{ w.dot_button (0), "no-dotted", "Use undotted note lengths", "<b><big>-</big></b>" },
		{ w.dot_button (1), "toggle-dotted", "Use dotted (* 1.5) note lengths", "<b><big>.</big></b>" },
		{ w.dot_button (2), "toggle-double-dotted", "Use double-dotted (* 1.75) note lengths",
		  "<b><big>..</big></b>" },
		{ w.dot_button (3), "toggle-triple-dotted", "Use triple-dotted (* 1.875) note lengths",
		  "<b><big>...</big></b>" },
		{ w.sustain_button (), "sustain", "Extend selected notes by note length", "sustain" },
		{ w.rest_button (), "insert-rest", "Insert a note-length's rest", "rest" },
		{ w.grid_rest_button (), "insert-snap-rest", "Insert a grid-unit's rest", "g-rest" },
		{ w.back_button (), "back", "Move Insert Position Back by Note Length", "back" },
		{ w.next_beat_button (), nullptr, "Insert a rest until the next beat", ">beat" },
		{ w.next_bar_button (), nullptr, "Insert a rest until the next bar", ">bar" },
		{ w.edit_point_button (), "sync-to-edit-point", "Move Insert Position to Edit Point", ">EP" },
		{ w.bank_button (), nullptr, "Insert a bank change message", "+" },
		{ w.program_button (), nullptr, "Insert a program change message", "+" },
	};
	for (Control const& c : controls) {
		std::string const name = c.label ? c.label : c.action;
		EXPECT_EQ (c.b.get_tooltip_text (), c.tip ? c.tip : "") << name;
		GtkActivatable* a = GTK_ACTIVATABLE (c.b.gobj ());
		GtkAction* related = gtk_activatable_get_related_action (a);
		if (c.action) {
			EXPECT_EQ (related, ActionManager::get_action ("StepEditing", c.action)->gobj ()) << name;
			EXPECT_FALSE (gtk_activatable_get_use_action_appearance (a)) << name;
		} else {
			EXPECT_FALSE (related) << name;
		}
		Gtk::Widget* child = c.b.get_child ();
		if (!c.label) {
			EXPECT_TRUE (dynamic_cast<Gtk::Image*> (child)) << name;
		} else if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (child)) {
			EXPECT_EQ (l->get_label (), c.label) << name;
		} else {
			ADD_FAILURE () << name << ": no label";
		}
	}

	struct Range {
		Gtk::Adjustment& adj;
		double lower, upper, step, page;
	} const ranges[] = {
		{ w.channel_adjustment (), 1, 16, 1, 4 },  { w.octave_adjustment (), 0, 10, 1, 4 },
		{ w.divisor_adjustment (), 1, 128, 1, 4 }, { w.velocity_adjustment (), 0, 127, 1, 4 },
		{ w.bank_adjustment (), 0, 127, 1, 4 },    { w.program_adjustment (), 0, 127, 1, 4 },
		{ w.dot_count_adjustment (), 0, 3, 1, 1 },
	};
	for (Range const& r : ranges) {
		EXPECT_EQ (r.adj.get_lower (), r.lower);
		EXPECT_EQ (r.adj.get_upper (), r.upper);
		EXPECT_EQ (r.adj.get_step_increment (), r.step);
		EXPECT_EQ (r.adj.get_page_increment (), r.page);
		EXPECT_EQ (r.adj.get_page_size (), 0);
	}
	EXPECT_EQ (w.divisor_spin ().get_digits (), 0u);
}
