/* MidiRegionView: the ghost note that shows what a click in Draw mode
 * would add, the verbose cursor's note read-outs with the keyboard's
 * highlight, and the grid snapping they use. */
#include <cmath>
#include <cstdio>

#include "notewire/midnam.h"
#include "sorrel/midi_region.h"
#include "sorrel/parameter_descriptor.h"
#include "sorrel/session.h"
#include "sorrel/tempo.h"
#include "tableau/item.h"

#include "lanes/public_editor.h"
#include "midi/midi_region_view.h"
#include "midi/midi_time_axis.h"
#include "midi/note_base.h"

using Horolog::Beats;
using SorrelCanvas::Duple;

namespace {

// Turns pointer movement over the region into a ghost item and a text read-out. pointer_hover
// chooses between them: over a note it drops the ghost and shows that note's values, and over
// empty space it creates or updates the ghost, provided the mouse mode or inserting_note allows
// it. The ghost is an ordinary Note or Hit item around a NoteType made just for it, which
// update_ghost_note rewrites from the snapped pointer position. _ghost_note and _note_read_out
// record what is on show, and pointer_gone clears both.
MidiTimeAxisView*
midi_lane (TimeAxisView& tv)
{
	return dynamic_cast<MidiTimeAxisView*> (&tv);
}

} // namespace

// Falls back to one beat when the grid type is not musical, so callers can use the result as a
// step or a note length without a test.
Beats
MidiRegionView::get_grid_beats (SORREL::samplepos_t pos) const
{
	bool musical = false;
	const Beats g = trackview.editor.get_grid_type_as_beats (musical, pos);
	return musical ? g : Beats (1, 0);
}

Beats
MidiRegionView::snap_sample_to_grid_underneath (int64_t position, int32_t divisions, bool shift_snap) const
{
	SORREL::TempoMap const& map = trackview.editor.session ()->tempo_map ();
	const SORREL::samplepos_t at = position + _region->position ();
	double snapped = map.exact_qn_at_sample (at, divisions);
	if (divisions != 0 && shift_snap) {
		/* the grid line at or before the pointer, as a click adds there */
		const double unsnapped = map.quarter_note_at_sample (at);
		if (snapped - unsnapped >= 0) {
			snapped -= get_grid_beats (at).to_double ();
		}
	}
	/* to the nearest tick: a region off the grid puts the grid line
	 * between ticks, and a tick before it would read a tick early */
	return Beats::from_double (
		snapped - (map.quarter_note_at_sample (_region->position ()) - midi_region ()->start_beats ()));
}

void
MidiRegionView::create_ghost_note (double x, double y, uint32_t state)
{
	remove_ghost_note ();
	// Placeholder values: update_ghost_note fills in time, length, pitch, channel and velocity
	// from the pointer.
	NotePtr g (new NoteType (0, Beats (), Beats (), 0, 64));
	MidiTimeAxisView* mtv = midi_lane (trackview);
	if (mtv && mtv->note_mode () != SORREL::Sustained) {
		_ghost_note = new Hit (*this, _note_group, 10.0, g);
	} else {
		_ghost_note = new Note (*this, _note_group, g);
	}
	// The ghost sits under the pointer, so it must not take the events meant for the region.
	_ghost_note->set_ignore_events (true);
	_ghost_note->set_outline_color (0x000000aa);
	update_ghost_note (x, y, state);
	_ghost_note->show ();
	show_verbose_cursor_for_new_note_value (_ghost_note->note (), _ghost_note->note ()->note ());
}

void
MidiRegionView::update_ghost_note (double x, double y, uint32_t state)
{
	if (!_ghost_note) {
		return;
	}
	x = std::max (0.0, x);
	// Kept as canvas coordinates, before the conversion below, because snap_changed feeds them
	// through create_ghost_note, which converts again.
	_ghost_last_x = x;
	_ghost_last_y = y;
	const Duple p = _note_group->canvas_to_item (Duple (x, y));
	MidiTimeAxisView* mtv = midi_lane (trackview);
	const bool percussive = mtv && mtv->note_mode () == SORREL::Percussive;
	const SORREL::samplepos_t unsnapped = trackview.editor.pixel_to_sample (std::max (0.0, p.x));
	const int32_t divisions = trackview.editor.get_grid_music_divisions (state);
	// Percussive lanes take the nearest grid line, the other modes shift back to the line before
	// the pointer.
	const Beats start = snap_sample_to_grid_underneath (unsnapped, divisions, !percussive);
	if (percussive) {
		const double end = midi_region ()->start_beats () + midi_region ()->length_beats ();
		/* a hit is never shown at or past the region's end */
		if (start.to_double () >= end - 1.0 / Beats::PPQN) {
			_ghost_note->hide ();
			hide_verbose_cursor ();
			return;
		}
	}
	// Times are source beats, so a negative one lies before the source's beginning.
	if (start < Beats ()) {
		_ghost_note->hide ();
		return;
	}
	_ghost_note->show ();
	NotePtr const& n = _ghost_note->note ();
	n->set_time (start);
	// The grid is looked up at a session position, so the region's position is added to the
	// relative sample.
	n->set_length (get_grid_beats (unsnapped + _region->position ()));
	n->set_note (std::min ((uint8_t) 127, y_to_note (p.y)));
	const uint8_t chn = mtv ? mtv->get_channel_for_add () : 0;
	// Channels are counted from 0 to 15; anything larger falls back to 0.
	n->set_channel (chn < 16 ? chn : 0);
	n->set_velocity (std::min ((uint8_t) 127, get_velocity_for_add (start)));
	if (Note* sus = dynamic_cast<Note*> (_ghost_note)) {
		update_sustained (sus);
	} else if (Hit* hit = dynamic_cast<Hit*> (_ghost_note)) {
		update_hit (hit);
	}
	show_verbose_cursor_for_new_note_value (n, n->note ());
}

