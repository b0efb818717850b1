/* The note list of a MIDI region in a running program, opened by the
 * region action: its rows are the region's notes in order; a typed cell,
 * a wheel turn and the delete key change the notes as one undo step each,
 * and the rows follow the model, undo included. */
#include <gdk/gdkkeysyms.h>
#include <gtkmm/entry.h>

#include "guikit/action_manager.h"
#include "sorrel/parameter_descriptor.h"
#include "sorrel/plugin_insert.h"

#include "config/ui_configuration.h"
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
		ed->sensitize_the_right_region_actions (true);
		run_pending ();
		Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Region", "show-region-list-editor");
		ASSERT_TRUE (a->get_sensitive ());
		a->activate ();
		ASSERT_TRUE (run_until ([&] { return (list = v->list_editor ()) && list->get_mapped (); }));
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

	void key_release (guint keyval)
	{
		GdkEvent* e = gdk_event_new (GDK_KEY_RELEASE);
		e->key.window = GDK_WINDOW (g_object_ref (list->view ().get_window ()->gobj ()));
		e->key.keyval = keyval;
		gtk_widget_event (GTK_WIDGET (list->view ().gobj ()), e);
		gdk_event_free (e);
		run_pending ();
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
	s->undo ();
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
		const uint32_t depth = s->undo_depth ();
		ASSERT_NO_FATAL_FAILURE (type_into (0, c.column, c.text, { 0, 1 }));
		EXPECT_EQ (notes_of (m), c.after);
		EXPECT_EQ (s->undo_depth (), depth + (c.after == same ? 0 : 1));
		if (s->undo_depth () > depth) {
			s->undo ();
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
	const uint32_t depth = s->undo_depth ();

	select_rows ({ 0, 1 });
	key_release (GDK_Delete);
	EXPECT_EQ (notes_of (m), (Ns { N (6 * B, B, 70, 0, 100) }));
	EXPECT_EQ (s->undo_depth (), depth + 1);
	EXPECT_EQ (list->rows ()->children ().size (), 1u);

	s->undo ();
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
	const uint32_t depth = s->undo_depth ();

	/* up over the velocity of a selected row: every selected note, and
	 * the same rows selected again */
	select_rows ({ 0, 2 });
	Gdk::Rectangle r = screen_cell (list->view (), "0", 4);
	ASSERT_TRUE (move_pointer (r.get_x () + r.get_width () / 2, r.get_y () + r.get_height () / 2));
	ASSERT_TRUE (xdo ({ "click", "4" }));
	ASSERT_TRUE (run_until ([&] { return s->undo_depth () == depth + 1; }));
	EXPECT_EQ (notes_of (m),
		   (Ns { N (2 * B, B, 60, 0, 101), N (4 * B, B / 4, 64, 0, 100), N (6 * B, B, 70, 0, 101) }));
	EXPECT_EQ (list->view ().get_selection ()->count_selected_rows (), 2);

	/* down over the length of an unselected quarter-beat note: zero, then
	 * a tick at the least */
	r = screen_cell (list->view (), "1", 5);
	ASSERT_TRUE (move_pointer (r.get_x () + r.get_width () / 2, r.get_y () + r.get_height () / 2));
	ASSERT_TRUE (xdo ({ "click", "5" }));
	ASSERT_TRUE (run_until ([&] { return s->undo_depth () == depth + 2; }));
	EXPECT_EQ (std::get<1> (notes_of (m)[1]), 0);
	EXPECT_EQ (list->view ().get_selection ()->count_selected_rows (), 1) << "only the row under the pointer";
	ASSERT_TRUE (xdo ({ "click", "5" }));
	ASSERT_TRUE (run_until ([&] { return s->undo_depth () == depth + 3; }));
	EXPECT_EQ (std::get<1> (notes_of (m)[1]), 1);

	for (int i = 0; i < 3; ++i) {
		s->undo ();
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
	std::vector<Msg> got = heard (n);
	UIConfiguration::instance ().set_sound_midi_notes (false);
	std::vector<Msg> const ons { { 0x90, 60, 100 }, { 0x90, 67, 100 } };
	ASSERT_GE (got.size (), 2u);
	std::vector<Msg> last_ons;
	for (Msg const& m : got) {
		if ((m[0] & 0xf0) == 0x90) {
			last_ons.push_back (m);
		}
	}
	ASSERT_GE (last_ons.size (), 2u);
	EXPECT_EQ (std::vector<Msg> (last_ons.end () - 2, last_ons.end ()), ons);
	EXPECT_EQ (std::count_if (got.begin (), got.end (), [] (Msg const& m) { return (m[0] & 0xf0) == 0x80; }),
		   std::count_if (got.begin (), got.end (), [] (Msg const& m) { return (m[0] & 0xf0) == 0x90; }) * 2)
		<< "every note ended (twice: at its time and as its player goes)";
}
