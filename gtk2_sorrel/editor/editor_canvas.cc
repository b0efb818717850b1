/* The canvas widget's own handlers, the dispatch of an item's event by
 * its type, position queries, the scroll wheel and the canvas colours. */
#include "editor/editor.h"

#include <iostream>

#include <glibmm/main.h>

#include "guikit/keyboard.h"
#include "kiln/error.h"
#include "sorrel/session.h"
#include "sorrel/utils.h"
#include "tableau/canvas.h"
#include "tableau/rectangle.h"
#include "tableau/ruler.h"
#include "tableau/scroll_group.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "editor/drags/editor_drag.h"
#include "editor/editor_canvas_events.h"
#include "editor/editor_cursor.h"
#include "editor/editor_mouse_dispatch.h"
#include "editor/marker_display.h"
#include "editor/ops/marker_commands.h"
#include "editor/ops/view_nav.h"
#include "editor/ops/zoom.h"
#include "editor/time_bars.h"
#include "editor/track_canvas.h"
#include "lanes/selection.h"
#include "lanes/time_axis_view.h"
#include "midi/note_base.h"

using namespace SorrelCanvas;
using namespace Editing;
using namespace EditorMouse;
using SORREL::samplecnt_t;
using SORREL::samplepos_t;

CanvasEventHandler&
Editor::canvas_events ()
{
	return *_canvas_events;
}

bool
Editor::handlers_by_type (Item* item, GdkEvent* ev, ItemType type)
{
	switch (ev->type) {
	case GDK_MOTION_NOTIFY:
		return motion_handler (item, ev, false);
	case GDK_BUTTON_PRESS:
	case GDK_2BUTTON_PRESS:
	case GDK_3BUTTON_PRESS:
		return button_press_handler (item, ev, type);
	case GDK_BUTTON_RELEASE:
		return button_release_handler (item, ev, type);
	case GDK_ENTER_NOTIFY:
		return enter_handler (item, ev, type);
	case GDK_LEAVE_NOTIFY:
		return leave_handler (item, ev, type);
	default:
		return false;
	}
}

bool
Editor::typed_event (Item* item, GdkEvent* ev, ItemType type)
{
	/* not while the session is being torn down */
	if (!_session || _session->deletion_in_progress ()) {
		return false;
	}
	switch (ev->type) {
	case GDK_KEY_PRESS:
		return false;
	case GDK_KEY_RELEASE:
		return key_release_handler (item, ev, type);
	default:
		return handlers_by_type (item, ev, type);
	}
}

bool
Editor::key_press_handler (Item*, GdkEvent*, ItemType)
{
	return false;
}

bool
Editor::key_release_handler (Item* item, GdkEvent* ev, ItemType type)
{
	if (ev->key.keyval != GDK_KEY_Delete) {
		return false;
	}
	if (type == MeterMarkerItem) {
		remove_meter_marker (*this, item);
		return true;
	}
	if (type == TempoMarkerItem) {
		remove_tempo_marker (*this, item);
		return true;
	}
	return false;
}

bool
Editor::track_canvas_button_press_event (GdkEventButton* ev)
{
	_canvas->gtk_canvas ()->grab_focus ();
	if (!Guikit::Keyboard::is_context_menu_event (ev)) {
		begin_reversible_selection_op (_ ("Clear Selection Click (track canvas)"));
		_selection->clear ();
		commit_reversible_selection_op ();
	}
	return false;
}

bool
Editor::track_canvas_button_release_event (GdkEventButton* ev)
{
	if (!Guikit::Keyboard::is_context_menu_event (ev) && drag_active ()) {
		_drags->end_grab ((GdkEvent*) ev);
	}
	return false;
}

samplepos_t
Editor::canvas_event_sample (GdkEvent const* ev, double* px, double* py) const
{
	gdouble x, y;
	if (!ev || !gdk_event_get_coords (ev, &x, &y)) {
		std::cerr << "!NO c COORDS for event type " << (ev ? (int) ev->type : -1) << std::endl;
		return 0;
	}
	if (px) {
		*px = x;
	}
	if (py) {
		*py = y;
	}
	return x < 0 ? 0 : (samplepos_t) (x * _samples_per_pixel);
}

