/* NoteSelectDialog: asks for one MIDI note on an on-screen piano
 * keyboard, played with the mouse or the computer keys; the key last
 * pressed is the chosen note (middle C at first) and stays shown
 * pressed. Cancel, or OK with the accept response, which is the default.
 * The caller runs it and reads chosen_note () on accept.
 *
 * The automation controller of a note-valued control asks with it.
 * GUI thread only. */
#pragma once

#include <cstdint>

#include "config/sorrel_dialog.h"

class APianoKeyboard;

class NoteSelectDialog : public SorrelDialog
{
public:
	NoteSelectDialog ();

	uint8_t chosen_note () const { return _chosen_note; }
	/* the keyboard's note-on: the velocity is not used */
	void note_on_event_handler (int note, int velocity);

private:
	APianoKeyboard* _keys;
	uint8_t _chosen_note;
};
