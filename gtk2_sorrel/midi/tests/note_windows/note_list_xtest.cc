/* The note list of a MIDI region in a running program, opened by the
 * region action: its rows are the region's notes in order; a typed cell,
 * a wheel turn and the delete key change the notes as one undo step each,
 * and the rows follow the model, undo included. */
#include <set>

#include <gdk/gdkkeysyms.h>
#include <gtkmm/combobox.h>
#include <gtkmm/entry.h>

#include "guikit/action_manager.h"
#include "guikit/keyboard.h"
#include "sorrel/parameter_descriptor.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/session_undo.h"

#include "config/ui_configuration.h"
#include "editor/region_actions.h"
#include "lanes/selection.h"
#include "midi/midi_list_editor.h"
#include "note_window_fixture.h"
#include "tests/midi_probe.h"

namespace {

typedef std::vector<std::string> Row;

class NoteListTest : public NoteWindowTest
{
protected:
	MidiListEditor* list = nullptr;

	void TearDown () override
	{
		if (list) {
			list->hide ();
		}
		NoteWindowTest::TearDown ();
	}

	void open_list ()
	{
		RegionSelection rs;
		rs.push_back (v);
		ed->get_selection ().set (rs);
		run_pending ();
		ASSERT_EQ (ed->get_selection ().regions.size (), 1u);
		/* as the pointer leaving the canvas for the menu makes it */
		ed->region_actions ().sensitize_the_right_actions (true);
		run_pending ();
		Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Region", "show-region-list-editor");
		ASSERT_TRUE (a->get_sensitive ());
		a->activate ();
		ASSERT_TRUE (run_until ([&] { return (list = v->list_editor ()) && list->get_mapped (); }));
	}

	/* a wheel step over the middle of a cell, as the pointer gives it;
	 * whether the list took it */
	bool scroll_cell (std::string const& row, int column, GdkScrollDirection dir, guint state)
	{
		Gdk::Rectangle r;
		list->view ().get_cell_area (Gtk::TreeModel::Path (row), *list->view ().get_column (column), r);
		GdkEventScroll ev = {};
		ev.type = GDK_SCROLL;
		ev.direction = dir;
		ev.state = state;
		ev.x = r.get_x () + r.get_width () / 2;
		ev.y = r.get_y () + r.get_height () / 2;
		return list->scroll_event (&ev);
	}

	/* what the rows show: start, channel, number, name, velocity, length */
	std::vector<Row> shown ()
	{
		std::vector<Row> r;
		Gtk::TreeView& tv = list->view ();
		for (Gtk::TreeModel::Row const& row : list->rows ()->children ()) {
			Row texts;
			for (int c = 0; c < 6; ++c) {
				Gtk::TreeViewColumn* col = tv.get_column (c);
				col->cell_set_cell_data (list->rows (), row, false, false);
				Gtk::CellRendererText* cell =
					dynamic_cast<Gtk::CellRendererText*> (tv.get_column_cell_renderer (c));
				texts.push_back (cell->property_text ().get_value ());
			}
			r.push_back (texts);
		}
		return r;
	}

	void select_rows (std::vector<int> const& rows)
	{
		list->view ().get_selection ()->unselect_all ();
		for (int i : rows) {
			list->view ().get_selection ()->select (Gtk::TreeModel::Path (std::to_string (i)));
		}
	}

	/* a cell edited as the user does, these rows selected: its entry takes
	 * the text and Return */
	void type_into (int row, int column, std::string const& text, std::vector<int> const& rows)
	{
		Gtk::TreeView& tv = list->view ();
		tv.set_cursor (Gtk::TreeModel::Path (std::to_string (row)), *tv.get_column (column), true);
		run_pending ();
		/* the cursor selected its row alone: the others join it, as
		 * Control-clicks would */
		for (int i : rows) {
			tv.get_selection ()->select (Gtk::TreeModel::Path (std::to_string (i)));
		}
		Gtk::Entry* entry = nullptr;
		for (Gtk::Widget* w : tv.get_children ()) {
			entry = entry ? entry : dynamic_cast<Gtk::Entry*> (w);
		}
		ASSERT_TRUE (entry) << "the cell is being edited";
		entry->set_text (text);
		entry->activate ();
		run_pending ();
	}

