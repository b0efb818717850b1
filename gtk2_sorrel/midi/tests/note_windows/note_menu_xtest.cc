/* The context menu of a note, opened by a right click on the note in a
 * running program: what it offers for the notes selected, its Edit...
 * opening the note dialog, its Legatize and its Delete acting on the
 * selected notes as one undo step each; and the keys that ask for a channel or a velocity. */
#include <functional>

#include <glibmm/main.h>
#include <gtkmm/menuitem.h>

#include "editor/editor.h"
#include "editor/editor_context_menus.h"
#include "editor/visual_change_queue.h"
#include "lanes/selection.h"
#include "midi/edit_note_dialog.h"
#include "midi/midi_note_dialogs.h"
#include "note_window_fixture.h"
#include "sorrel/session_undo.h"
#include "tableau/canvas.h"

namespace {

struct Entry {
	std::string label;
	bool sensitive;
	bool operator== (Entry const& o) const { return label == o.label && sensitive == o.sensitive; }
};

std::ostream&
operator<< (std::ostream& o, Entry const& e)
{
	return o << e.label << (e.sensitive ? "" : " (off)");
}

std::vector<Entry>
entries (Gtk::Menu& m)
{
	std::vector<Entry> v;
	for (Gtk::Widget* w : m.get_children ()) {
		Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
		Gtk::Label* l = i ? dynamic_cast<Gtk::Label*> (i->get_child ()) : 0;
		v.push_back ({ l ? std::string (l->get_text ()) : "-", w->get_sensitive () });
	}
	return v;
}

Gtk::MenuItem*
entry (Gtk::Menu& m, std::string const& label)
{
	for (Gtk::Widget* w : m.get_children ()) {
		Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
		Gtk::Label* l = i ? dynamic_cast<Gtk::Label*> (i->get_child ()) : 0;
		if (l && l->get_text () == label) {
			return i;
		}
	}
	return nullptr;
}

class NoteMenuTest : public NoteWindowTest
{
protected:
	void SetUp () override
	{
		NoteWindowTest::SetUp ();
		/* 480 samples a pixel: 50 pixels a beat at 120 per minute */
		ed->reposition_and_zoom (0, 480);
		ASSERT_TRUE (run_until ([&] { return ed->visual_changes ().pending ().pending == 0; }));
		ed->set_mouse_mode (Editing::MouseContent, true);
		run_pending ();
	}
	void TearDown () override
	{
		ed->context_menus ().note_context_menu ().popdown ();
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			if (EditNoteDialog* d = dynamic_cast<EditNoteDialog*> (w)) {
				if (d->get_visible ()) {
					d->response (Gtk::RESPONSE_CANCEL);
				}
			}
		}
		run_pending ();
		ed->set_mouse_mode (Editing::MouseObject, true);
		NoteWindowTest::TearDown ();
	}

	NoteBase* note_at_beat (int b)
	{
		for (auto const& e : v->events ()) {
			if (e.first->time () == Horolog::Beats (b, 0)) {
				return e.second;
			}
		}
		return nullptr;
	}
	/* a right click in the middle of the note */
	void right_click (NoteBase* n)
	{
		Gtk::Widget* canvas = dynamic_cast<Gtk::Widget*> (n->item ()->canvas ());
		int x, y;
		ASSERT_TRUE (canvas && screen_origin (*canvas, x, y));
		const SorrelCanvas::Rect r = n->item ()->item_to_window (n->item ()->bounding_box ());
		ASSERT_TRUE (click_at (x + (int) ((r.x0 + r.x1) / 2), y + (int) ((r.y0 + r.y1) / 2), 3));
		ASSERT_TRUE (run_until ([&] { return ed->context_menus ().note_context_menu ().get_mapped (); }));
	}
};

} // namespace

