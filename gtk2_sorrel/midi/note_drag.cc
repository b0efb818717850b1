/*
 * Both drags find their note through the pressed canvas item and measure from the grab, not from
 * the last motion. NoteDrag works out the shift itself, in quarter notes and note rows, and gives
 * it to one region view; NoteResizeDrag passes the pixel offset with its snap settings and leaves
 * the arithmetic to each view. The press may select the note and the release of an unmoved press
 * settles the selection, so both keep whether the note was selected before the press. In a resize
 * the first motion opens the undo command and finished commits or aborts it.
 */
#include "midi/note_drag.h"

#include <algorithm>
#include <vector>

#include "guikit/keyboard.h"
#include "sorrel/midi_region.h"
#include "sorrel/session.h"
#include "sorrel/tempo.h"
#include "tableau/item.h"

#include "config/i18n.h"
#include "config/sorrel_keyboard.h"
#include "lanes/mouse_cursors.h"
#include "lanes/public_editor.h"
#include "lanes/selection.h"
#include "lanes/time_axis_view.h"
#include "midi/midi_region_view.h"
#include "midi/note_base.h"

using Guikit::Keyboard;
using SORREL::MusicSample;
using SORREL::samplepos_t;

namespace {

// The cast checks nothing, so what is stored under this key has to be a NoteBase pointer. A null
// item or missing data gives null, and the drag then changes no note.
NoteBase*
note_of (SorrelCanvas::Item* item)
{
	return item ? static_cast<NoteBase*> (item->get_data ("notebase")) : nullptr;
}

/* a press on a note that was not selected selects it at once, unless it
 * extends (the release does that) */
void
press_selection (PublicEditor& e, MidiRegionView& rv, NoteBase* n, uint32_t state)
{
	// A note that is already selected is left alone, so that dragging one of several selected
	// notes takes them all; a release without movement can still narrow the selection to it.
	if (n->selected () || Keyboard::modifier_state_equals (state, Keyboard::TertiaryModifier)) {
		return;
	}
	if (Keyboard::modifier_state_equals (state, Keyboard::PrimaryModifier)) {
		rv.note_selected (n, true, false);
	} else {
		e.get_selection ().clear_points (true);
		rv.unique_select (n);
	}
}

/* a press that never moved, in the modes that edit notes */
void
click_selection (PublicEditor& e, MidiRegionView& rv, NoteBase* n, bool was_selected, uint32_t state,
		 std::string const& op)
{
	const Editing::MouseMode m = e.current_mouse_mode ();
	if (m != Editing::MouseContent && m != Editing::MouseDraw) {
		return;
	}
	// Every branch below runs on to the commit, including the case where the press has already
	// done all the selecting.
	e.begin_reversible_selection_op (op);
	const bool primary = Keyboard::modifier_state_equals (state, Keyboard::PrimaryModifier);
	const bool tertiary = Keyboard::modifier_state_equals (state, Keyboard::TertiaryModifier);
	// The state from before the press decides, not n->selected (): a click with the primary
	// modifier on an unselected note has selected it at the press, and asking the note now would
	// deselect it again.
	if (was_selected) {
		if (primary) {
			rv.note_deselected (n);
		} else {
			e.get_selection ().clear_points (true);
			rv.unique_select (n);
		}
	} else if (tertiary) {
		// press_selection returned early for this modifier, so the note gets its selection only
		// here.
		rv.note_selected (n, true, true);
	} else if (!Keyboard::modifier_state_contains (state, Keyboard::TertiaryModifier) &&
		   !Keyboard::modifier_state_contains (state, Keyboard::PrimaryModifier) &&
		   rv.selected_notes ().size () > 1) {
		e.get_selection ().clear_points (true);
		rv.unique_select (n);
	}
	e.commit_reversible_selection_op ();
}

/* the region views whose notes a resize takes: those of the editor's
 * MIDI region selection, and always the pressed one */
std::vector<MidiRegionView*>
resized_views (PublicEditor& e, MidiRegionView* pressed)
{
	// Built from the current selection at each call, while begin_resizing runs only on the views
	// of the first motion: the region selection has to stay the same during the drag.
	std::vector<MidiRegionView*> v;
	for (RegionView* r : e.get_selection ().midi_regions) {
		if (MidiRegionView* m = dynamic_cast<MidiRegionView*> (r)) {
			v.push_back (m);
		}
	}
	// The search keeps a pressed view that is also selected from being resized twice.
	if (pressed && std::find (v.begin (), v.end (), pressed) == v.end ()) {
		v.push_back (pressed);
	}
	return v;
}

} // namespace

/* ---- moving ---- */

NoteDrag::NoteDrag (PublicEditor* e, SorrelCanvas::Item* item)
	: Drag (e, item, true)
	, _primary (note_of (item))
{
	// _region is null exactly when _primary is, so the other methods test only _region before they
	// use either.
	_region = _primary ? &_primary->region_view () : nullptr;
	if (_region) {
		_note_height = _region->note_height ();
	}
}

