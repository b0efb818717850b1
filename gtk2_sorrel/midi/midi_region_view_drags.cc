/* MidiRegionView: the pointer drags over the notes in the modes that edit
 * the contents. A press on a note moves the selected notes (copies of them
 * with the copy modifier) or, in its outer quarters, resizes their starts
 * or ends. While the pointer moves only outlines show where the notes go;
 * the release makes one command. A press on empty space hands over to the
 * editor's drags instead (note_create_drag.h, midi_select_drag.h). */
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

/* each channel of a taken f of the way towards b, rounded */
uint32_t
mix_rgba (uint32_t a, uint32_t b, double f)
{
	uint32_t r = 0;
	for (int shift = 24; shift >= 0; shift -= 8) {
		const double ca = (a >> shift) & 0xff, cb = (b >> shift) & 0xff;
		r |= (uint32_t) std::lrint (ca * (1 - f) + cb * f) << shift;
	}
	return r;
}

} // namespace

Beats
MidiRegionView::region_start_in_source () const
{
	return Beats::from_double (midi_region ()->start_beats ());
}

Beats
MidiRegionView::region_end_in_source () const
{
	SORREL::TempoMap const& map = trackview.editor.session ()->tempo_map ();
	const double origin = map.quarter_note_at_sample (_region->position () - _region->start ());
	return Beats::from_double (map.quarter_note_at_sample (_region->position () + _region->length ()) - origin);
}

Beats
MidiRegionView::snap_to_nearest_grid (Beats t) const
{
	bool musical = false;
	trackview.editor.get_grid_type_as_beats (musical, _region->position ());
	if (!musical) {
		/* no grid of beats to go to: the pointer's own place */
		return t;
	}
	const Beats down = snap_to_grid (t);
	const Beats up = down + grid_beats ();
	return (t - down) < (up - t) ? down : up;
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

void
MidiRegionView::resize_selected_notes (bool front, std::function<Beats (NotePtr const&)> const& edge)
{
	if (_selection.empty () || !_model) {
		return;
	}
	start_note_diff_command (_ ("resize notes"));
	bool changed = false;
	for (NoteBase* item : _selection) {
		if (!dynamic_cast<Note*> (item)) {
			continue; // a hit has no length to show
		}
		NotePtr const& n = item->note ();
		const Beats e = edge (n);
		if (front) {
			if (e < n->end_time ()) {
				const Beats end = n->end_time ();
				note_diff_add_change (item, Cmd::StartTime, e);
				note_diff_add_change (item, Cmd::Length, end - e);
				changed = true;
			}
		} else {
			const Beats len = e > n->time () ? e - n->time () : Beats ();
			note_diff_add_change (item, Cmd::Length, std::max (len, Beats::ticks (1)));
			changed = true;
		}
	}
	/* no empty step on the undo list */
	if (changed) {
		apply_diff ();
	} else {
		abort_command ();
	}
}

void
MidiRegionView::drag_offsets (Duple const& p, int64_t& dt, int& rows) const
{
	const int64_t d = (pixel_to_source_beats (p.x) - pixel_to_source_beats (_press_point.x)).to_ticks ();
	bool musical = false;
	trackview.editor.get_grid_type_as_beats (musical, _region->position ());
	const int64_t g = musical ? grid_beats ().to_ticks () : 1;
	dt = (int64_t) std::llround ((double) d / g) * g;
	rows = (int) y_to_note (p.y) - (int) y_to_note (_press_point.y);
}

Beats
MidiRegionView::resized_edge (NotePtr const& n, Duple const& p, bool front) const
{
	/* every note's edge moves as far as the pointer did, then to the grid;
	 * with the note-size modifier every edge goes where the pressed one does */
	const int64_t d =
		(pixel_to_source_beats (std::max (0.0, p.x)) - pixel_to_source_beats (std::max (0.0, _press_point.x)))
			.to_ticks ();
	const bool absolute = _press_note && (_press_state & SorrelKeyboard::note_size_relative_mod);
	NotePtr const& base = absolute ? _press_note->note () : n;
	const Beats from = front ? base->time () : base->end_time ();
	Beats e = snap_to_nearest_grid (Beats::ticks (std::max ((int64_t) 0, from.to_ticks () + d)));
	return std::max (region_start_in_source (), std::min (region_end_in_source (), e));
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
	case MovingNotes: {
		int64_t dt;
		int rows;
		drag_offsets (p, dt, rows);
		for (NoteBase* item : _selection) {
			NotePtr const& n = item->note ();
			const int pitch = std::max ((int) _lowest_shown_note,
						    std::min ((int) _highest_shown_note, n->note () + rows));
			const double x0 = beats_to_pixel (std::max (0.0, n->time ().to_double () + dt / 1920.0));
			const double x1 = std::max (x0 + 1, beats_to_pixel (n->end_time ().to_double () + dt / 1920.0));
			const auto y = row (pitch);
			preview (Rect (x0, y.first, x1, y.second), false);
		}
		if (_press_note) {
			/* the pressed note's read-out, at the pitch it would get */
			const int to = std::max (0, std::min (127, _press_note->note ()->note () + rows));
			show_verbose_cursor_for_new_note_value (_press_note->note (), (uint8_t) to);
		}
		if (rows != _drag_audition_rows) {
			/* the notes at the front of the selection, as they would
			 * sound where the drag puts them */
			_drag_audition_rows = rows;
			Beats earliest = _selection.empty () ? Beats () : (*_selection.begin ())->note ()->time ();
			for (NoteBase* item : _selection) {
				earliest = std::min (earliest, item->note ()->time ());
			}
			std::vector<NotePtr> moved;
			for (NoteBase* item : _selection) {
				if (item->note ()->time () != earliest) {
					continue;
				}
				NotePtr c (new NoteType (*item->note ()));
				c->set_note ((uint8_t) std::max (0, std::min (127, c->note () + rows)));
				moved.push_back (c);
			}
			if (moved.size () == 1) {
				start_playing_midi_note (moved.front ());
			} else if (!moved.empty ()) {
				start_playing_midi_chord (moved);
			}
		}
		break;
	}
	case ResizingStart:
	case ResizingEnd: {
		const bool front = _pointer_state == ResizingStart;
		const uint32_t half_outline = mix_rgba (0x000000ff, outline, 0.5);
		NoteBase* shown = dynamic_cast<Note*> (_press_note) ? _press_note : nullptr;
		for (NoteBase* item : _selection) {
			if (!dynamic_cast<Note*> (item)) {
				continue;
			}
			if (!shown) {
				shown = item;
			}
			NotePtr const& n = item->note ();
			const double e = beats_to_pixel (resized_edge (n, p, front).to_double ());
			const double x0 = front ? std::min (e, item->x1 ()) : item->x0 ();
			const double x1 = front ? item->x1 () : std::max (e, item->x0 () + 1);
			preview (Rect (x0, item->y0 (), x1, item->y1 ()), true);
			/* a lighter form of the note's own colour */
			const uint32_t light =
				mix_rgba (NoteBase::meter_style_fill_color (n->velocity (), true), 0xffffff40, 0.5);
			_drag_previews.back ()->set_fill_color (mix_rgba (
				NoteBase::meter_style_fill_color (n->velocity (), item->selected ()), light, 0.85));
			_drag_previews.back ()->set_outline_color (half_outline);
		}
		if (shown) {
			/* the length the release would give, never below a tick */
			NotePtr const& n = shown->note ();
			const Beats e = resized_edge (n, p, front);
			Beats len;
			if (front) {
				len = e < n->end_time () ? n->end_time () - e : Beats ();
			} else {
				len = e > n->time () ? e - n->time () : Beats ();
			}
			len = std::max (len, Beats::ticks (1));
			char buf[16];
			snprintf (buf, sizeof (buf), "%.3g beats", len.to_double ());
			show_verbose_cursor (buf, 0, 0);
		}
		break;
	}
	default:
		break;
	}
}

