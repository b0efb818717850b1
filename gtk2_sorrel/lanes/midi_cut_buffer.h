/* MidiCutBuffer: copies of notes of one MIDI region view, kept for a
 * paste, in start-time order (start times in the region's source, in
 * beats). The editor's cut buffer owns the buffers it lists and deletes
 * them through the virtual destructor.
 *
 * GUI thread only. */
#pragma once

#include "sorrel/midi_source.h"

class MidiCutBuffer
{
public:
	typedef SORREL::MidiModel::Notes Notes;

	MidiCutBuffer () {}
	virtual ~MidiCutBuffer () {}

	void set (Notes const& n) { _notes = n; }
	Notes const& notes () const { return _notes; }
	bool empty () const { return _notes.empty (); }

private:
	Notes _notes;
};
