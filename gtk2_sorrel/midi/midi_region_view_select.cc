/* MidiRegionView: selecting notes by pitch and by bands. */
#include <algorithm>

#include "lanes/automation_line.h"
#include "lanes/automation_time_axis.h"
#include "lanes/public_editor.h"
#include "lanes/selection.h"
#include "lanes/stripable_time_axis.h"
#include "lanes/time_axis_view.h"
#include "midi/midi_region_view.h"
#include "midi/note_base.h"
#include "tableau/item.h"

void
MidiRegionView::select_matching_notes (uint8_t number, uint16_t channel_mask, bool add, bool extend)
{
	if (!_model) {
		return;
	}
	uint8_t low = 127, high = 0;
	_lookup_hint = _events.begin ();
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
		note_selected (item, add_this, false);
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

double
MidiRegionView::trackview_y_to_view (double y) const
{
	PublicEditor& e = trackview.editor;
	return std::max (0.0, group->canvas_to_item (SorrelCanvas::Duple (0, y + e.trackview_group_canvas_y ())).y);
}

void
MidiRegionView::update_drag_selection (SORREL::samplepos_t start, SORREL::samplepos_t end, double y0, double y1,
				       bool extend)
{
	PublicEditor& e = trackview.editor;
	const double x0 = std::max (
		0.0, e.sample_to_pixel_unrounded (std::max<SORREL::samplepos_t> (0, start - _region->position ())));
	const double x1 = std::max (
		0.0, e.sample_to_pixel_unrounded (std::max<SORREL::samplepos_t> (0, end - _region->position ())));
	const double top = trackview_y_to_view (y0), bottom = trackview_y_to_view (y1);
	for (auto const& ev : _events) {
		NoteBase* item = ev.second;
		/* a hidden item keeps the place it had when last shown: it is not under the band.
		 * Touching edges do not count as meeting. */
		const bool meets = item->item ()->visible () && item->x0 () < x1 && item->x1 () > x0 &&
				   item->y0 () < bottom && item->y1 () > top;
		if (meets) {
			if (!item->selected ()) {
				add_to_selection (item);
			}
		} else if (!extend && item->selected ()) {
			remove_from_selection (item);
		}
	}
	select_points_in_band (start, end, y0, y1);
}

void
MidiRegionView::select_points_in_band (SORREL::samplepos_t start, SORREL::samplepos_t end, double y0, double y1)
{
	Selection& sel = trackview.editor.get_selection ();
	sel.clear_points (true);
	StripableTimeAxisView* lane = dynamic_cast<StripableTimeAxisView*> (&trackview);
	if (!lane) {
		return;
	}
	/* one list for the whole band: each lane adds what the band holds of it */
	std::list<Selectable*> found;
	for (auto const& a : lane->automation_tracks ()) {
		AutomationTimeAxisView& child = *a.second;
		if (child.hidden ()) {
			/* a hidden lane has no place on the canvas the band could cover */
			continue;
		}
		child.get_selectables (start, end, y0, y1, found, false);
		for (Selectable* s : found) {
			if (ControlPoint* cp = dynamic_cast<ControlPoint*> (s)) {
				sel.add (cp);
			}
		}
		child.set_selected_points (sel.points);
	}
}

void
MidiRegionView::update_vertical_drag_selection (double y1, double y2, bool extend)
{
	if (y1 > y2) {
		std::swap (y1, y2);
	}
	const double top = trackview_y_to_view (y1 + trackview.y_position ());
	const double bottom = trackview_y_to_view (y2 + trackview.y_position ());
	for (auto const& ev : _events) {
		NoteBase* item = ev.second;
		/* by the item's bottom edge, both ends of the band included */
		const bool inside = item->item ()->visible () && item->y1 () >= top && item->y1 () <= bottom;
		if (inside) {
			if (!item->selected ()) {
				add_to_selection (item);
			}
		} else if (!extend && item->selected ()) {
			remove_from_selection (item);
		}
	}
}