	void key_release (guint keyval, guint state = 0) { key (GDK_KEY_RELEASE, keyval, state); }
	void key_press (guint keyval) { key (GDK_KEY_PRESS, keyval, 0); }
	void key (GdkEventType type, guint keyval, guint state)
	{
		/* while a cell edits its widget has the focus, and what it
		 * leaves goes up to the view */
		Gtk::Widget* editing = editing_widget ();
		Gtk::Widget* to = editing ? editing : &list->view ();
		GdkEvent* e = gdk_event_new (type);
		e->key.window = GDK_WINDOW (g_object_ref (to->get_window ()->gobj ()));
		e->key.keyval = keyval;
		e->key.state = state;
		if (editing) {
			gtk_propagate_event (to->gobj (), e);
		} else {
			gtk_widget_event (to->gobj (), e);
		}
		gdk_event_free (e);
		run_pending ();
	}

	/* the editing widget the view holds, or null */
	Gtk::Widget* editing_widget ()
	{
		for (Gtk::Widget* w : list->view ().get_children ()) {
			if (dynamic_cast<Gtk::Entry*> (w) || dynamic_cast<Gtk::ComboBox*> (w)) {
				return w;
			}
		}
		return nullptr;
	}

	/* the row and view column of the cell being edited, or ("", -1) */
	std::pair<std::string, int> edited_cell ()
	{
		if (!editing_widget ()) {
			return { "", -1 };
		}
		Gtk::TreeModel::Path path;
		Gtk::TreeViewColumn* col = nullptr;
		list->view ().get_cursor (path, col);
		return { path.to_string (), col ? GPOINTER_TO_INT (col->get_data ("colnum")) : -1 };
	}

	void start_edit (int row, int column)
	{
		Gtk::TreeView& tv = list->view ();
		tv.set_cursor (Gtk::TreeModel::Path (std::to_string (row)), *tv.get_column (column), true);
		run_pending ();
	}

	/* the Length cell pops its choices up as it starts, and closing them
	 * ends its edit, as Escape in the menu does */
	void close_length_menu ()
	{
		if (Gtk::ComboBox* combo = dynamic_cast<Gtk::ComboBox*> (editing_widget ())) {
			combo->popdown ();
			run_pending ();
		}
	}
};

std::string
name_of (int note)
{
	return SORREL::ParameterDescriptor::midi_note_name (note, true);
}

} // namespace

TEST_F (NoteListTest, RowsAreTheRegionsNotesInOrder)
{
	/* made out of order; a quarter beat, a tick more, and two beats */
	ASSERT_NO_FATAL_FAILURE (
		make_region ("Rows", { { 4 * B + 960, 481, 62 }, { 2 * B, B / 4, 60 }, { 9 * B, 2 * B, 67 } }));
	ASSERT_NO_FATAL_FAILURE (open_list ());
	EXPECT_EQ (shown (), (std::vector<Row> { { "1|3|0", "1", "60", name_of (60), "100", "Quarter" },
						 { "2|1|960", "1", "62", name_of (62), "100", "481" },
						 { "3|2|0", "1", "67", name_of (67), "100", "3840" } }));
	EXPECT_EQ (list->note_at (Gtk::TreeModel::Path ("1"))->note (), 62);

	/* an edit on the canvas shows in the list */
	v->start_note_diff_command ("test transpose");
	v->change_note_note (v->find_canvas_note (list->note_at (Gtk::TreeModel::Path ("0"))), 61, false);
	v->apply_diff ();
	ASSERT_TRUE (run_until ([&] { return shown ()[0][2] == "61"; }));
	s->undo ().undo ();
	ASSERT_TRUE (run_until ([&] { return shown ()[0][2] == "60"; }));
}

