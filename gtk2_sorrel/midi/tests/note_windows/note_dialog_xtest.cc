/* The note edit dialog on the selected notes of a MIDI region in a running
 * program: the fields it applies change the model as one undo step and
 * undo gives the notes back; fields where the notes differ apply only when
 * ticked; an unchanged dialog or Cancel records nothing. */
#include "midi/edit_note_dialog.h"
#include "note_window_fixture.h"
#include "sorrel/session_undo.h"

namespace {

EditNoteDialog*
shown_note_dialog ()
{
	EditNoteDialog* r = nullptr;
	GList* tops = gtk_window_list_toplevels ();
	for (GList* l = tops; l; l = l->next) {
		GtkWidget* w = GTK_WIDGET (l->data);
		if (GTK_IS_DIALOG (w) && gtk_widget_get_mapped (w)) {
			if (EditNoteDialog* d = dynamic_cast<EditNoteDialog*> (Glib::wrap (GTK_WINDOW (w)))) {
				r = d;
			}
		}
	}
	g_list_free (tops);
	return r;
}

class NoteDialogTest : public NoteWindowTest
{
protected:
	void TearDown () override
	{
		if (EditNoteDialog* d = shown_note_dialog ()) {
			d->response (Gtk::RESPONSE_CANCEL);
		}
		NoteWindowTest::TearDown ();
	}

	/* the notes starting at these beats selected, the dialog opened on them */
	EditNoteDialog* open_on (std::vector<int> const& starts)
	{
		v->clear_selection ();
		for (auto const& e : v->events ()) {
			for (int b : starts) {
				if (e.first->time () == Horolog::Beats (b, 0)) {
					v->add_to_selection (e.second);
				}
			}
		}
		EXPECT_EQ (v->selected_notes ().size (), starts.size ());
		ed->edit_notes (v);
		EditNoteDialog* d = nullptr;
		EXPECT_TRUE (run_until ([&] { return (d = shown_note_dialog ()); }));
		return d;
	}

	/* the dialog's button for that response pressed with the pointer */
	void press (EditNoteDialog* d, int response)
	{
		Gtk::Widget* b = Glib::wrap (gtk_dialog_get_widget_for_response (d->gobj (), response));
		ASSERT_TRUE (b);
		ASSERT_TRUE (click (*b));
		ASSERT_TRUE (run_until ([] { return !shown_note_dialog (); })) << "the dialog goes with any answer";
	}

	std::set<int64_t> selected_starts () const
	{
		std::set<int64_t> r;
		for (NoteBase* n : v->selected_notes ()) {
			r.insert (n->note ()->time ().to_ticks ());
		}
		return r;
	}
};

} // namespace

TEST_F (NoteDialogTest, SeveralNotesGetTheAgreedAndTickedFieldsInOneStep)
{
	ASSERT_NO_FATAL_FAILURE (make_region ("Several", { { 2 * B, B, 60 }, { 4 * B, 2 * B, 62 } }));
	SORREL::MidiModel& m = src->model ();
	const Ns before = { N (2 * B, B, 60, 0, 100), N (4 * B, 2 * B, 62, 0, 100) };
	ASSERT_EQ (notes_of (m), before);
	const uint32_t depth = s->undo ().undo_depth ();

	EditNoteDialog* d = open_on ({ 2, 4 });
	ASSERT_TRUE (d);
	/* the notes agree on channel and velocity: those always apply */
	EXPECT_FALSE (d->channel_switch ().get_sensitive ());
	EXPECT_FALSE (d->velocity_switch ().get_sensitive ());
	EXPECT_TRUE (d->pitch_switch ().get_sensitive ());
	EXPECT_TRUE (d->time_switch ().get_sensitive ());
	EXPECT_TRUE (d->length_switch ().get_sensitive ());
	EXPECT_EQ (d->channel_box ().get_value_as_int (), 1) << "channel 0 shown as 1";
	/* the first of the set, whichever note that is */
	MidiRegionView::NotePtr const first = (*v->selected_notes ().begin ())->note ();
	EXPECT_EQ (d->pitch_box ().get_value_as_int (), first->note ());

	d->channel_box ().set_text ("3");
	d->velocity_box ().set_text ("50");
	/* differing pitches, unticked: the typed pitch is not taken */
	d->pitch_box ().set_text ("70");
	/* differing lengths, ticked: every note gets three beats and keeps its start */
	ASSERT_TRUE (click (d->length_switch ()));
	const SORREL::samplepos_t t = d->time_clock ().current_time ();
	EXPECT_EQ (t, v->source_beats_to_absolute_samples (first->time ()));
	d->length_clock ().set (v->source_beats_to_absolute_samples (first->time () + Horolog::Beats (3, 0)), true, t);
	ASSERT_NO_FATAL_FAILURE (press (d, Gtk::RESPONSE_ACCEPT));

	EXPECT_EQ (notes_of (m), (Ns { N (2 * B, 3 * B, 60, 2, 50), N (4 * B, 3 * B, 62, 2, 50) }));
	EXPECT_EQ (s->undo ().undo_depth (), depth + 1);
	EXPECT_EQ (selected_starts (), (std::set<int64_t> { 2 * B, 4 * B })) << "the edited notes stay selected";

	s->undo ().undo ();
	run_pending ();
	EXPECT_EQ (notes_of (m), before);
}

