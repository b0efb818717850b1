/* The drag framework: what every drag does at the grab, on motion, at the
 * end and on abort, and the manager that runs them. */
#include "lanes/drag.h"

#include <cmath>
#include <cstdlib>

#include "sorrel/config_types.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_transport.h"
#include "sorrel/tempo.h"
#include "tableau/item.h"

#include "config/sorrel_keyboard.h"
#include "config/ui_configuration.h"
#include "lanes/mouse_cursors.h"
#include "lanes/public_editor.h"
#include "lanes/verbose_cursor.h"

using namespace SORREL;

// _drags stays null until a DragManager takes the drag. motion_handler () and the
// current_pointer_* calls go through it, so set_manager () must come first.
Drag::Drag (PublicEditor* e, SorrelCanvas::Item* i, bool trackview_only)
	: _editor (e)
	, _drags (0)
	, _item (i)
	, _pointer_sample_offset (0)
	, _video_sample_offset (0)
	, _preview_video (false)
	, _x_constrained (false)
	, _y_constrained (false)
	, _was_rolling (false)
	, _trackview_only (trackview_only)
	, _move_threshold_passed (false)
	, _first_motion_done (false)
	, _initially_vertical (false)
	, _was_double_click (false)
	, _grab_x (0)
	, _grab_y (0)
	, _last_pointer_x (0)
	, _last_pointer_y (0)
	, _raw_grab_sample (0)
	, _grab_sample (0)
	, _last_pointer_sample (0)
	, _snap_delta (0)
	, _snap_delta_music (0)
	, _constraint_pressed (false)
{
}

Drag::~Drag ()
{
	/* releasing the context takes the drag's cursor off the stack */
}

void
Drag::set_cursor (Gdk::Cursor* c)
{
	/* none, or the invalid cursor: the cursor shown stays */
	if (!c || _editor->cursors ()->is_invalid (c)) {
		return;
	}
	CursorContext::set (&_cursor_ctx, *_editor, c);
}

uint32_t
Drag::state_of (GdkEvent const* ev)
{
	guint s = 0;
	if (ev) {
		gdk_event_get_state (ev, (GdkModifierType*) &s);
	}
	return s;
}

void
Drag::start_grab (GdkEvent* event, Gdk::Cursor* cursor)
{
	_constraint_pressed = SorrelKeyboard::indicates_constraint (state_of (event));
	_raw_grab_sample = _editor->canvas_event_sample (event, &_grab_x, &_grab_y);

	// The pointer offset must be set before adjusted_sample () subtracts it below. An override
	// finds the grab position already filled in, with _grab_y still in canvas coordinates.
	setup_pointer_sample_offset ();
	setup_video_sample_offset ();
	if (!UIConfiguration::instance ().get_preview_video_frame_on_drag ()) {
		_preview_video = false;
	}
	_grab_sample = adjusted_sample (_raw_grab_sample, event).sample;
	_last_pointer_sample = _grab_sample;
	_last_pointer_x = _grab_x;
	// From here on _grab_y is in the same coordinates as current_pointer_y (), so the two can be
	// subtracted. A grab at canvas y 130 with the lane area at 50 is kept as 80.
	if (_trackview_only) {
		_grab_y -= _editor->trackview_group_canvas_y ();
	}
	_last_pointer_y = _grab_y;

	if (_item) {
		_item->grab ();
	}
	set_cursor (cursor);
	_was_rolling = _editor->session () && _editor->session ()->transport ().transport_rolling ();
}

bool
Drag::end_grab (GdkEvent* event)
{
	_editor->stop_canvas_autoscroll ();
	if (_item) {
		_item->ungrab ();
	}
	finished (event, _move_threshold_passed);
	_editor->verbose_cursor ()->hide ();
	_cursor_ctx.reset ();
	return _move_threshold_passed;
}

void
Drag::abort ()
{
	if (_item) {
		_item->ungrab ();
	}
	aborted (_move_threshold_passed);
	_editor->stop_canvas_autoscroll ();
	_editor->verbose_cursor ()->hide ();
}

void
Drag::swap_grab (SorrelCanvas::Item* new_item, Gdk::Cursor* cursor, uint32_t)
{
	if (_item) {
		_item->ungrab ();
	}
	_item = new_item;
	set_cursor (cursor);
	if (_item) {
		_item->grab ();
	}
}

double
Drag::current_pointer_x () const
{
	return _drags->current_pointer_x ();
}

double
Drag::current_pointer_y () const
{
	if (!_trackview_only) {
		return _drags->current_pointer_y ();
	}
	return _drags->current_pointer_y () - _editor->trackview_group_canvas_y ();
}

samplepos_t
Drag::current_pointer_sample () const
{
	return _drags->current_pointer_sample ();
}