TEST_F (NoteListTest, ATypedCellChangesTheSelectedNotesByTheSameDifference)
{
	/* one beat on 60 and half a beat on 64 */
	ASSERT_NO_FATAL_FAILURE (make_region ("Typed", { { 2 * B, B, 60 }, { 4 * B, B / 2, 64 }, { 6 * B, B, 70 } }));
	SORREL::MidiModel& m = src->model ();
	const Ns before = notes_of (m);
	ASSERT_NO_FATAL_FAILURE (open_list ());

	struct Case {
		char const* what;
		int column;
		std::string text;
		Ns after; // before, when nothing changes
	};
	const Ns same = before;
	const std::vector<Case> cases = {
		{ "note number",
		  2,
		  "62",
		  { N (2 * B, B, 62, 0, 100), N (4 * B, B / 2, 66, 0, 100), N (6 * B, B, 70, 0, 100) } },
		{ "note name",
		  3,
		  name_of (65),
		  { N (2 * B, B, 65, 0, 100), N (4 * B, B / 2, 69, 0, 100), N (6 * B, B, 70, 0, 100) } },
		{ "velocity",
		  4,
		  "90",
		  { N (2 * B, B, 60, 0, 90), N (4 * B, B / 2, 64, 0, 90), N (6 * B, B, 70, 0, 100) } },
		{ "channel 3, stored as 2",
		  1,
		  "3",
		  { N (2 * B, B, 60, 2, 100), N (4 * B, B / 2, 64, 2, 100), N (6 * B, B, 70, 0, 100) } },
		{ "a start is not taken", 0, "5|1|0", same },
		{ "a name of no note", 3, "nonsense", same },
		{ "the velocity it has", 4, "100", same },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		const uint32_t depth = s->undo ().undo_depth ();
		ASSERT_NO_FATAL_FAILURE (type_into (0, c.column, c.text, { 0, 1 }));
		EXPECT_EQ (notes_of (m), c.after);
		EXPECT_EQ (s->undo ().undo_depth (), depth + (c.after == same ? 0 : 1));
		if (s->undo ().undo_depth () > depth) {
			s->undo ().undo ();
			run_pending ();
		}
		EXPECT_EQ (notes_of (m), before);
		EXPECT_EQ (shown ()[1][2], "64") << "the rows follow undo";
	}
}

TEST_F (NoteListTest, TheDeleteKeyTakesTheSelectedNotesOutAsOneStep)
{
	ASSERT_NO_FATAL_FAILURE (make_region ("Delete", { { 2 * B, B, 60 }, { 4 * B, B / 4, 64 }, { 6 * B, B, 70 } }));
	SORREL::MidiModel& m = src->model ();
	const Ns before = notes_of (m);
	ASSERT_NO_FATAL_FAILURE (open_list ());
	const uint32_t depth = s->undo ().undo_depth ();

	select_rows ({ 0, 1 });
	key_release (GDK_Delete);
	EXPECT_EQ (notes_of (m), (Ns { N (6 * B, B, 70, 0, 100) }));
	EXPECT_EQ (s->undo ().undo_depth (), depth + 1);
	EXPECT_EQ (list->rows ()->children ().size (), 1u);

	s->undo ().undo ();
	run_pending ();
	EXPECT_EQ (notes_of (m), before);
	EXPECT_EQ (list->rows ()->children ().size (), 3u);
}