samplepos_t
Editor::window_event_sample (GdkEvent const* ev, double* px, double* py) const
{
	gdouble x, y;
	if (!gdk_event_get_coords (ev, &x, &y)) {
		return 0;
	}
	Duple const d = _canvas->gtk_canvas ()->window_to_canvas (Duple (x, y));
	if (px) {
		*px = d.x;
	}
	if (py) {
		*py = d.y;
	}
	return pixel_to_sample (d.x);
}

bool
Editor::mouse_sample (samplepos_t& where, bool& in_track_canvas) const
{
	if (!_canvas || !_canvas->pointer_within () || !_canvas->gtk_canvas ()->get_window ()) {
		return false;
	}
	int wx, wy;
	GdkWindow* under = gdk_window_at_pointer (&wx, &wy);
	if (under != _canvas->gtk_canvas ()->get_window ()->gobj ()) {
		in_track_canvas = false;
		return false;
	}
	in_track_canvas = true;
	double x, y;
	get_pointer_position (x, y);
	where = pixel_to_sample (x);
	return true;
}

bool
Editor::track_canvas_scroll (GdkEventScroll* ev)
{
	bool const zoom_at_mouse = UIConfiguration::instance ().get_use_mouse_position_as_zoom_focus_on_scroll ();
	bool handled = true;
	switch (lane_scroll_action (ev->direction, ev->state)) {
	case ZoomIn:
		zoom_at_mouse ? horolog_zoom_step_mouse_focus (*this, false) : horolog_zoom_step (false);
		break;
	case ZoomOut:
		zoom_at_mouse ? horolog_zoom_step_mouse_focus (*this, true) : horolog_zoom_step (true);
		break;
	case StepLeft:
		scroll_left_step (*this);
		break;
	case StepRight:
		scroll_right_step (*this);
		break;
	case LaneHeightGrow:
		step_lane_height (ev, false, handled);
		break;
	case LaneHeightShrink:
		step_lane_height (ev, true, handled);
		break;
	case LanesUp:
		scroll_up_one_track (false);
		break;
	case LanesDown:
		scroll_down_one_track (false);
		break;
	default:
		handled = false;
		break;
	}
	return handled;
}

void
Editor::step_lane_height (GdkEventScroll* ev, bool smaller, bool& handled)
{
	if (!_stepping_lane) {
		_stepping_timeout.disconnect ();
		_stepping_timeout = Glib::signal_timeout ().connect (
			sigc::mem_fun (*this, &Editor::track_height_step_timeout), 500);
		Duple const c = _canvas->gtk_canvas ()->window_to_canvas (Duple (ev->x, ev->y));
		_stepping_lane = trackview_by_y_position (c.y, false).first;
		if (!_stepping_lane) {
			handled = false;
			return;
		}
	}
	_last_stepping_time = g_get_monotonic_time ();
	_stepping_lane->step_height (smaller);
	handled = true;
}

bool
Editor::track_height_step_timeout ()
{
	if (g_get_monotonic_time () - _last_stepping_time < 250000) {
		_stepping_lane = 0;
		return false;
	}
	return true;
}

void
Editor::color_handler ()
{
	UIConfiguration& c (UIConfiguration::instance ());
	_time_bars->set_colors ();
	_playhead_cursor->set_color (c.color ("play head"));
	_canvas->loop_rect ()->set_fill_color (c.color_mod ("transport loop rect", "loop rectangle"));
	_canvas->loop_rect ()->set_outline_color (c.color ("transport loop rect"));
	_canvas->punch_rect ()->set_fill_color (c.color ("transport punch rect"));
	_canvas->punch_rect ()->set_outline_color (c.color ("transport punch rect"));
	_canvas->rubberband_rect ()->set_outline_color (c.color ("rubber band rect"));
	_canvas->rubberband_rect ()->set_fill_color (c.color_mod ("rubber band rect", "selection rect"));

	_markers->read_location_colors ();
	if (_session) {
		_markers->refresh_location_display ();
	}

	NoteBase::set_colors ();
	_canvas->gtk_canvas ()->set_background_color (c.color ("arrange base"));
	_canvas->gtk_canvas ()->queue_draw ();
}