bool
Drag::motion_handler (GdkEvent* event, bool from_autoscroll)
{
	// Once past the threshold, an event that leaves the pointer unmoved on the axes that matter is
	// dropped. Earlier events go on to the threshold test.
	if (_move_threshold_passed) {
		bool const x_moved = x_movement_matters () && _last_pointer_x != current_pointer_x ();
		bool const y_moved = y_movement_matters () && _last_pointer_y != current_pointer_y ();
		if (!x_moved && !y_moved) {
			return false;
		}
	}

	std::pair<samplecnt_t, int> const threshold = move_threshold ();
	bool const passed_before = _move_threshold_passed;
	if (!_move_threshold_passed) {
		// Raw position against raw grab: neither the pointer offset nor snapping counts towards
		// the threshold. With the default (1, 1), a grab at sample 1000 becomes a drag at 999 or
		// 1001, or after one unit of y, if that axis matters.
		samplecnt_t const dx = std::llabs (current_pointer_sample () - _raw_grab_sample);
		double const dy = std::fabs (current_pointer_y () - _grab_y);
		_move_threshold_passed = (dx >= threshold.first && x_movement_matters ()) ||
					 (dy >= threshold.second && y_movement_matters ());
	}

	uint32_t const state = state_of (event);
	if (!active (_editor->current_mouse_mode ()) || !_move_threshold_passed ||
	    !(state & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK))) {
		return false;
	}

	bool const passed_now = !passed_before;
	if (passed_now) {
		// 3 across and 5 down counts as vertical; a tie counts as horizontal. This and the
		// constraint flags are chosen once, when the threshold is passed.
		_initially_vertical =
			std::fabs (current_pointer_x () - _grab_x) < std::fabs (current_pointer_y () - _grab_y);
		bool const middle = state & GDK_BUTTON2_MASK;
		// In Lock mode the left button sets _x_constrained, the middle one leaves it clear, and
		// the constraint key has no say. The base only records these flags.
		if (Config && Config->get_edit_mode () == Lock) {
			_x_constrained = !middle;
			_y_constrained = false;
		} else if (middle) {
			if (_constraint_pressed) {
				_y_constrained = true;
			} else {
				_x_constrained = true;
			}
		} else if (_constraint_pressed) {
			// The drag is held to the axis it began on: a mostly vertical start fixes x, a mostly
			// horizontal one fixes y.
			if (_initially_vertical) {
				_x_constrained = true;
			} else {
				_y_constrained = true;
			}
		}
	}

	if (!from_autoscroll) {
		_editor->maybe_autoscroll (true, allow_vertical_autoscroll (), false);
	}
	if (_editor->autoscroll_active () && !from_autoscroll) {
		/* while the view scrolls only its own steps move the drag */
		return true;
	}

	// Autoscroll may have swallowed the event that passed the threshold before motion () ran. The
	// first autoscroll step must then still report first_move, which _first_motion_done makes
	// possible.
	if (passed_now || from_autoscroll) {
		motion (event, !_first_motion_done);
		_first_motion_done = true;
	} else {
		motion (event, false);
	}

	// Updated after motion (), so that inside it the _last_pointer_* fields still hold the
	// previous position. The sample is less the pointer offset but not snapped.
	_last_pointer_x = current_pointer_x ();
	_last_pointer_y = current_pointer_y ();
	_last_pointer_sample = adjusted_current_sample (event, false);
	return true;
}

MusicSample
Drag::adjusted_sample (samplepos_t f, GdkEvent const* event, bool snap) const
{
	// With an offset of 300, f 1000 gives 700 and f 200 gives 0; snapping then starts from that
	// result.
	MusicSample pos (f > _pointer_sample_offset ? f - _pointer_sample_offset : 0, 0);
	if (snap) {
		snap_to_with_modifier (pos, event);
	}
	return pos;
}

samplepos_t
Drag::adjusted_current_sample (GdkEvent const* event, bool snap) const
{
	return adjusted_sample (current_pointer_sample (), event, snap).sample;
}

void
Drag::snap_to_with_modifier (MusicSample& pos, GdkEvent const* event, int direction, int pref) const
{
	_editor->snap_to_with_modifier (pos, event, RoundMode (direction), SnapPref (pref));
}

void
Drag::snap_to (MusicSample& pos, int direction, int pref, bool ensure_snap) const
{
	_editor->snap_to (pos, RoundMode (direction), SnapPref (pref), ensure_snap);
}

void
Drag::setup_snap_delta (MusicSample pos)
{
	MusicSample snapped = pos;
	snap_to (snapped, 0, 0, true);
	// Positive when the snap point lies later: 950 snapping to 1000 gives 50. The same gap is also
	// kept in quarter notes, which stays 0 without a session.
	_snap_delta = snapped.sample - pos.sample;
	_snap_delta_music = 0;
	if (_snap_delta != 0 && _editor->session ()) {
		TempoMap const& map = _editor->session ()->tempo_map ();
		_snap_delta_music = map.exact_qn_at_sample (snapped.sample, snapped.division) -
				    map.exact_qn_at_sample (pos.sample, pos.division);
	}
}

