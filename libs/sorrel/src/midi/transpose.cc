/*
 * Adds the semitones to each note as int and clamps before the cast to uint8_t: 125 up 5 gives
 * 127, 3 down 5 gives 0, not a wrapped value.
 */
#include "sorrel/transpose.h"

#include <algorithm>

namespace SORREL {

Transpose::Transpose (int semitones)
	: _semitones (semitones)
{
}

MidiModel::NoteDiffCommand*
Transpose::operator() (MidiModel& model, std::vector<MidiModel::NotePtr> const& notes) const
{
	typedef MidiModel::NoteDiffCommand Cmd;
	Cmd* cmd = model.new_note_diff_command ("transpose");
	for (MidiModel::NotePtr const& n : notes) {
		const int to = std::max (0, std::min (127, (int) n->note () + _semitones));
		if (to != n->note ()) {
			cmd->change (n, Cmd::NoteNumber, (uint8_t) to);
		}
	}
	return cmd;
}

} // namespace SORREL