bool
MidiRegionView::motion (GdkEventMotion* ev)
{
	if (_pointer_state == Pressed) {
		return start_selection_drag ((GdkEvent*) ev);
	}
	if (_pointer_state != MovingNotes && _pointer_state != ResizingStart && _pointer_state != ResizingEnd) {
		/* none, or a drag of the editor's: its motion goes to the editor */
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
	if (was == MovingNotes || ((was == ResizingStart || was == ResizingEnd) && _drag_moved)) {
		hide_verbose_cursor ();
	}
	switch (was) {
	case MovingNotes: {
		if (!_drag_moved) {
			/* a click: the primary modifier takes a selected note out,
			 * a plain click leaves it the only one */
			if (_was_selected && _press_note) {
				if (Keyboard::modifier_state_equals (state, Keyboard::PrimaryModifier)) {
					remove_from_selection (_press_note);
				} else if (!Keyboard::modifier_state_contains (state, Keyboard::TertiaryModifier)) {
					NoteBase* keep = _press_note;
					clear_selection_internal ();
					add_to_selection (keep);
				}
			}
			break;
		}
		int64_t dt;
		int rows;
		drag_offsets (p, dt, rows);
		const bool copy = SorrelKeyboard::indicates_copy (_press_state);
		if (dt != 0 || rows != 0) {
			move_selected_notes (dt, rows, copy);
		}
		break;
	}
	case ResizingStart:
	case ResizingEnd:
		if (_drag_moved) {
			resize_selected_notes (was == ResizingStart, [this, p, was] (NotePtr const& n) {
				return resized_edge (n, p, was == ResizingStart);
			});
		}
		break;
	default:
		break;
	}
	_press_note = nullptr;
	_drag_moved = false;
}
