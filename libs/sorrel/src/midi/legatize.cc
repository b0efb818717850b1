/*
 * Builds a command that sets note lengths to reach the next later start, or in shrink-only mode
 * only cuts those that run past it. The model changes when the returned command is run.
 */
#include "sorrel/legatize.h"

#include <algorithm>

namespace SORREL {

Legatize::Legatize (bool shrink_only)
	: _shrink_only (shrink_only)
{
}

std::string
Legatize::name () const
{
	return _shrink_only ? "remove overlap" : "legatize";
}

MidiModel::NoteDiffCommand*
Legatize::operator() (MidiModel& model, std::vector<MidiModel::NotePtr> const& given) const
{
	typedef MidiModel::NoteDiffCommand Cmd;
	Cmd* cmd = model.new_note_diff_command (name ());
	std::vector<MidiModel::NotePtr> notes (given);
	std::stable_sort (notes.begin (), notes.end (), [] (MidiModel::NotePtr const& a, MidiModel::NotePtr const& b) {
		return a->time () < b->time ();
	});
	for (size_t i = 0; i < notes.size (); ++i) {
		// Notes that start together share one target: with starts 0, 0 and 2 both first notes get
		// length 2. The last start has no target and keeps its lengths.
		size_t next = i + 1;
		while (next < notes.size () && notes[next]->time () == notes[i]->time ()) {
			++next;
		}
		if (next == notes.size ()) {
			break;
		}
		MidiModel::NotePtr const& n = notes[i];
		const Horolog::Beats to = notes[next]->time () - n->time ();
		if (to == n->length () || (_shrink_only && to > n->length ())) {
			continue;
		}
		cmd->change (n, Cmd::Length, to);
	}
	return cmd;
}

} // namespace SORREL