TEST_F (NoteListTest, AWheelTurnStepsTheNotesUnderIt)
{
	ASSERT_NO_FATAL_FAILURE (make_region ("Wheel", { { 2 * B, B, 60 }, { 4 * B, B / 4, 64 }, { 6 * B, B, 70 } }));
	SORREL::MidiModel& m = src->model ();
	const Ns before = notes_of (m);
	ASSERT_NO_FATAL_FAILURE (open_list ());
	const uint32_t depth = s->undo ().undo_depth ();

	/* up over the velocity of a selected row: every selected note, and
	 * the same rows selected again */
	select_rows ({ 0, 2 });
	Gdk::Rectangle r = screen_cell (list->view (), "0", 4);
	ASSERT_TRUE (move_pointer (r.get_x () + r.get_width () / 2, r.get_y () + r.get_height () / 2));
	ASSERT_TRUE (xdo ({ "click", "4" }));
	ASSERT_TRUE (run_until ([&] { return s->undo ().undo_depth () == depth + 1; }));
	EXPECT_EQ (notes_of (m),
		   (Ns { N (2 * B, B, 60, 0, 101), N (4 * B, B / 4, 64, 0, 100), N (6 * B, B, 70, 0, 101) }));
	EXPECT_EQ (list->view ().get_selection ()->count_selected_rows (), 2);

	/* down over the length of an unselected quarter-beat note: zero, then
	 * a tick at the least */
	r = screen_cell (list->view (), "1", 5);
	ASSERT_TRUE (move_pointer (r.get_x () + r.get_width () / 2, r.get_y () + r.get_height () / 2));
	ASSERT_TRUE (xdo ({ "click", "5" }));
	ASSERT_TRUE (run_until ([&] { return s->undo ().undo_depth () == depth + 2; }));
	EXPECT_EQ (std::get<1> (notes_of (m)[1]), 0);
	EXPECT_EQ (list->view ().get_selection ()->count_selected_rows (), 1) << "only the row under the pointer";
	ASSERT_TRUE (xdo ({ "click", "5" }));
	ASSERT_TRUE (run_until ([&] { return s->undo ().undo_depth () == depth + 3; }));
	EXPECT_EQ (std::get<1> (notes_of (m)[1]), 1);

	for (int i = 0; i < 3; ++i) {
		s->undo ().undo ();
	}
	run_pending ();
	EXPECT_EQ (notes_of (m), before);
}

/* with "sound-midi-notes" on, each change of the selected rows plays the
 * selected notes on the region's track; off, nothing is heard */
TEST_F (NoteListTest, SelectedRowsSoundTheirNotesWhenAsked)
{
	ASSERT_NO_FATAL_FAILURE (make_region ("Sound", { { 0, B, 60 }, { B, B, 64 }, { 2 * B, B, 67 } }));
	boost::shared_ptr<Probe> probe (new Probe);
	ASSERT_EQ (0, track->add_processor (boost::shared_ptr<SORREL::PluginInsert> (new SORREL::PluginInsert (
						    *s, "probe", [probe] () { return probe; }, 2)),
					    0));
	ASSERT_NO_FATAL_FAILURE (open_list ());
	/* what came once the players have gone (each ends after 100 ms) */
	auto heard = [&] (size_t from) {
		for (int i = 0; i < 50; ++i) {
			run_pending ();
			g_usleep (10000);
		}
		return probe->since (from);
	};

	UIConfiguration::instance ().set_sound_midi_notes (false);
	size_t n = probe->count;
	select_rows ({ 1 });
	EXPECT_TRUE (heard (n).empty ()) << "off: nothing sounds";

	UIConfiguration::instance ().set_sound_midi_notes (true);
	n = probe->count;
	select_rows ({ 0, 2 });
	/* the last change holds both notes; each is ended by its player */
	std::vector<Msg> const ons { { 0x90, 60, 100 }, { 0x90, 67, 100 } };
	std::vector<Msg> got, last_ons;
	auto count_of = [&] (uint8_t status) {
		return std::count_if (got.begin (), got.end (),
				      [status] (Msg const& m) { return (m[0] & 0xf0) == status; });
	};
	/* the players end in their own time, later on a busy machine */
	EXPECT_TRUE (run_until ([&] {
		got = probe->since (n);
		last_ons.clear ();
		for (Msg const& m : got) {
			if ((m[0] & 0xf0) == 0x90) {
				last_ons.push_back (m);
			}
		}
		return last_ons.size () >= 2 && std::vector<Msg> (last_ons.end () - 2, last_ons.end ()) == ons &&
		       count_of (0x80) == count_of (0x90) * 2;
	}));
	UIConfiguration::instance ().set_sound_midi_notes (false);
	ASSERT_GE (last_ons.size (), 2u);
	EXPECT_EQ (std::vector<Msg> (last_ons.end () - 2, last_ons.end ()), ons);
	EXPECT_EQ (count_of (0x80), count_of (0x90) * 2)
		<< "every note ended (twice: at its time and as its player goes)";
}

