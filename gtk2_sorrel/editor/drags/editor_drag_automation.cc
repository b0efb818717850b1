#include "editor/drags/editor_drag_automation.h"

#include <algorithm>
#include <cmath>

#include "guikit/keyboard.h"
#include "sorrel/automation_control.h"
#include "sorrel/rc_configuration.h"
#include "tableau/poly_line.h"

#include "config/i18n.h"
#include "config/sorrel_keyboard.h"
#include "editor/editor.h"
#include "lanes/audio_region_view.h"
#include "lanes/audio_time_axis.h"
#include "lanes/automation_line.h"
#include "lanes/automation_time_axis.h"
#include "lanes/mouse_cursors.h"
#include "lanes/region_gain_line.h"
#include "lanes/selection.h"

using namespace SorrelCanvas;

double ControlPointDrag::_zero_gain_fraction = -1.0;

ControlPointDrag::ControlPointDrag (Editor* e, Item* i)
	: Drag (e, i)
	, _point (reinterpret_cast<ControlPoint*> (i->get_data ("control_point")))
	, _fixed_grab_x (0)
	, _fixed_grab_y (0)
	, _cumulative_x_drag (0)
	, _cumulative_y_drag (0)
	, _pushing (false)
	, _final_index (0)
{
	if (_zero_gain_fraction < 0.0) {
		_zero_gain_fraction = SORREL::gain_to_slider_position_with_max (1.0, SORREL::Config->get_max_gain ());
	}
}