TEST_F (NoteMenuTest, TheNoteMenuOffersWhatTheSelectionAllows)
{
	ASSERT_NO_FATAL_FAILURE (make_region ("menu", { { 2 * B, B, 60 }, { 4 * B, B, 62 }, { 6 * B, B, 64 } }));
	MidiTimeAxisView* lane = dynamic_cast<MidiTimeAxisView*> (ed->rtav_from_route (track));
	ASSERT_TRUE (lane);
	lane->set_height (300);
	run_pending ();
	ASSERT_GT (v->note_height (), 6.0) << "rows the pointer can hit";
	/* a right click on a note that is not selected selects it alone first;
	 * one on a selected note keeps the selection */
	std::vector<Entry> const one = { { "Delete", true },      { "Edit...", true },     { "Transpose...", true },
					 { "Legatize", false },   { "Quantize...", true }, { "Remove Overlap", false },
					 { "Transform...", true } };
	struct Case {
		std::vector<int> selected;
		int clicked;
		std::vector<int> after;
		std::vector<Entry> want;
	} const cases[] = {
		{ {}, 6, { 6 }, one },
		{ { 4 }, 4, { 4 }, one },
		{ { 4 }, 6, { 6 }, one },
		{ { 2, 4 },
		  4,
		  { 2, 4 },
		  { { "Delete", true },
		    { "Edit...", false },
		    { "Transpose...", true },
		    { "Legatize", true },
		    { "Quantize...", true },
		    { "Remove Overlap", true },
		    { "Transform...", true } } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (testing::Message () << c.selected.size () << " selected, clicked at " << c.clicked);
		v->clear_selection ();
		for (int b : c.selected) {
			v->add_to_selection (note_at_beat (b));
		}
		ASSERT_NO_FATAL_FAILURE (right_click (note_at_beat (c.clicked)));
		EXPECT_EQ (entries (ed->context_menus ().note_context_menu ()), c.want);
		ed->context_menus ().note_context_menu ().popdown ();
		run_pending ();
		std::vector<int> after;
		for (int b : { 2, 4, 6 }) {
			if (note_at_beat (b)->selected ()) {
				after.push_back (b);
			}
		}
		EXPECT_EQ (after, c.after);
	}

	/* one note: Edit... opens the note dialog on it */
	v->clear_selection ();
	v->add_to_selection (note_at_beat (4));
	ASSERT_NO_FATAL_FAILURE (right_click (note_at_beat (4)));
	entry (ed->context_menus ().note_context_menu (), "Edit...")->activate ();
	ed->context_menus ().note_context_menu ().popdown ();
	EditNoteDialog* d = nullptr;
	EXPECT_TRUE (run_until ([&] {
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			if ((d = dynamic_cast<EditNoteDialog*> (w)) && d->get_mapped ()) {
				return true;
			}
		}
		return false;
	}));
	ASSERT_TRUE (d);
	d->response (Gtk::RESPONSE_CANCEL);
	run_pending ();

	/* two notes: Legatize stretches the first to the second, one step */
	v->clear_selection ();
	v->add_to_selection (note_at_beat (2));
	v->add_to_selection (note_at_beat (4));
	{
		const uint32_t before = s->undo ().undo_depth ();
		ASSERT_NO_FATAL_FAILURE (right_click (note_at_beat (4)));
		entry (ed->context_menus ().note_context_menu (), "Legatize")->activate ();
		ed->context_menus ().note_context_menu ().popdown ();
		run_pending ();
		EXPECT_EQ (notes_of (src->model ()).front (), N (2 * B, 2 * B, 60, 0, 100));
		EXPECT_EQ (s->undo ().undo_depth (), before + 1);
		EXPECT_EQ (s->undo ().next_undo (), "legatize");
		s->undo ().undo ();
		run_pending ();
		EXPECT_EQ (notes_of (src->model ()).front (), N (2 * B, B, 60, 0, 100));
	}

	/* two notes: Delete takes both out as one step */
	v->clear_selection ();
	v->add_to_selection (note_at_beat (2));
	v->add_to_selection (note_at_beat (4));
	const uint32_t depth = s->undo ().undo_depth ();
	ASSERT_NO_FATAL_FAILURE (right_click (note_at_beat (2)));
	entry (ed->context_menus ().note_context_menu (), "Delete")->activate ();
	ed->context_menus ().note_context_menu ().popdown ();
	run_pending ();
	EXPECT_EQ (notes_of (src->model ()), Ns ({ N (6 * B, B, 64, 0, 100) }));
	EXPECT_EQ (s->undo ().undo_depth (), depth + 1);
	s->undo ().undo ();
	EXPECT_EQ (notes_of (src->model ()).size (), 3u);
}