// The offset is how far after the note's start the grab was: a grab at sample 10500 on a note that
// starts at 10000 gives 500. The note's time is first turned into session quarter notes, which the
// tempo map needs.
void
NoteDrag::setup_pointer_sample_offset ()
{
	if (!_region || !_editor->session ()) {
		_pointer_sample_offset = 0;
		return;
	}
	const double qn = _region->session_relative_qn (_primary->note ()->time ().to_double ());
	_pointer_sample_offset =
		raw_grab_sample () - (samplepos_t) _editor->session ()->tempo_map ().sample_at_quarter_note (qn);
}

void
NoteDrag::start_grab (GdkEvent* ev, Gdk::Cursor*)
{
	Drag::start_grab (ev, nullptr);
	if (!_region) {
		return;
	}
	const uint32_t state = state_of (ev);
	// Fixed at the press: changing the modifier later does not turn a move into a copy.
	_copy = SorrelKeyboard::indicates_copy (state);
	setup_snap_delta (MusicSample (_region->source_beats_to_absolute_samples (_primary->note ()->time ()), 0));
	// Has to be read before press_selection, which may select the note.
	_was_selected = _primary->selected ();
	press_selection (*_editor, *_region, _primary, state);
}

// Snaps the place where the note's start would land, not the pointer. With no snap delta, a note
// at quarter note 4 whose shifted start snaps to 5 gives 1, wherever on the note the grab was.
double
NoteDrag::total_dx (GdkEvent* ev) const
{
	if (_x_constrained || !_region || !_editor->session ()) {
		return 0;
	}
	SORREL::TempoMap const& map = _editor->session ()->tempo_map ();
	const samplepos_t dx = _editor->pixel_to_sample (current_pointer_x () - _grab_x);
	const double n_qn = _region->session_relative_qn (_primary->note ()->time ().to_double ());
	const samplepos_t n = (samplepos_t) map.sample_at_quarter_note (n_qn);
	const uint32_t state = state_of (ev);
	// The snap delta goes in before the snap and its musical form comes off after it, so the point
	// that meets the grid is the start plus the delta.
	MusicSample t (std::max ((samplepos_t) 0, n + dx + snap_delta (state)), 0);
	snap_to_with_modifier (t, ev, 0, SORREL::SnapToGrid_Unscaled);
	double ret = map.exact_qn_at_sample (t.sample, t.division) - n_qn - snap_delta_music (state);
	/* no selected note goes before the region's start in its source */
	const double start = _region->midi_region ()->start_beats ();
	// Limits the shift by the earliest selected note, so the whole selection keeps its spacing:
	// with _earliest at 1.5 and start at 0, a shift of -2 becomes -1.5. _earliest is set by the
	// first motion, which has to come before this.
	if (_earliest + ret < start) {
		ret = start - _earliest;
	}
	return ret;
}

// Clamps the pointer's row to the rows shown, then subtracts the row of the grab: with 72 as the
// highest row, a grab on 70 and a pointer far above give 2.
int8_t
NoteDrag::total_dy () const
{
	if (_y_constrained || !_region) {
		return 0;
	}
	const double y = _region->get_time_axis_view ().y_position ();
	int n = _region->y_to_note (current_pointer_y () - y);
	n = std::max ((int) _region->lowest_shown_note (), std::min ((int) _region->highest_shown_note (), n));
	return (int8_t) (n - (int) _region->y_to_note (_grab_y - y));
}

void
NoteDrag::motion (GdkEvent* ev, bool first_move)
{
	if (!_region) {
		return;
	}
	if (first_move) {
		_earliest = _region->earliest_in_selection ().to_double ();
		if (_copy) {
			// From here on the copy is the note that is measured, shown and dropped; with no copy
			// returned the original stays the primary.
			if (NoteBase* c = _region->copy_selection (_primary)) {
				_primary = c;
			}
		}
	}
	const double dx_qn = total_dx (ev);
	const int8_t dy = total_dy ();
	const double tdx = _x_constrained ? 0 : dx_qn - _cumulative_dx;
	// Canvas y grows downwards, so a higher note is a negative distance. With rows 10 high, going
	// up 2 rows gives -20, and one row more gives -30 - -20 = -10.
	const double tdy = _y_constrained ? 0 : -dy * _note_height - _cumulative_dy;
	if (tdx == 0 && tdy == 0) {
		return;
	}
	_cumulative_dx = dx_qn;
	_cumulative_dy += tdy;
	const int8_t note_delta = total_dy ();
	if (_copy) {
		// The time argument is the whole shift since the grab, the vertical one only the pixels
		// since the last motion.
		_region->move_copies (dx_qn, tdy, note_delta);
	} else {
		_region->move_selection (dx_qn, tdy, note_delta);
	}
	const int to = std::max (0, std::min (127, _primary->note ()->note () + note_delta));
	_region->show_verbose_cursor_for_new_note_value (_primary->note (), (uint8_t) to);
	_editor->set_snapped_cursor_position (_region->source_beats_to_absolute_samples (_primary->note ()->time ()));
}