void
ControlPointDrag::start_grab (GdkEvent* event, Gdk::Cursor*)
{
	Drag::start_grab (event, _editor->cursors ()->fader ());
	if (!_point) {
		return;
	}
	AutomationLine& line = _point->line ();
	_fixed_grab_x = _point->get_x () + _editor->sample_to_pixel_unrounded (line.offset ());
	_fixed_grab_y = _point->get_y ();
	setup_snap_delta (SORREL::MusicSample (_editor->pixel_to_sample (_fixed_grab_x), 0));
	const float fraction = 1.0f - (float) (_point->get_y () / line.height ());
	show_verbose_cursor_text (line.get_verbose_cursor_string (fraction));
	_pushing = Guikit::Keyboard::modifier_state_equals (state_of (event), SorrelKeyboard::push_points_mod);
	if (!_point->can_slide ()) {
		_x_constrained = true;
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
	double dx = current_pointer_x () - _last_pointer_x;
	double dy = current_pointer_y () - _last_pointer_y;
	const uint32_t state = state_of (event);
	bool fine = false;
	if (Guikit::Keyboard::modifier_state_equals (state, SorrelKeyboard::fine_adjust_mod)) {
		dx *= 0.1;
		dy *= 0.1;
		fine = true;
	}
	double cx = _fixed_grab_x + _cumulative_x_drag + dx;
	double cy = _fixed_grab_y + _cumulative_y_drag + dy;
	const double zero_gain_y = h * (1.0 - _zero_gain_fraction) - 0.01;
	if (_x_constrained) {
		cx = _fixed_grab_x;
	}
	if (_y_constrained) {
		cy = _fixed_grab_y;
	}
	_cumulative_x_drag = cx - _fixed_grab_x;
	_cumulative_y_drag = cy - _fixed_grab_y;
	cx = std::max (0.0, cx);
	cy = std::max (0.0, cy);
	cy = std::min (h, cy);
	/* a detent at unity gain */
	if ((cy < zero_gain_y && cy - dy > zero_gain_y) || (cy > zero_gain_y && cy - dy < zero_gain_y)) {
		cy = zero_gain_y;
	}
	const SORREL::samplecnt_t delta = snap_delta (state);
	SORREL::MusicSample t (_editor->pixel_to_sample (cx) + delta, 0);
	if (!_x_constrained && !fine) {
		_editor->snap_to_with_modifier (t, event);
	}
	t.sample -= delta;
	t.sample = std::min (t.sample, line.offset () + line.maximum_time ());
	const float fraction = 1.0f - (float) (cy / h);
	if (first_move) {
		const float initial = 1.0f - (float) (_fixed_grab_y / h);
		_editor->begin_reversible_command (_ ("automation event move"));
		line.start_drag_single (_point, _fixed_grab_x, initial);
	}
	std::pair<float, float> r = line.drag_motion (_editor->sample_to_pixel_unrounded (t.sample), fraction, false,
						      _pushing, _final_index);
	show_verbose_cursor_text (line.get_verbose_cursor_relative_string (r.first, r.second));
}

void
ControlPointDrag::finished (GdkEvent* event, bool movement_occurred)
{
	if (!_point) {
		return;
	}
	if (!movement_occurred) {
		/* the click's selection was made by the button handlers */
		if (Guikit::Keyboard::modifier_state_equals (state_of (event), Guikit::Keyboard::TertiaryModifier)) {
			_editor->reset_point_selection ();
		}
		return;
	}
	_point->line ().end_drag (_pushing, _final_index);
	_editor->commit_reversible_command ();
}

void
ControlPointDrag::aborted (bool)
{
	if (_point) {
		_point->line ().reset ();
	}
}

LineDrag::LineDrag (Editor* e, Item* i)
	: Drag (e, i)
	, _line (reinterpret_cast<AutomationLine*> (i->get_data ("line")))
	, _fixed_grab_x (0)
	, _fixed_grab_y (0)
	, _cumulative_y_drag (0)
	, _before (0)
	, _after (0)
	, _grabbed (false)
{
}

void
LineDrag::start_grab (GdkEvent* event, Gdk::Cursor*)
{
	if (!_line) {
		return;
	}
	_item = &_line->canvas_group ();
	/* the event carries canvas coordinates */
	const Duple c = _item->canvas_to_item (Duple (event->button.x, event->button.y));
	const SORREL::samplepos_t x = (SORREL::samplepos_t) std::floor (c.x * _editor->get_current_zoom ());
	if (!_line->control_points_adjacent ((double) x, _before, _after)) {
		return;
	}
	Drag::start_grab (event, _editor->cursors ()->fader ());
	_grabbed = true;
	ControlPoint* b = _line->nth (_before);
	ControlPoint* a = _line->nth (_after);
	const double t = (a->get_x () - c.x) / (a->get_x () - b->get_x ());
	_fixed_grab_x = c.x;
	_fixed_grab_y = (1.0 - t) * a->get_y () + t * b->get_y ();
	show_verbose_cursor_text (_line->get_verbose_cursor_string (1.0 - _fixed_grab_y / _line->height ()));
}

void
LineDrag::motion (GdkEvent* event, bool first_move)
{
	if (!_grabbed) {
		return;
	}
	double dy = current_pointer_y () - _last_pointer_y;
	if (Guikit::Keyboard::modifier_state_equals (state_of (event), SorrelKeyboard::fine_adjust_mod)) {
		dy *= 0.1;
	}
	double cy = _fixed_grab_y + _cumulative_y_drag + dy;
	_cumulative_y_drag = cy - _fixed_grab_y;
	cy = std::max (0.0, cy);
	cy = std::min (cy, (double) _line->height ());
	const float fraction = 1.0f - (float) (cy / _line->height ());
	if (first_move) {
		_editor->begin_reversible_command (_ ("automation range move"));
		_line->start_drag_line (_before, _after, 1.0f - (float) (_fixed_grab_y / _line->height ()));
	}
	uint32_t scratch = 0;
	std::pair<float, float> r = _line->drag_motion (0.0, fraction, true, false, scratch);
	show_verbose_cursor_text (_line->get_verbose_cursor_relative_string (r.first, r.second));
}

void
LineDrag::finished (GdkEvent* event, bool movement_occurred)
{
	if (!_grabbed) {
		return;
	}
	if (movement_occurred) {
		motion (event, false);
		_line->end_drag (false, 0);
		_editor->commit_reversible_command ();
		return;
	}
	/* a click on the line adds a point there */
	TimeAxisView* tv = _editor->clicked_axisview ();
	if (AutomationTimeAxisView* atv = dynamic_cast<AutomationTimeAxisView*> (tv)) {
		const Duple c = _line->canvas_group ().item_to_canvas (Duple (0, _fixed_grab_y));
		atv->add_automation_event (event, _grab_sample, c.y, false);
	} else if (dynamic_cast<AudioTimeAxisView*> (tv)) {
		AudioRegionView* arv = dynamic_cast<AudioRegionView*> (_editor->clicked_regionview ());
		if (arv && arv->get_gain_line ()) {
			arv->add_gain_point_event (&arv->get_gain_line ()->line_item (), event, false);
		}
	}
}

void
LineDrag::aborted (bool)
{
	if (_line) {
		_line->reset ();
	}
}