/* the Length cell reads a count without a separator as ticks, one with a
 * point or a comma as beats, and otherwise a length name */
TEST_F (NoteListTest, TheLengthCellTakesTicksBeatsAndNames)
{
	/* one beat, and half a beat */
	ASSERT_NO_FATAL_FAILURE (make_region ("Lengths", { { 2 * B, B, 60 }, { 4 * B, B / 2, 64 } }));
	SORREL::MidiModel& m = src->model ();
	const Ns before = notes_of (m);
	ASSERT_NO_FATAL_FAILURE (open_list ());
	ASSERT_EQ (shown ()[1][5], "Half");

	struct Case {
		int row;
		std::string text;
		int64_t length; // of the row's note after; 0: nothing changes
	};
	const std::vector<Case> cases = {
		{ 0, "960", B / 2 },     { 0, "0.5", B / 2 }, { 0, "0,5", B / 2 }, { 0, "1.25", B + B / 4 },
		{ 0, "Quarter", B / 4 }, { 0, "0", 0 },       { 0, "-2", 0 },      { 0, "0,0", 0 },
		{ 0, "Dotted", 0 },      { 1, "Half", 0 },    { 0, "1e300", 0 },   { 0, "inf", 0 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.text);
		const uint32_t depth = s->undo ().undo_depth ();
		/* the texts a length name or a count can be, as a text
		 * cell's entry would give them */
		select_rows ({ c.row });
		Gtk::Entry entry;
		g_signal_emit_by_name (list->view ().get_column_cell_renderer (5)->gobj (), "editing-started",
				       GTK_CELL_EDITABLE (entry.gobj ()), std::to_string (c.row).c_str ());
		list->edited (std::to_string (c.row), c.text);
		run_pending ();
		if (c.length) {
			ASSERT_EQ (s->undo ().undo_depth (), depth + 1);
			EXPECT_EQ (s->undo ().next_undo (), "change note length");
			EXPECT_EQ (std::get<1> (notes_of (m)[c.row]), c.length);
			s->undo ().undo ();
			run_pending ();
		} else {
			EXPECT_EQ (s->undo ().undo_depth (), depth);
		}
		EXPECT_EQ (notes_of (m), before);
	}

	/* a name chosen from the cell's own drop-down */
	ASSERT_NO_FATAL_FAILURE (start_edit (0, 5));
	Gtk::ComboBox* combo = dynamic_cast<Gtk::ComboBox*> (editing_widget ());
	ASSERT_TRUE (combo) << "the length is chosen from a list";
	int half = -1, i = 0;
	for (Gtk::TreeModel::Row const& r : combo->get_model ()->children ()) {
		std::string name;
		r.get_value (1, name);
		half = name == "Half" ? i : half;
		++i;
	}
	ASSERT_EQ (i, 8);
	combo->set_active (half);
	/* as a choice from its menu leaves it: chosen, and the menu closed */
	g_object_set (combo->gobj (), "editing-canceled", FALSE, NULL);
	close_length_menu ();
	EXPECT_EQ (edited_cell ().second, -1);
	EXPECT_EQ (std::get<1> (notes_of (m)[0]), B / 2);
	EXPECT_EQ (shown ()[0][5], "Half");
	s->undo ().undo ();
	run_pending ();
	EXPECT_FALSE (gtk_grab_get_current ()) << "no menu of the cell is left up";
}

/* Insert copies the cursor's note and starts on its number; the primary
 * modifier's r and z redo and undo; Tab, Up and Down move the edit; the
 * delete keys wait for the edit to end */
