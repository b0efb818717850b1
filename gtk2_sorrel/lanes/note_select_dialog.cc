/*
 * Keeps the note of each note-on from the keyboard in _chosen_note, which starts at 60, so the
 * value read after the dialog closes is that of the last key pressed.
 */
#include "lanes/note_select_dialog.h"

#include <gtkmm/stock.h>

#include "config/i18n.h"
#include "config/piano_keyboard.h"

NoteSelectDialog::NoteSelectDialog ()
	: SorrelDialog (_ ("Select Note"), false, false)
	, _keys (Gtk::manage (new APianoKeyboard))
	, _chosen_note (60)
{
	_keys->set_can_focus (true);
	_keys->show ();
	_keys->NoteOn.connect (sigc::mem_fun (*this, &NoteSelectDialog::note_on_event_handler));
	/* the key last chosen stays shown down after it is let go */
	_keys->set_monophonic (true);
	_keys->sustain_press ();
	get_vbox ()->pack_start (*_keys, true, true, 0);
	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (Gtk::Stock::OK, Gtk::RESPONSE_ACCEPT);
	set_default_response (Gtk::RESPONSE_ACCEPT);
}

void
NoteSelectDialog::note_on_event_handler (int note, int)
{
	// MIDI notes run from 0 to 127, so they fit.
	_chosen_note = (uint8_t) note;
}
