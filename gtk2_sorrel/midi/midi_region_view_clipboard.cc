/* MidiRegionView: the selected notes into the editor's cut buffer, and the
 * cut buffer's notes pasted into the region, each removal or paste one
 * note diff command. */
#include <cmath>

#include "kiln/stateful_diff_command.h"
#include "sorrel/midi_region.h"
#include "sorrel/operations.h"
#include "sorrel/session.h"
#include "sorrel/session_undo.h"

#include "config/i18n.h"
#include "lanes/automation_time_axis.h"
#include "lanes/midi_cut_buffer.h"
#include "lanes/paste_context.h"
#include "lanes/public_editor.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/stripable_time_axis.h"
#include "midi/midi_region_view.h"
#include "midi/note_base.h"

using Horolog::Beats;

MidiCutBuffer*
MidiRegionView::selection_as_cut_buffer () const
{
	SORREL::MidiModel::Notes notes;
	for (NoteBase* item : _selection) {
		notes.insert (NotePtr (new NoteType (*item->note ())));
	}
	MidiCutBuffer* cb = new MidiCutBuffer ();
	cb->set (notes);
	return cb;
}

void
MidiRegionView::cut_copy_clear (Editing::CutCopyOp op)
{
	if (_selection.empty ()) {
		return;
	}
	if (op == Editing::Cut || op == Editing::Copy) {
		trackview.editor.get_cut_buffer ().add (selection_as_cut_buffer ());
	}
	if (op == Editing::Copy) {
		return;
	}
	start_note_diff_command ("midi edit");
	for (NoteBase* item : _selection) {
		note_diff_remove_note (item);
	}
	/* the items are about to go */
	_selection.clear ();
	trackview.editor.get_selection ().remove_midi_region (this);
	apply_diff ();
}

bool
MidiRegionView::paste (SORREL::samplepos_t pos, Selection const& cut_buffer, PasteContext& ctx, int32_t sub_num)
{
	bool notes = false;
	const uint32_t nth = ctx.counts.n_midi_notes ();
	if (nth < cut_buffer.midi_notes.size ()) {
		auto i = cut_buffer.midi_notes.begin ();
		std::advance (i, nth);
		ctx.counts.increase_n_midi_notes ();
		notes = !(*i)->empty () && _model;
		paste_internal (pos, ctx.count, ctx.times, **i);
	}
	/* the lane's automation goes in with the notes, also when this region got none */
	bool automation = false;
	if (StripableTimeAxisView* lane = dynamic_cast<StripableTimeAxisView*> (&trackview)) {
		for (auto const& a : lane->automation_tracks ()) {
			if (a.second && a.second->paste (pos, cut_buffer, ctx, sub_num)) {
				if (!notes && !automation) {
					trackview.editor.begin_reversible_command (SORREL::Operations::paste);
				}
				automation = true;
			}
		}
	}
	if (notes || automation) {
		trackview.editor.commit_reversible_command ();
	}
	return true;
}

void
MidiRegionView::paste_internal (SORREL::samplepos_t pos, unsigned paste_count, float times, MidiCutBuffer const& mcb)
{
	if (mcb.empty () || !_model) {
		return;
	}
	start_note_diff_command (_ ("paste"));

	/* successive pastes at one place follow on by the buffer's span in whole grid steps */
	const Beats g = get_grid_beats (pos);
	const double grid = g > Beats () ? g.to_double () : 1.0;
	const Beats first = (*mcb.notes ().begin ())->time ();
	const Beats last = (*mcb.notes ().rbegin ())->end_time ();
	const double span = std::ceil ((last - first).to_double () / grid) * grid;
	const Beats start =
		std::max (Beats (), absolute_samples_to_source_beats (pos)) + Beats::from_double (span * paste_count);

	clear_editor_note_selection ();
	Beats end_of_last;
	const int repeats = times < 1 ? 0 : (int) std::floor (times);
	for (int r = 0; r < repeats; ++r) {
		const Beats base = start + Beats::from_double (span * r);
		for (NotePtr const& n : mcb.notes ()) {
			NotePtr c (new NoteType (*n));
			c->set_id (Tessera::next_event_id ());
			c->set_time (base + (n->time () - first));
			note_diff_add_note (c, true);
			end_of_last = std::max (end_of_last, c->end_time ());
		}
	}

	/* a paste past the region's end lengthens it in the same step */
	if (end_of_last > Beats ()) {
		const SORREL::samplepos_t end = source_beats_to_absolute_samples (end_of_last);
		if (end > _region->position () + _region->length () - 1) {
			_region->clear_changes ();
			_region->set_length (end - _region->position ());
			trackview.editor.session ()->undo ().add_command (new Kiln::StatefulDiffCommand (_region));
		}
	}
	apply_diff (true);
}
