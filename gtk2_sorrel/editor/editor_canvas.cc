/* The canvas's position queries, the scroll wheel and the canvas colours;
 * an item's event goes to the press dispatch (pointer_dispatch.cc). */
#include "editor/editor.h"

#include <iostream>

#include "kiln/error.h"
#include "sorrel/session.h"
#include "sorrel/utils.h"
#include "tableau/canvas.h"
#include "tableau/rectangle.h"
#include "tableau/ruler.h"
#include "tableau/scroll_group.h"

#include "config/ui_configuration.h"
#include "editor/editor_canvas_events.h"
#include "editor/editor_cursor.h"
#include "editor/editor_mouse_dispatch.h"
#include "editor/marker_display.h"
#include "editor/ops/view_nav.h"
#include "editor/ops/zoom.h"
#include "editor/pointer_dispatch.h"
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

// Takes the event's coordinates as canvas coordinates already and does not convert them, unlike
// window_event_sample. px and py are optional and receive the position in pixels.
samplepos_t
Editor::canvas_event_sample (GdkEvent const* ev, double* px, double* py) const
{
	gdouble x, y;
	// A null event is accepted. On failure px and py keep their old values, and the 0 returned
	// looks the same as the start of the timeline.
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
	// Left of the origin counts as sample 0. At 100 samples per pixel, x = 10.5 gives 1050.
	return x < 0 ? 0 : (samplepos_t) (x * _samples_per_pixel);
}

samplepos_t
Editor::window_event_sample (GdkEvent const* ev, double* px, double* py) const
{
	gdouble x, y;
	if (!gdk_event_get_coords (ev, &x, &y)) {
		return 0;
	}
	// The event is relative to the window, so the canvas has to add its scroll offset before the
	// pixel can become a sample.
	Duple const d = _canvas->gtk_canvas ()->window_to_canvas (Duple (x, y));
	if (px) {
		*px = d.x;
	}
	if (py) {
		*py = d.y;
	}
	return pixel_to_sample (d.x);
}

// where is set only when the result is true. A pointer over some other window also sets
// in_track_canvas to false, while the first return leaves both outputs as they were.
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
	// The action depends on the wheel's direction and the modifier keys. For the zoom calls, false
	// zooms in and true zooms out.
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
		// handled is passed on, so the step itself can report that it did not use the event.
		_pointer->step_lane_height (ev, false, handled);
		break;
	case LaneHeightShrink:
		_pointer->step_lane_height (ev, true, handled);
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

	// The colours are read before the refresh, which then shows the locations in the new ones.
	// Without a session there are no locations to refresh.
	_markers->read_location_colors ();
	if (_session) {
		_markers->refresh_location_display ();
	}

	NoteBase::set_colors ();
	_canvas->gtk_canvas ()->set_background_color (c.color ("arrange base"));
	_canvas->gtk_canvas ()->queue_draw ();
}
