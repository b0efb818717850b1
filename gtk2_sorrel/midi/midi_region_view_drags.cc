/* MidiRegionView: the pointer drags over empty space in the modes that
 * edit the contents: a band that selects notes, or in Draw mode a new
 * note as long as the drag. While the pointer moves only outlines show;
 * the release makes one command. (A press on a note starts the editor's
 * note drags.) */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "guikit/keyboard.h"
#include "sorrel/midi_region.h"
#include "sorrel/session.h"
#include "sorrel/tempo.h"
#include "tableau/item.h"
#include "tableau/rectangle.h"

#include "config/i18n.h"
#include "config/sorrel_keyboard.h"
#include "config/ui_configuration.h"
#include "lanes/public_editor.h"
#include "lanes/route_time_axis.h"
#include "midi/midi_region_view.h"
#include "midi/midi_streamview.h"
#include "midi/note_base.h"

using Horolog::Beats;
using SorrelCanvas::Duple;
using SorrelCanvas::Rect;
typedef SORREL::MidiModel::NoteDiffCommand Cmd;

namespace {

/* how far the pointer goes before a press becomes a drag */
const double drag_threshold = 3.0;

} // namespace

Beats
MidiRegionView::region_start_in_source () const
{
	return Beats::from_double (midi_region ()->start_beats ());
}

void
MidiRegionView::move_selected_notes (int64_t dt, int rows, bool copy)
{
	if (_selection.empty () || !_model) {
		return;
	}
	Beats earliest = (*_selection.begin ())->note ()->time ();
	int highest = 0;
	for (NoteBase* item : _selection) {
		earliest = std::min (earliest, item->note ()->time ());
		highest = std::max (highest, (int) item->note ()->note ());
	}
	/* the whole set stops where its first note reaches the start or its
	 * highest note 127, keeping the intervals */
	dt = std::max (dt, -earliest.to_ticks ());
	if (highest + rows > 127) {
		rows -= highest + rows - 127;
	}
	if (dt == 0 && rows == 0 && !copy) {
		return;
	}
	std::vector<NoteBase*> items (_selection.begin (), _selection.end ());
	if (copy) {
		clear_selection_internal ();
	}
	start_note_diff_command (copy ? _ ("copy notes") : _ ("move notes"));
	int lowest_new = 127, highest_new = 0;
	for (NoteBase* item : items) {
		NotePtr const& n = item->note ();
		const Beats start = Beats::ticks (n->time ().to_ticks () + dt);
		const uint8_t pitch = (uint8_t) std::max (0, std::min (127, n->note () + rows));
		lowest_new = std::min (lowest_new, (int) pitch);
		highest_new = std::max (highest_new, (int) pitch);
		if (copy) {
			NotePtr c (new NoteType (*n));
			c->set_id (Tessera::next_event_id ());
			c->set_time (start);
			c->set_note (pitch);
			note_diff_add_note (c, true);
		} else {
			note_diff_add_change (item, Cmd::StartTime, start);
			note_diff_add_change (item, Cmd::NoteNumber, pitch);
		}
	}
	if (MidiStreamView* sv = midi_stream_view ()) {
		sv->update_note_range ((uint8_t) lowest_new);
		sv->update_note_range ((uint8_t) highest_new);
	}
	apply_diff (false, copy);
}

std::pair<Beats, Beats>
MidiRegionView::drawn_note_bounds (double pointer_x, bool moved, uint32_t state) const
{
	const int32_t divisions = trackview.editor.get_grid_music_divisions (state);
	const SORREL::samplepos_t press = trackview.editor.pixel_to_sample (std::max (0.0, _press_point.x));
	const Beats first =
		std::max (region_start_in_source (), snap_sample_to_grid_underneath (press, divisions, true));
	const Beats step = get_grid_beats (press + _region->position ());
	if (!moved) {
		return std::make_pair (first, first + step);
	}
	/* the end goes to the grid line nearest the pointer */
	const Beats second = snap_sample_to_grid_underneath (
		trackview.editor.pixel_to_sample (std::max (0.0, pointer_x)), divisions, false);
	return std::make_pair (first, std::max (region_start_in_source (), second));
}