TEST_F (NoteListTest, KeysInsertUndoAndMoveTheEdit)
{
	ASSERT_NO_FATAL_FAILURE (make_region ("Keys", { { 2 * B, B, 60 }, { 4 * B, B / 4, 64 } }));
	SORREL::MidiModel& m = src->model ();
	const Ns before = notes_of (m);
	ASSERT_NO_FATAL_FAILURE (open_list ());
	const uint32_t depth = s->undo ().undo_depth ();

	list->view ().set_cursor (Gtk::TreeModel::Path ("0"));
	run_pending ();
	key_release (GDK_Insert);
	EXPECT_EQ (notes_of (m),
		   (Ns { N (2 * B, B, 60, 0, 100), N (2 * B, B, 60, 0, 100), N (4 * B, B / 4, 64, 0, 100) }));
	EXPECT_EQ (s->undo ().next_undo (), "insert new note");
	EXPECT_EQ (edited_cell (), std::make_pair (std::string ("1"), 2)) << "the copy's number is being edited";
	{
		SORREL::MidiModel::ReadLock lm (m.read_lock ());
		std::set<Tessera::event_id_t> ids;
		for (auto const& n : m.notes ()) {
			ids.insert (n->id ());
		}
		EXPECT_EQ (ids.size (), 3u) << "the copy is a note of its own";
	}

	/* BackSpace while the cell is edited deletes nothing */
	select_rows ({ 0 });
	key_release (GDK_BackSpace);
	EXPECT_EQ (notes_of (m).size (), 3u);
	key_press (GDK_Escape);
	EXPECT_EQ (edited_cell ().second, -1);

	const guint primary = Guikit::Keyboard::PrimaryModifier;
	key_release (GDK_Z, primary | GDK_SHIFT_MASK);
	EXPECT_EQ (notes_of (m).size (), 3u) << "upper-case Z is not taken";
	key_release (GDK_z, primary);
	EXPECT_EQ (notes_of (m), before);
	EXPECT_EQ (s->undo ().undo_depth (), depth);
	key_release (GDK_r, primary);
	EXPECT_EQ (notes_of (m).size (), 3u);
	key_release (GDK_z, primary);
	ASSERT_EQ (notes_of (m), before);

	struct Move {
		int row, column;
		guint key;
		std::pair<std::string, int> to;
	};
	const std::vector<Move> moves = {
		{ 0, 2, GDK_Tab, { "0", 3 } },
		{ 0, 2, GDK_Down, { "1", 2 } },
		{ 1, 4, GDK_Up, { "0", 4 } },
		{ 0, 2, GDK_Up, { "0", 2 } }, // no row above: the same cell again
	};
	for (Move const& mv : moves) {
		SCOPED_TRACE (std::to_string (mv.row) + "/" + std::to_string (mv.column));
		ASSERT_NO_FATAL_FAILURE (start_edit (mv.row, mv.column));
		ASSERT_EQ (edited_cell (), std::make_pair (std::to_string (mv.row), mv.column));
		key_press (mv.key);
		EXPECT_EQ (edited_cell (), mv.to);
		key_press (GDK_Escape);
		EXPECT_EQ (edited_cell ().second, -1);
		EXPECT_FALSE (gtk_grab_get_current ()) << "no menu of the cell is left up";
	}
	EXPECT_EQ (notes_of (m), before) << "moving the edit changes no note";
	EXPECT_EQ (s->undo ().undo_depth (), depth);

	/* after the edit, BackSpace takes the selected notes */
	select_rows ({ 0, 1 });
	key_release (GDK_BackSpace);
	EXPECT_TRUE (notes_of (m).empty ());
	EXPECT_EQ (s->undo ().next_undo (), "delete notes (from list)");
	s->undo ().undo ();
	run_pending ();
}

/* a wheel turn over a Start cell moves only the note under the pointer
 * when its row is not selected: a quarter beat, or 1/64 with the
 * secondary modifier alone, and never before zero */
