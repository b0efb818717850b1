/*
 * Turns pointer motion into moves of one control point on its AutomationLine. The grab stores the
 * point's position, each motion adds the pointer's travel to it, and the end either commits the
 * line's drag or resets the line. The undo command opens on the first motion, so a plain click
 * leaves none behind. Without a point the handlers leave line and undo alone.
 */
#include "editor/editor_drag_automation.h"

#include <algorithm>

#include "app/i18n.h"
#include "editor/editor.h"
#include "lanes/automation_line.h"
#include "lanes/selection.h"
#include "main_window/sorrel_keyboard.h"

ControlPointDrag::ControlPointDrag (Editor* e, SorrelCanvas::Item* i)
	: Drag (e, i)
	, _point (reinterpret_cast<ControlPoint*> (i->get_data ("control_point")))
	, _fixed_grab_x (0)
	, _fixed_grab_y (0)
	, _pushing (false)
	, _final_index (0)
	, _started (false)
{
}

void
ControlPointDrag::start_grab (GdkEvent* event, Gdk::Cursor* cursor)
{
	Drag::start_grab (event, cursor);
	if (_point) {
		_fixed_grab_x = _point->get_x ();
		_fixed_grab_y = _point->get_y ();
	}
}

void
ControlPointDrag::motion (GdkEvent* event, bool first_move)
{
	if (!_point) {
		return;
	}
	AutomationLine& line = _point->line ();
	const double h = line.height ();
	if (first_move) {
		_editor->begin_reversible_command (_ ("automation event move"));
		// Canvas y grows downwards, so the value is flipped: y 25 in a height of 100 gives 0.75. A
		// zero height gives 0 instead of a division by zero.
		const double f = h ? 1.0 - _point->get_y () / h : 0.0;
		line.start_drag_single (_point, _fixed_grab_x, (float) f);
		_started = true;
	}
	/* x: where the pointer is in time, as the line draws it */
	double dx = _editor->sample_to_pixel_unrounded (current_pointer_sample ()) -
		    _editor->sample_to_pixel_unrounded (raw_grab_sample ());
	double dy = current_pointer_y () - grab_y ();
	if (_x_constrained) {
		dx = 0;
	}
	if (_y_constrained) {
		dy = 0;
	}
	const double cx = std::max (0.0, _fixed_grab_x + dx);
	// Keeps the point inside the lane: grabbed at y 90 of 100 and pulled down by 30, it stops at
	// 100, fraction 0.
	const double cy = std::min (h, std::max (0.0, _fixed_grab_y + dy));
	const float fraction = h ? (float) (1.0 - cy / h) : 0.f;
	// Read afresh on each motion; finished () passes on the last value.
	_pushing = Guikit::Keyboard::modifier_state_equals (event->motion.state, SorrelKeyboard::push_points_mod);
	line.drag_motion (cx, fraction, false, _pushing, _final_index);
	show_verbose_cursor_text (line.get_verbose_cursor_string (fraction));
}

void
ControlPointDrag::finished (GdkEvent*, bool movement_occurred)
{
	if (!_point) {
		return;
	}
	if (!movement_occurred) {
		/* a click selects the point */
		_editor->get_selection ().set (_point);
		return;
	}
	_point->line ().end_drag (_pushing, _final_index);
	_editor->commit_reversible_command ();
}

void
ControlPointDrag::aborted (bool)
{
	if (!_point) {
		return;
	}
	_point->line ().reset ();
	// Before the first motion no command is open, so there is none to abort.
	if (_started) {
		_editor->abort_reversible_command ();
	}
}