TEST_F (NoteDialogTest, OneNoteMovesAndKeepsItsLength)
{
	ASSERT_NO_FATAL_FAILURE (make_region ("One", { { 2 * B, 2 * B, 64 }, { 10 * B, B, 65 } }));
	SORREL::MidiModel& m = src->model ();
	const Ns before = { N (2 * B, 2 * B, 64, 0, 100), N (10 * B, B, 65, 0, 100) };
	const uint32_t depth = s->undo ().undo_depth ();

	EditNoteDialog* d = open_on ({ 2 });
	ASSERT_TRUE (d);
	for (Gtk::CheckButton* c : { &d->channel_switch (), &d->pitch_switch (), &d->velocity_switch (),
				     &d->time_switch (), &d->length_switch () }) {
		EXPECT_FALSE (c->get_sensitive ()) << "one note agrees with itself";
	}
	d->time_clock ().set (v->source_beats_to_absolute_samples (Horolog::Beats (6, 0)), true);
	d->pitch_box ().set_text ("66");
	ASSERT_NO_FATAL_FAILURE (press (d, Gtk::RESPONSE_ACCEPT));
	EXPECT_EQ (notes_of (m), (Ns { N (6 * B, 2 * B, 66, 0, 100), N (10 * B, B, 65, 0, 100) }));
	EXPECT_EQ (s->undo ().undo_depth (), depth + 1);

	s->undo ().undo ();
	run_pending ();
	EXPECT_EQ (notes_of (m), before);
}

TEST_F (NoteDialogTest, UnchangedOrCancelledRecordsNothing)
{
	ASSERT_NO_FATAL_FAILURE (make_region ("Same", { { 2 * B, B, 60 }, { 4 * B, B, 62 } }));
	SORREL::MidiModel& m = src->model ();
	const Ns before = notes_of (m);
	const uint32_t depth = s->undo ().undo_depth ();

	EditNoteDialog* d = open_on ({ 2, 4 });
	ASSERT_TRUE (d);
	ASSERT_NO_FATAL_FAILURE (press (d, Gtk::RESPONSE_ACCEPT));
	EXPECT_EQ (s->undo ().undo_depth (), depth) << "no change, no step";
	EXPECT_EQ (notes_of (m), before);
	EXPECT_EQ (selected_starts (), (std::set<int64_t> { 2 * B, 4 * B })) << "selected again";

	d = open_on ({ 2 });
	ASSERT_TRUE (d);
	d->velocity_box ().set_text ("7");
	ASSERT_NO_FATAL_FAILURE (press (d, Gtk::RESPONSE_CANCEL));
	EXPECT_EQ (s->undo ().undo_depth (), depth);
	EXPECT_EQ (notes_of (m), before);

	/* nothing selected: no dialog */
	v->clear_selection ();
	ed->edit_notes (v);
	run_pending ();
	EXPECT_FALSE (shown_note_dialog ());
}