TEST_F (NoteListTest, AWheelTurnOverAStartMovesTheNoteUnderIt)
{
	/* a tenth of a beat in, and two beats in */
	ASSERT_NO_FATAL_FAILURE (make_region ("Starts", { { B / 10, B, 60 }, { 2 * B, B, 64 } }));
	SORREL::MidiModel& m = src->model ();
	const Ns before = notes_of (m);
	ASSERT_NO_FATAL_FAILURE (open_list ());

	const guint secondary = Guikit::Keyboard::SecondaryModifier;
	const guint primary = Guikit::Keyboard::PrimaryModifier;
	struct Case {
		int row;
		GdkScrollDirection dir;
		guint state;
		int64_t start; // of the row's note after
	};
	const std::vector<Case> cases = {
		{ 1, GDK_SCROLL_UP, 0, 2 * B + B / 4 },
		{ 1, GDK_SCROLL_RIGHT, secondary, 2 * B + B / 64 },
		{ 1, GDK_SCROLL_LEFT, secondary | primary, 2 * B - B / 4 }, // not the secondary alone
		{ 0, GDK_SCROLL_DOWN, 0, 0 },                               // not before zero
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.row * 10 + c.dir);
		select_rows ({ 1 - c.row });
		EXPECT_TRUE (scroll_cell (std::to_string (c.row), 0, c.dir, c.state));
		EXPECT_EQ (s->undo ().next_undo (), "edit note start");
		Ns want = before;
		std::get<0> (want[c.row]) = c.start;
		std::sort (want.begin (), want.end ());
		EXPECT_EQ (notes_of (m), want);
		const std::vector<Gtk::TreeModel::Path> sel = list->view ().get_selection ()->get_selected_rows ();
		ASSERT_EQ (sel.size (), 1u) << "only the row under the pointer";
		EXPECT_EQ (sel[0].to_string (), std::to_string (c.row));
		s->undo ().undo ();
		run_pending ();
		ASSERT_EQ (notes_of (m), before);
	}
}

/* a wheel step moves a start or a length by its whole step in ticks,
 * also from a tick that a beat count cannot hold exactly */
TEST_F (NoteListTest, AWheelStepIsExactFromAnyTick)
{
	ASSERT_NO_FATAL_FAILURE (make_region ("Ticks", { { 2 * B + 77, 333, 60 } }));
	SORREL::MidiModel& m = src->model ();
	const Ns before = notes_of (m);
	ASSERT_NO_FATAL_FAILURE (open_list ());

	const guint secondary = Guikit::Keyboard::SecondaryModifier;
	struct Case {
		int column;
		GdkScrollDirection dir;
		guint state;
		int64_t start, length; // of the note after
	};
	const std::vector<Case> cases = {
		{ 0, GDK_SCROLL_UP, 0, 2 * B + 77 + B / 4, 333 },
		{ 0, GDK_SCROLL_DOWN, 0, 2 * B + 77 - B / 4, 333 },
		{ 0, GDK_SCROLL_UP, secondary, 2 * B + 77 + B / 64, 333 },
		{ 0, GDK_SCROLL_DOWN, secondary, 2 * B + 77 - B / 64, 333 },
		{ 5, GDK_SCROLL_UP, 0, 2 * B + 77, 333 + B / 4 },
		{ 5, GDK_SCROLL_DOWN, secondary, 2 * B + 77, 333 - B / 64 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.column * 100 + c.dir * 10 + (c.state ? 1 : 0));
		list->view ().get_selection ()->unselect_all ();
		EXPECT_TRUE (scroll_cell ("0", c.column, c.dir, c.state));
		ASSERT_EQ (notes_of (m).size (), 1u);
		EXPECT_EQ (std::get<0> (notes_of (m)[0]), c.start);
		EXPECT_EQ (std::get<1> (notes_of (m)[0]), c.length);
		s->undo ().undo ();
		run_pending ();
		ASSERT_EQ (notes_of (m), before);
	}
}
