/* Legatize: each note ends where the next later note starts, as one note
 * diff command of the notes' model. Only the notes given count, in order
 * of their starts; notes that start together all end at the next later
 * start, and the last ones keep their length. Shrink only: a note is only
 * shortened where it overlaps that next start, never lengthened.
 *
 * GUI thread, like the commands it makes. */
#pragma once

#include <vector>

#include "sorrel/midi_model.h"

namespace SORREL {

class Legatize
{
public:
	explicit Legatize (bool shrink_only);

	/* A command named "legatize" (or "remove overlap" when shrinking
	 * only); notes that keep their length get no change in it. */
	MidiModel::NoteDiffCommand* operator() (MidiModel&, std::vector<MidiModel::NotePtr> const&) const;

	std::string name () const;

private:
	bool _shrink_only;
};

} // namespace SORREL