void
MidiRegionView::clear_drag_previews ()
{
	for (SorrelCanvas::Rectangle* r : _drag_previews) {
		delete r;
	}
	_drag_previews.clear ();
}

void
MidiRegionView::show_drag_previews (Duple const& p)
{
	clear_drag_previews ();
	const uint32_t outline = UIConfiguration::instance ().color ("midi note selected outline");
	auto preview = [&] (Rect const& r, bool filled) {
		SorrelCanvas::Rectangle* rect = new SorrelCanvas::Rectangle (_note_group, r);
		rect->set_outline_color (outline);
		rect->set_fill (filled);
		if (filled) {
			rect->set_fill_color (Guikit::change_alpha (outline, 0.25));
		}
		_drag_previews.push_back (rect);
	};
	auto row = [&] (int note) {
		const double y0 = std::floor (note_to_y ((uint8_t) note)) + 1;
		return std::make_pair (y0, y0 + std::max (1.0, std::floor (note_height ()) - 1));
	};
	switch (_pointer_state) {
	case AddingNote: {
		const auto b = drawn_note_bounds (p.x, true, _press_state);
		const double x0 = beats_to_pixel (std::min (b.first, b.second).to_double ());
		const double x1 = beats_to_pixel (std::max (b.first, b.second).to_double ());
		const auto y = row (y_to_note (_press_point.y));
		preview (Rect (x0, y.first, std::max (x0 + 1, x1), y.second), true);
		break;
	}
	case RubberBanding:
		preview (Rect (std::min (p.x, _press_point.x), std::min (p.y, _press_point.y),
			       std::max (p.x, _press_point.x), std::max (p.y, _press_point.y)),
			 true);
		break;
	default:
		break;
	}
}

bool
MidiRegionView::motion (GdkEventMotion* ev)
{
	if (_pointer_state == None) {
		return false;
	}
	const Duple p = group->canvas_to_item (Duple (ev->x, ev->y));
	if (!_drag_moved && std::fabs (p.x - _press_point.x) < drag_threshold &&
	    std::fabs (p.y - _press_point.y) < drag_threshold) {
		return true;
	}
	_drag_moved = true;
	show_drag_previews (p);
	return true;
}

void
MidiRegionView::record_mouse_selection_change ()
{
	trackview.editor.begin_reversible_selection_op (_ ("Mouse Selection Change"));
	trackview.editor.commit_reversible_selection_op ();
}

void
MidiRegionView::finish_drag (Duple const& p, uint32_t state)
{
	using Guikit::Keyboard;
	const PointerState was = _pointer_state;
	_pointer_state = None;
	clear_drag_previews ();
	switch (was) {
	case AddingNote: {
		/* a click gives one grid step; a drag left of the press draws the note backwards */
		const auto b = drawn_note_bounds (p.x, _drag_moved, state);
		const Beats start = std::min (b.first, b.second);
		Beats length = std::max (b.first, b.second) - start;
		const SORREL::samplepos_t at = source_beats_to_absolute_samples (start);
		const Beats pixel = pixel_to_source_beats (beats_to_pixel (start.to_double ()) + 1.0) - start;
		length = std::max (length, std::max (pixel, Beats::ticks (1)));
		if (trackview.editor.get_grid_music_divisions (state) != 0) {
			length = std::max (length, get_grid_beats (at));
		}
		create_note_at (at - _region->position (), _press_point.y, length, state, false);
		break;
	}
	case RubberBanding: {
		if (!_drag_moved) {
			/* a click there cleared the note selection */
			record_mouse_selection_change ();
			break;
		}
		const Rect band (std::min (p.x, _press_point.x), std::min (p.y, _press_point.y),
				 std::max (p.x, _press_point.x), std::max (p.y, _press_point.y));
		std::vector<NoteBase*> inside;
		for (auto const& e : _events) {
			NoteBase* item = e.second;
			if (item->item ()->visible () && item->x1 () > band.x0 && item->x0 () < band.x1 &&
			    item->y1 () > band.y0 && item->y0 () < band.y1) {
				inside.push_back (item);
			}
		}
		for (NoteBase* item : inside) {
			add_to_selection (item);
		}
		record_mouse_selection_change ();
		if (!_selection.empty ()) {
			take_keyboard ();
		}
		break;
	}
	default:
		break;
	}
	_drag_moved = false;
}
