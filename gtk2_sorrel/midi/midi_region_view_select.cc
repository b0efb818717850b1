/* MidiRegionView: selecting notes by pitch. */
#include <algorithm>

#include "lanes/public_editor.h"
#include "lanes/selection.h"
#include "midi/midi_region_view.h"
#include "midi/note_base.h"

void
MidiRegionView::select_matching_notes (uint8_t number, uint16_t channel_mask, bool add, bool extend)
{
	if (!_model) {
		return;
	}
	uint8_t low = 127, high = 0;
	extend = extend && !_selection.empty ();
	for (NoteBase* item : _selection) {
		low = std::min (low, item->note ()->note ());
		high = std::max (high, item->note ()->note ());
	}
	if (!add) {
		clear_editor_note_selection ();
		if (!extend && low == high && high == number) {
			/* only this pitch was selected: it goes */
			return;
		}
	}
	if (extend) {
		low = std::min (low, number);
		high = std::max (high, number);
	}
	bool first = true;
	/* a whole pitch at once would be a cluster, not an audition */
	_mute_note_audition = true;
	SORREL::MidiModel::ReadLock lm (_model->read_lock ());
	for (NotePtr const& n : _model->notes ()) {
		const bool add_this = first ? add : true;
		first = false;
		if (!(channel_mask & (1 << n->channel ()))) {
			continue;
		}
		const bool chosen = extend ? (n->note () >= low && n->note () <= high) : n->note () == number;
		NoteBase* item = chosen ? find_canvas_note (n) : nullptr;
		if (!item) {
			continue;
		}
		if (!add_this) {
			clear_selection_internal ();
		}
		add_to_selection (item);
	}
	_mute_note_audition = false;
}

void
MidiRegionView::toggle_matching_notes (uint8_t number, uint16_t channel_mask)
{
	if (!_model) {
		return;
	}
	SORREL::MidiModel::ReadLock lm (_model->read_lock ());
	for (NotePtr const& n : _model->notes ()) {
		if (n->note () != number || !(channel_mask & (1 << n->channel ()))) {
			continue;
		}
		if (NoteBase* item = find_canvas_note (n)) {
			if (_selection.count (item)) {
				remove_from_selection (item);
			} else {
				add_to_selection (item);
			}
		}
	}
}