void
MidiRegionView::remove_ghost_note ()
{
	delete _ghost_note;
	// The null is what update_ghost_note and pointer_hover test to learn that there is no ghost.
	_ghost_note = nullptr;
}

void
MidiRegionView::snap_changed ()
{
	if (_ghost_note) {
		// Built anew at the last pointer position; state 0 means that no modifier keys count.
		create_ghost_note (_ghost_last_x, _ghost_last_y, 0);
	}
}

void
MidiRegionView::show_verbose_cursor (std::string const& text, double xoffset, double yoffset) const
{
	trackview.editor.show_verbose_text (text, xoffset, yoffset);
}

void
MidiRegionView::hide_verbose_cursor ()
{
	trackview.editor.hide_verbose_text ();
	if (MidiTimeAxisView* mtv = midi_lane (trackview)) {
		// MIDI notes end at 127, so 255 matches no key.
		mtv->set_note_highlight (255);
	}
}

void
MidiRegionView::show_verbose_cursor_for_new_note_value (NotePtr const& n, uint8_t value) const
{
	if (MidiTimeAxisView* mtv = midi_lane (trackview)) {
		mtv->set_note_highlight (value);
	}
	show_verbose_cursor (get_note_name (n, value), 10, 20);
}

// The pitch comes from value, while time, channel and velocity come from the note. The lane's
// device names are asked first, with the patch in force at the note's time, and the generic name
// serves when they give nothing.
std::string
MidiRegionView::get_note_name (NotePtr const& n, uint8_t value) const
{
	std::string name;
	MidiTimeAxisView* mtv = midi_lane (trackview);
	if (std::shared_ptr<MIDI::Name::MasterDeviceNames> names = mtv ? mtv->get_device_names () : nullptr) {
		/* a kit may name its notes itself */
		MIDI::Name::PatchPrimaryKey key (0, 0);
		get_patch_key_at (n->time (), n->channel (), key);
		name = names->note_name (mtv->gui_property ("midnam-custom-device-mode"), n->channel (), key.bank (),
					 key.program (), value);
	}
	if (name.empty ()) {
		name = SORREL::ParameterDescriptor::midi_note_name (value, true);
	}
	char buf[128];
	// The channel is stored from 0 and shown from 1: value 60 on channel 0 with velocity 64 reads
	// "60", the name, then "Ch 1 Vel 64".
	snprintf (buf, sizeof (buf), "%d %s\nCh %d Vel %d", value, name.c_str (), n->channel () + 1, n->velocity ());
	return buf;
}

void
MidiRegionView::pointer_hover (double x, double y, uint32_t state)
{
	if (_pointer_state != None) {
		return;
	}
	const Duple p = group->canvas_to_item (Duple (x, y));
	if (NoteBase* n = note_at (p.x, p.y)) {
		if (_touch_selecting && !n->selected ()) {
			add_to_selection (n);
		}
		show_note_cursor (n, p.x);
		/* over a note: its own read-out, no ghost */
		remove_ghost_note ();
		show_verbose_cursor_for_new_note_value (n->note (), n->note ()->note ());
		_note_read_out = true;
		return;
	}
	_note_cursor.reset ();
	if (trackview.editor.current_mouse_mode () != Editing::MouseDraw && !inserting_note (state)) {
		// Without a ghost or a note's read-out there is nothing to take down, so plain movement
		// costs no more than this test.
		if (_ghost_note || _note_read_out) {
			pointer_gone ();
		}
		return;
	}
	if (_ghost_note) {
		update_ghost_note (x, y, state);
	} else {
		create_ghost_note (x, y, state);
	}
}

void
MidiRegionView::mouse_mode_changed ()
{
	/* the frame shows whether the notes can be edited */
	set_frame_color ();
	if (!_pointer_inside) {
		return;
	}
	if (!trackview.editor.internal_editing ()) {
		/* outside the note modes the keys and the frame handles are the region's again */
		pointer_gone ();
		drop_keyboard ();
		raise_frame_handles (true);
	} else if (trackview.editor.current_mouse_mode () == Editing::MouseContent) {
		remove_ghost_note ();
		// A read-out that belongs to a hovered note stays, since it is still valid in this mode.
		if (!_note_read_out) {
			hide_verbose_cursor ();
		}
	}
}

void
MidiRegionView::pointer_gone ()
{
	_note_read_out = false;
	_note_cursor.reset ();
	remove_ghost_note ();
	hide_verbose_cursor ();
}