/* With notes selected and the pointer over the region, c asks for a
 * channel and v for a velocity, each given to the selected notes as one
 * undo step. */
TEST_F (NoteMenuTest, TheCAndVKeysAskForAChannelAndAVelocity)
{
	ASSERT_NO_FATAL_FAILURE (make_region ("keys", { { 2 * B, B, 60 }, { 4 * B, B, 62 }, { 6 * B, B, 64 } }));
	MidiTimeAxisView* lane = dynamic_cast<MidiTimeAxisView*> (ed->rtav_from_route (track));
	ASSERT_TRUE (lane);
	lane->set_height (300);
	run_pending ();
	v->clear_selection ();
	v->add_to_selection (note_at_beat (2));
	v->add_to_selection (note_at_beat (4));
	/* the pointer onto the region from outside it: the view takes the keys */
	{
		Gtk::Widget* canvas = dynamic_cast<Gtk::Widget*> (v->get_canvas_group ()->canvas ());
		int x, y;
		ASSERT_TRUE (canvas && screen_origin (*canvas, x, y));
		const SorrelCanvas::Rect r =
			note_at_beat (6)->item ()->item_to_window (note_at_beat (6)->item ()->bounding_box ());
		ASSERT_TRUE (move_pointer (x + (int) r.x1 + 400, y + (int) r.y1));
		ASSERT_TRUE (move_pointer (x + (int) r.x1 + 20, y + (int) r.y1));
	}
	const uint32_t depth = s->undo ().undo_depth ();
	struct Case {
		char const* key;
		std::function<void (Gtk::Dialog*)> answer;
		Ns want;
		char const* undo_name;
	} const cases[] = {
		{ "c",
		  [] (Gtk::Dialog* d) {
			  MidiChannelDialog* c = dynamic_cast<MidiChannelDialog*> (d);
			  ASSERT_TRUE (c);
			  c->button (4).set_active (true);
			  c->response (Gtk::RESPONSE_OK);
		  },
		  { N (2 * B, B, 60, 4, 100), N (4 * B, B, 62, 4, 100), N (6 * B, B, 64, 0, 100) },
		  "channel edit" },
		{ "v",
		  [] (Gtk::Dialog* d) {
			  MidiVelocityDialog* c = dynamic_cast<MidiVelocityDialog*> (d);
			  ASSERT_TRUE (c);
			  c->spinner ().set_value (30);
			  c->response (Gtk::RESPONSE_OK);
		  },
		  { N (2 * B, B, 60, 4, 30), N (4 * B, B, 62, 4, 30), N (6 * B, B, 64, 0, 100) },
		  "velocity edit" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.key);
		bool answered = false;
		sigc::connection poll = Glib::signal_timeout ().connect (
			[&] () {
				for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
					Gtk::Dialog* d = dynamic_cast<Gtk::Dialog*> (w);
					if (d && d->get_mapped () &&
					    (dynamic_cast<MidiChannelDialog*> (d) ||
					     dynamic_cast<MidiVelocityDialog*> (d))) {
						c.answer (d);
						answered = true;
						return false;
					}
				}
				return true;
			},
			20);
		ASSERT_TRUE (xdo ({ "key", c.key }));
		EXPECT_TRUE (run_until ([&] { return answered; }));
		poll.disconnect ();
		EXPECT_TRUE (run_until ([&] { return notes_of (src->model ()) == c.want; }));
		EXPECT_EQ (s->undo ().next_undo (), c.undo_name);
	}
	EXPECT_EQ (s->undo ().undo_depth (), depth + 2);
}
