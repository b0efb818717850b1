/* MidiCutBuffer: copies of notes of one MIDI region view, kept for a
 * paste, in start-time order (start times in the region's source, in
 * beats). It is a sequence of its own, the note store the MIDI model is
 * too, so the notes are held and read under the sequence's locks like the
 * model's. The editor's cut buffer owns
 * the buffers it lists and deletes them through the virtual destructor.
 *
 * GUI thread only. */
#pragma once

#include <horolog/beats.h>

#include "sorrel/automatable_sequence.h"
#include "sorrel/midi_source.h"

class MidiCutBuffer : public SORREL::AutomatableSequence<Horolog::Beats>
{
public:
	MidiCutBuffer () {}
	~MidiCutBuffer () override {}

	/* replaces what the buffer holds */
	void set (SORREL::MidiModel::Notes const& n)
	{
		clear ();
		WriteLock lock (write_lock ());
		for (auto const& note : n) {
			add_note_unlocked (note);
		}
	}
	bool empty () const { return notes ().empty (); }
};