samplecnt_t
Drag::snap_delta (uint32_t state) const
{
	return SorrelKeyboard::indicates_snap_delta (state) ? _snap_delta : 0;
}

double
Drag::snap_delta_music (uint32_t state) const
{
	return SorrelKeyboard::indicates_snap_delta (state) ? _snap_delta_music : 0.0;
}

void
Drag::show_verbose_cursor_time (samplepos_t t)
{
	_editor->verbose_cursor ()->set_time (t);
	_editor->verbose_cursor ()->show ();
}

void
Drag::show_verbose_cursor_duration (samplepos_t start, samplepos_t end, double)
{
	_editor->verbose_cursor ()->set_duration (start, end);
	_editor->verbose_cursor ()->show ();
}

void
Drag::show_verbose_cursor_text (std::string const& text)
{
	_editor->verbose_cursor ()->set (text);
	_editor->verbose_cursor ()->show ();
}

void
Drag::show_view_preview (samplepos_t)
{
	/* there is no video monitor to seek */
}

DragManager::DragManager (PublicEditor* e)
	: _editor (e)
	, _ending (false)
	, _current_pointer_x (0)
	, _current_pointer_y (0)
	, _current_pointer_sample (0)
	, _old_follow_playhead (false)
{
}

DragManager::~DragManager ()
{
	// This reaches through _editor, so the editor must still be usable when its manager is
	// destroyed.
	abort ();
}

void
DragManager::set (Drag* d, GdkEvent* e, Gdk::Cursor* c)
{
	d->set_manager (this);
	_drags.push_back (d);
	// This grabs for the whole list, not only d. For several drags at once, add () each and then
	// call start_grab () once, since a second call would save the follow setting already switched
	// off.
	start_grab (e, c);
}

void
DragManager::add (Drag* d)
{
	d->set_manager (this);
	_drags.push_back (d);
}

void
DragManager::start_grab (GdkEvent* e, Gdk::Cursor* c)
{
	_old_follow_playhead = _editor->follow_playhead ();
	/* the view does not jump while dragging */
	_editor->set_follow_playhead (false, true);
	// Taken before the drags start, as they read the current pointer from the manager.
	_current_pointer_sample = _editor->canvas_event_sample (e, &_current_pointer_x, &_current_pointer_y);
	for (Drag* d : _drags) {
		d->start_grab (e, c);
	}
}

bool
DragManager::motion_handler (GdkEvent* e, bool from_autoscroll)
{
	_current_pointer_sample = _editor->canvas_event_sample (e, &_current_pointer_x, &_current_pointer_y);
	bool r = false;
	for (Drag* d : _drags) {
		// The call stands left of || so that a drag gets the event even after an earlier one
		// returned true.
		r = d->motion_handler (e, from_autoscroll) || r;
	}
	return r;
}

bool
DragManager::end_grab (GdkEvent* e)
{
	_ending = true;
	bool r = false;
	bool const held = !_drags.empty ();
	/* a drag's end may abort the drags (a refused new track) */
	while (!_drags.empty ()) {
		// Popped before it ends: an abort () from inside its end_grab () then handles the
		// remaining drags only and cannot delete the one still running.
		Drag* d = _drags.front ();
		_drags.pop_front ();
		r = d->end_grab (e) || r;
		delete d;
	}
	_ending = false;
	/* a release with no drag held leaves the setting alone */
	if (held) {
		_editor->set_follow_playhead (_old_follow_playhead, false);
	}
	return r;
}

void
DragManager::abort ()
{
	// The old value is put back at the end, so an abort () nested in end_grab () does not clear
	// the flag too early.
	bool const ending = _ending;
	_ending = true;
	if (!_drags.empty ()) {
		_editor->set_follow_playhead (_old_follow_playhead, false);
	}
	while (!_drags.empty ()) {
		Drag* d = _drags.front ();
		_drags.pop_front ();
		d->abort ();
		delete d;
	}
	// Called with an empty list too, and after the aborted () hooks have run.
	_editor->abort_reversible_command ();
	_ending = ending;
}

bool
DragManager::have_item (SorrelCanvas::Item* i) const
{
	for (Drag* d : _drags) {
		if (d->item () == i) {
			return true;
		}
	}
	return false;
}

void
DragManager::mark_double_click ()
{
	for (Drag* d : _drags) {
		d->set_double_click (true);
	}
}

bool
DragManager::preview_video () const
{
	for (Drag* d : _drags) {
		if (d->preview_video ()) {
			return true;
		}
	}
	return false;
}
