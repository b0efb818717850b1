/* MidiRegionView: the step-entry cursor and the notes step entry adds. */
#include <algorithm>

#include "sorrel/midi_region.h"
#include "sorrel/session.h"
#include "sorrel/tempo.h"
#include "tableau/rectangle.h"

#include "config/i18n.h"
#include "lanes/public_editor.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/streamview.h"
#include "midi/midi_region_view.h"
#include "midi/midi_streamview.h"
#include "midi/note_base.h"

using Horolog::Beats;

// Redraws the cursor from the stored position and width, so each setter stores its value first and
// then calls this.
void
MidiRegionView::place_step_cursor ()
{
	if (!_step_cursor) {
		return;
	}
	/* from samples, so that a tempo change inside the step counts */
	SORREL::TempoMap const& map = trackview.editor.session ()->tempo_map ();
	const double origin = map.quarter_note_at_sample (_region->position ());
	// At a steady 120 quarter notes a minute and 48000 samples a second, a quarter is 24000
	// samples: position 2 and width 1 give s0 and s1 at 48000 and 72000 past the region's start.
	const double s0 = map.sample_at_quarter_note (origin + _step_cursor_position.to_double ());
	const double s1 =
		map.sample_at_quarter_note (origin + (_step_cursor_position + _step_cursor_width).to_double ());
	const double x0 = trackview.editor.sample_to_pixel ((SORREL::samplepos_t) s0 - _region->position ());
	const double x1 = x0 + trackview.editor.sample_to_pixel ((SORREL::samplepos_t) (s1 - s0));
	double y1 = contents_height () - 2;
	if (StreamView* sv = trackview.view ()) {
		y1 = sv->child_height () - NAME_HIGHLIGHT_SIZE - 2;
	}
	// The bottom edge is kept at 1 or more, so a very low lane cannot turn the rectangle upside
	// down.
	_step_cursor->set (SorrelCanvas::Rect (x0, 0, x1, std::max (1.0, y1)));
}

void
MidiRegionView::show_step_edit_cursor (Beats position)
{
	// Made on first use and kept from then on; hiding leaves the rectangle in place for the next
	// call.
	if (!_step_cursor) {
		_step_cursor = new SorrelCanvas::Rectangle (get_canvas_group (), SorrelCanvas::Rect ());
		_step_cursor->set_fill_color (0x2d00005a);
		_step_cursor->set_outline_color (0x5500005a);
	}
	_step_cursor_position = position;
	place_step_cursor ();
	_step_cursor->show ();
	_step_cursor->raise_to_top ();
}

void
MidiRegionView::move_step_edit_cursor (Beats position)
{
	// The position is kept even when there is no cursor yet, though showing one sets it anew.
	_step_cursor_position = position;
	place_step_cursor ();
}

void
MidiRegionView::set_step_edit_cursor_width (Beats width)
{
	// Kept without a cursor as well, and here it matters: show_step_edit_cursor takes no width and
	// draws with this one.
	_step_cursor_width = width;
	place_step_cursor ();
}

void
MidiRegionView::hide_step_edit_cursor ()
{
	if (_step_cursor) {
		_step_cursor->hide ();
	}
}

// Makes room in the region and the note range first, then adds the note as one undoable diff, with
// the earlier selection cleared.
void
MidiRegionView::step_add_note (uint8_t channel, uint8_t number, uint8_t velocity, Beats position, Beats length)
{
	if (!_model) {
		return;
	}
	NotePtr n (new NoteType (channel, position, length, number, velocity));
	const SORREL::samplepos_t end = source_beats_to_absolute_samples (n->end_time ());
	// The last sample inside is position + length - 1. For a region at 0 with length 48000, a note
	// ending at 60000 stretches it to 60000, and one ending at 40000 leaves it alone.
	if (end > _region->position () + _region->length () - 1) {
		/* not part of the step: undoing notes keeps the room made for them */
		_region->set_length (end - _region->position ());
	}
	if (MidiStreamView* sv = midi_stream_view ()) {
		sv->update_note_range (number);
	}
	// Selections still waiting for their notes to appear are dropped, so that they do not join the
	// new note's.
	_select_when_shown.clear ();
	start_note_diff_command (_ ("step add"));
	trackview.editor.get_selection ().clear_midi_notes (true);
	clear_selection_internal ();
	note_diff_add_note (n, true, false);
	apply_diff ();
}

// Lengthens whatever is selected, so it has nothing to do on an empty selection.
void
MidiRegionView::step_sustain (Beats length)
{
	if (_selection.empty ()) {
		return;
	}
	change_note_lengths (false, false, length, false, true);
}