void
NoteDrag::finished (GdkEvent* ev, bool movement_occurred)
{
	if (!_region) {
		return;
	}
	if (movement_occurred) {
		// The totals are worked out again from the release event, so the modifiers held at the
		// release decide the final snap.
		_region->note_dropped (_primary, total_dx (ev), total_dy (), _copy);
		return;
	}
	click_selection (*_editor, *_region, _primary, _was_selected, state_of (ev), _ ("Select Note Release"));
}

void
NoteDrag::aborted (bool)
{
	/* the items go back to where the model has them, and copies away */
	if (_region) {
		_region->abort_note_move ();
	}
}

/* ---- resizing ---- */

NoteResizeDrag::NoteResizeDrag (PublicEditor* e, SorrelCanvas::Item* item)
	: Drag (e, item, true)
	, _primary (note_of (item))
{
}

void
NoteResizeDrag::start_grab (GdkEvent* ev, Gdk::Cursor*)
{
	if (!_primary) {
		Drag::start_grab (ev, nullptr);
		return;
	}
	// Only the first quarter of the note takes its start: 0.1 is the front, while 0.25 and 0.6 are
	// the end, and so is a fraction of 0 or less. The cursor depends on this, so it is settled
	// before the base class starts the grab.
	const double f = _primary->mouse_x_fraction ();
	MouseCursors* c = _editor->cursors ();
	Gdk::Cursor* cursor = nullptr;
	if (f > 0.0 && f < 0.25) {
		cursor = c ? c->left_side_trim () : nullptr;
		_at_front = true;
	} else {
		cursor = c ? c->right_side_trim () : nullptr;
		_at_front = false;
	}
	Drag::start_grab (ev, cursor);
	_region = &_primary->region_view ();
	// Pixels from the note's left edge to where that edge would snap: an edge at 103 that snaps to
	// 100 gives -3.
	_snap_delta = _region->snap_to_pixel (_primary->x0 (), true) - _primary->x0 ();
	const uint32_t state = state_of (ev);
	// Relative is the default and the modifier turns it off, but with more than one MIDI region
	// selected it stays on.
	_relative = !(state & SorrelKeyboard::note_size_relative_mod);
	if (_editor->get_selection ().midi_regions.size () > 1) {
		_relative = true;
	}
	_was_selected = _primary->selected ();
	press_selection (*_editor, *_region, _primary, state);
}

// The snap modifier inverts the editor's mode and wins over the delta modifier; without it, the
// delta modifier snaps even when the mode is off. Asked for each event, so modifiers may change
// during the drag.
void
NoteResizeDrag::snap_for (uint32_t state, bool& snap, double& sd) const
{
	const bool on = _editor->snap_mode () != Editing::SnapOff;
	const bool with_delta = SorrelKeyboard::indicates_snap_delta (state);
	if (SorrelKeyboard::indicates_snap (state)) {
		snap = !on;
	} else {
		snap = on || with_delta;
	}
	sd = with_delta ? _snap_delta : 0;
}

void
NoteResizeDrag::motion (GdkEvent* ev, bool first_move)
{
	if (!_region) {
		return;
	}
	std::vector<MidiRegionView*> const views = resized_views (*_editor, _region);
	if (first_move) {
		_editor->begin_reversible_command (_ ("resize notes"));
		for (MidiRegionView* v : views) {
			v->begin_resizing (_at_front);
		}
	}
	bool snap;
	double sd;
	snap_for (state_of (ev), snap, sd);
	const double dx = current_pointer_x () - _grab_x;
	for (MidiRegionView* v : views) {
		v->update_resizing (_primary, _at_front, dx, _relative, sd, snap);
	}
}

void
NoteResizeDrag::finished (GdkEvent* ev, bool movement_occurred)
{
	if (!_region) {
		return;
	}
	if (!movement_occurred) {
		// No motion came, so no undo command is open that would need closing.
		click_selection (*_editor, *_region, _primary, _was_selected, state_of (ev),
				 _ ("Resize Select Note Release"));
		return;
	}
	bool snap;
	double sd;
	snap_for (state_of (ev), snap, sd);
	const double dx = current_pointer_x () - _grab_x;
	bool changed = false;
	for (MidiRegionView* v : resized_views (*_editor, _region)) {
		// |= calls commit_resizing on each view even after one has reported a change; a
		// short-circuiting || would skip the rest.
		changed |= v->commit_resizing (_primary, _at_front, dx, _relative, sd, snap);
	}
	/* no empty step in the history */
	if (changed) {
		_editor->commit_reversible_command ();
	} else {
		_editor->abort_reversible_command ();
	}
}

void
NoteResizeDrag::aborted (bool)
{
	if (!_region) {
		return;
	}
	for (MidiRegionView* v : resized_views (*_editor, _region)) {
		v->abort_resizing ();
	}
	/* the drag manager drops what the first motion opened */
}
