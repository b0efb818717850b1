/* Transpose: moves notes up or down by a number of semitones, as one note
 * diff command of the notes' model. A note that would leave the MIDI note
 * range stops at its edge (0 or 127), so no note is lost.
 *
 * GUI thread, like the commands it makes. */
#pragma once

#include <vector>

#include "sorrel/midi_model.h"

namespace SORREL {

class Transpose
{
public:
	explicit Transpose (int semitones);

	/* A command named "transpose" that changes the notes given; notes
	 * that stay where they are get no change in it. */
	MidiModel::NoteDiffCommand* operator() (MidiModel&, std::vector<MidiModel::NotePtr> const&) const;

	int semitones () const { return _semitones; }

private:
	int _semitones;
};

} // namespace SORREL
