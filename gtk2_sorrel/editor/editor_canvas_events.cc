/* The editor canvas's event entry points: each owning object's item event
 * comes here with the kind of item it is, is recorded as what was pressed
 * and goes to the handlers by event type (editor_mouse.cc). Also the
 * canvas widget's own handlers, position queries, the scroll wheel and the
 * canvas colours. */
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
#include "editor/editor_cursor.h"
#include "editor/editor_mouse_dispatch.h"
#include "editor/marker_display.h"
#include "editor/ops/marker_commands.h"
#include "editor/ops/view_nav.h"
#include "editor/ops/zoom.h"
#include "editor/region_actions.h"
#include "editor/time_bars.h"
#include "lanes/audio_region_view.h"
#include "lanes/automation_line.h"
#include "lanes/automation_time_axis.h"
#include "lanes/region_gain_line.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/streamview.h"
#include "lanes/time_axis_view.h"
#include "midi/note_base.h"

using namespace SorrelCanvas;
using namespace Editing;
using namespace EditorMouse;
using SORREL::samplecnt_t;
using SORREL::samplepos_t;

namespace {

bool
is_press (GdkEvent const* ev)
{
	return ev->type == GDK_BUTTON_PRESS || ev->type == GDK_2BUTTON_PRESS || ev->type == GDK_3BUTTON_PRESS;
}

} // namespace

bool
Editor::region_view_family_event (GdkEvent* ev, Item* item, RegionView* rv, ItemType type, bool tracks_entered,
				  bool motion_always_true)
{
	if (!rv->sensitive ()) {
		return false;
	}
	switch (ev->type) {
	case GDK_MOTION_NOTIFY: {
		bool const r = motion_handler (item, ev, false);
		return motion_always_true ? true : r;
	}
	case GDK_BUTTON_PRESS:
	case GDK_2BUTTON_PRESS:
	case GDK_3BUTTON_PRESS:
		record_region_press (rv);
		return button_press_handler (item, ev, type);
	case GDK_BUTTON_RELEASE:
		return button_release_handler (item, ev, type);
	case GDK_ENTER_NOTIFY:
		if (tracks_entered) {
			set_entered_regionview (rv);
			_region_actions->sensitize_the_right_actions (true);
			/* a region on an automation lane lies over the lane's
			 * background: the keys still act on that lane */
			keep_lane_entered (&rv->get_time_axis_view ());
		}
		return enter_handler (item, ev, type);
	case GDK_LEAVE_NOTIFY:
		if (tracks_entered) {
			/* into one of its own children: still over the region */
			if (ev->crossing.detail == GDK_NOTIFY_INFERIOR) {
				return false;
			}
			set_entered_regionview (0);
			_region_actions->sensitize_the_right_actions (true);
		}
		return leave_handler (item, ev, type);
	default:
		return false;
	}
}

void
Editor::record_region_press (RegionView* rv)
{
	_clicked_regionview = rv;
	_clicked_control_point = 0;
	_clicked_axisview = &rv->get_time_axis_view ();
	_clicked_routeview = dynamic_cast<RouteTimeAxisView*> (_clicked_axisview);
}

bool
Editor::canvas_region_view_event (GdkEvent* ev, Item* item, RegionView* rv)
{
	return region_view_family_event (ev, item, rv, RegionItem, true, false);
}

bool
Editor::canvas_region_view_name_highlight_event (GdkEvent* ev, Item* item, RegionView* rv)
{
	return region_view_family_event (ev, item, rv, RegionViewNameHighlight, false, true);
}

bool
Editor::canvas_region_view_name_event (GdkEvent* ev, Item* item, RegionView* rv)
{
	return region_view_family_event (ev, item, rv, RegionViewName, false, false);
}

bool
Editor::canvas_frame_handle_event (GdkEvent* ev, Item* item, RegionView* rv)
{
	if (internal_editing ()) {
		return false;
	}
	ItemType const type = item->get_data ("isleft") ? LeftFrameHandle : RightFrameHandle;
	return region_view_family_event (ev, item, rv, type, false, false);
}

bool
Editor::canvas_fade_in_handle_event (GdkEvent* ev, Item* item, AudioRegionView* rv, bool trim)
{
	return region_view_family_event (ev, item, rv, trim ? FadeInHandleTrimItem : FadeInHandleItem, false, false);
}

bool
Editor::canvas_fade_out_handle_event (GdkEvent* ev, Item* item, AudioRegionView* rv, bool trim)
{
	return region_view_family_event (ev, item, rv, trim ? FadeOutHandleTrimItem : FadeOutHandleItem, false, false);
}

bool
Editor::canvas_wave_view_event (GdkEvent* ev, Item* item, RegionView* rv)
{
	if (!rv->sensitive () || ev->type != GDK_ENTER_NOTIFY) {
		return false;
	}
	set_entered_regionview (rv);
	return enter_handler (item, ev, WaveItem);
}

bool
Editor::fade_curve_event (GdkEvent* ev, Item* item, AudioRegionView* rv, ItemType type)
{
	if (!rv->sensitive ()) {
		return false;
	}
	switch (ev->type) {
	case GDK_BUTTON_PRESS:
		record_region_press (rv);
		if (ev->button.button == 3) {
			return button_press_handler (item, ev, type);
		}
		break;
	case GDK_BUTTON_RELEASE:
		if (ev->button.button == 3) {
			return button_release_handler (item, ev, type);
		}
		break;
	case GDK_ENTER_NOTIFY:
	case GDK_LEAVE_NOTIFY:
		return true;
	default:
		break;
	}
	/* everything else is the region body's */
	return canvas_region_view_event (ev, rv->get_canvas_group (), rv);
}

bool
Editor::canvas_fade_in_event (GdkEvent* ev, Item* item, AudioRegionView* rv)
{
	return fade_curve_event (ev, item, rv, FadeInItem);
}

bool
Editor::canvas_fade_out_event (GdkEvent* ev, Item* item, AudioRegionView* rv)
{
	return fade_curve_event (ev, item, rv, FadeOutItem);
}

bool
Editor::xfade_end_event (GdkEvent* ev, Item* item, AudioRegionView* rv, ItemType type)
{
	if (!rv->sensitive ()) {
		return false;
	}
	if (ev->type == GDK_BUTTON_PRESS) {
		record_region_press (rv);
		if (ev->button.button == 3) {
			return button_press_handler (item, ev, type);
		}
	} else if (ev->type == GDK_BUTTON_RELEASE && ev->button.button == 3) {
		return button_release_handler (item, ev, type);
	}
	return typed_event (item, ev, RegionItem);
}

bool
Editor::canvas_start_xfade_event (GdkEvent* ev, Item* item, AudioRegionView* rv)
{
	return xfade_end_event (ev, item, rv, StartCrossFadeItem);
}

bool
Editor::canvas_end_xfade_event (GdkEvent* ev, Item* item, AudioRegionView* rv)
{
	return xfade_end_event (ev, item, rv, EndCrossFadeItem);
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
Editor::canvas_feature_line_event (GdkEvent* ev, Item* item, RegionView*)
{
	if (is_press (ev)) {
		_clicked_regionview = 0;
		_clicked_control_point = 0;
		_clicked_axisview = 0;
		_clicked_routeview = 0;
	}
	return handlers_by_type (item, ev, FeatureLineItem);
}

bool
Editor::canvas_stream_view_event (GdkEvent* ev, Item* item, RouteTimeAxisView* view)
{
	TimeAxisView* const lane = view;
	switch (ev->type) {
	case GDK_BUTTON_PRESS:
	case GDK_2BUTTON_PRESS:
	case GDK_3BUTTON_PRESS:
		_clicked_regionview = 0;
		_clicked_control_point = 0;
		_clicked_axisview = lane;
		_clicked_routeview = dynamic_cast<RouteTimeAxisView*> (lane);
		return button_press_handler (item, ev, StreamItem);
	case GDK_ENTER_NOTIFY:
		set_entered_track (lane);
		return enter_handler (item, ev, StreamItem);
	case GDK_LEAVE_NOTIFY:
		if (ev->crossing.detail != GDK_NOTIFY_INFERIOR) {
			set_entered_track (0);
		}
		return leave_handler (item, ev, StreamItem);
	default:
		return handlers_by_type (item, ev, StreamItem);
	}
}

bool
Editor::selection_rect_event (GdkEvent* ev, Item* item, SelectionRect* rect, ItemType type)
{
	if (is_press (ev)) {
		_clicked_selection = rect->id;
	}
	return handlers_by_type (item, ev, type);
}

bool
Editor::canvas_selection_rect_event (GdkEvent* ev, Item* item, SelectionRect* rect)
{
	return selection_rect_event (ev, item, rect, SelectionItem);
}

bool
Editor::canvas_selection_start_trim_event (GdkEvent* ev, Item* item, SelectionRect* rect)
{
	return selection_rect_event (ev, item, rect, StartSelectionTrimItem);
}

bool
Editor::canvas_selection_end_trim_event (GdkEvent* ev, Item* item, SelectionRect* rect)
{
	return selection_rect_event (ev, item, rect, EndSelectionTrimItem);
}

bool
Editor::canvas_control_point_event (GdkEvent* ev, Item* item, ControlPoint* cp)
{
	if (is_press (ev)) {
		_clicked_control_point = cp;
		_clicked_axisview = &cp->line ().trackview ();
		_clicked_routeview = dynamic_cast<RouteTimeAxisView*> (_clicked_axisview);
		_clicked_regionview = 0;
	}
	if (ev->type == GDK_ENTER_NOTIFY) {
		keep_lane_entered (&cp->line ().trackview ());
	}
	return typed_event (item, ev, ControlPointItem);
}

bool
Editor::canvas_line_event (GdkEvent* ev, Item* item, AutomationLine* al)
{
	AudioRegionGainLine* gl = dynamic_cast<AudioRegionGainLine*> (al);
	if (ev->type == GDK_BUTTON_PRESS) {
		_clicked_regionview = gl ? &gl->get_region_view () : 0;
	}
	_clicked_control_point = 0;
	_clicked_axisview = al ? &al->trackview () : 0;
	_clicked_routeview = dynamic_cast<RouteTimeAxisView*> (_clicked_axisview);
	if (ev->type == GDK_ENTER_NOTIFY && al) {
		keep_lane_entered (&al->trackview ());
	}
	return typed_event (item, ev, gl ? GainLineItem : AutomationLineItem);
}

/* the lane's background is left for its line or points, which lie over
 * it: the lane stays entered, so its points stay shown */
void
Editor::keep_lane_entered (TimeAxisView* tv)
{
	if (dynamic_cast<AutomationTimeAxisView*> (tv) && _entered_track != tv) {
		set_entered_track (tv);
	}
}

bool
Editor::canvas_automation_track_event (GdkEvent* ev, Item* item, AutomationTimeAxisView* atv)
{
	switch (ev->type) {
	case GDK_BUTTON_PRESS:
	case GDK_2BUTTON_PRESS:
	case GDK_3BUTTON_PRESS:
		_clicked_regionview = 0;
		_clicked_control_point = 0;
		_clicked_axisview = atv;
		_clicked_routeview = 0;
		return button_press_handler (item, ev, AutomationTrackItem);
	case GDK_BUTTON_RELEASE:
		return button_release_handler (item, ev, AutomationTrackItem);
	case GDK_ENTER_NOTIFY:
		set_entered_track (atv);
		return enter_handler (item, ev, AutomationTrackItem);
	case GDK_LEAVE_NOTIFY:
		if (ev->crossing.detail != GDK_NOTIFY_INFERIOR) {
			set_entered_track (0);
		}
		return leave_handler (item, ev, AutomationTrackItem);
	default:
		return handlers_by_type (item, ev, AutomationTrackItem);
	}
}

bool
Editor::canvas_note_event (GdkEvent* ev, Item* item)
{
	return internal_editing () ? typed_event (item, ev, NoteItem) : false;
}

bool
Editor::canvas_playhead_cursor_event (GdkEvent* ev, Item* item)
{
	return typed_event (item, ev, PlayheadCursorItem);
}

bool
Editor::canvas_marker_event (GdkEvent* ev, Item* item, SorrelMarker*)
{
	return typed_event (item, ev, MarkerItem);
}

bool
Editor::canvas_marker_bar_event (GdkEvent* ev, Item* item)
{
	return typed_event (item, ev, MarkerBarItem);
}

bool
Editor::canvas_range_marker_bar_event (GdkEvent* ev, Item* item)
{
	return typed_event (item, ev, RangeMarkerBarItem);
}

bool
Editor::canvas_cd_marker_bar_event (GdkEvent* ev, Item* item)
{
	return typed_event (item, ev, CdMarkerBarItem);
}

bool
Editor::canvas_videotl_bar_event (GdkEvent* ev, Item* item)
{
	return typed_event (item, ev, VideoBarItem);
}

bool
Editor::canvas_transport_marker_bar_event (GdkEvent* ev, Item* item)
{
	return typed_event (item, ev, TransportMarkerBarItem);
}

bool
Editor::canvas_meter_marker_event (GdkEvent* ev, Item* item, MeterMarker*)
{
	return typed_event (item, ev, MeterMarkerItem);
}

bool
Editor::canvas_tempo_curve_event (GdkEvent* ev, Item* item, TempoCurve*)
{
	return typed_event (item, ev, TempoCurveItem);
}

bool
Editor::canvas_tempo_marker_event (GdkEvent* ev, Item* item, TempoMarker*)
{
	return typed_event (item, ev, TempoMarkerItem);
}

bool
Editor::canvas_meter_bar_event (GdkEvent* ev, Item* item)
{
	return typed_event (item, ev, MeterBarItem);
}

bool
Editor::canvas_tempo_bar_event (GdkEvent* ev, Item* item)
{
	return typed_event (item, ev, TempoBarItem);
}

bool
Editor::canvas_ruler_event (GdkEvent* ev, Item* item, ItemType type)
{
	if (ev->type != GDK_SCROLL) {
		return typed_event (item, ev, type);
	}
	bool const zoom_at_mouse = UIConfiguration::instance ().get_use_mouse_position_as_zoom_focus_on_scroll ();
	switch (ruler_scroll_action (ev->scroll.direction, ev->scroll.state)) {
	case ZoomIn:
		zoom_at_mouse ? horolog_zoom_step_mouse_focus (*this, false) : horolog_zoom_step (false);
		return true;
	case ZoomOut:
		zoom_at_mouse ? horolog_zoom_step_mouse_focus (*this, true) : horolog_zoom_step (true);
		return true;
	case StepLeft:
		scroll_left_step (*this);
		return true;
	case StepRight:
		scroll_right_step (*this);
		return true;
	case HalfPageLeft:
		scroll_left_half_page (*this);
		return true;
	case HalfPageRight:
		scroll_right_half_page (*this);
		return true;
	default:
		return false;
	}
}

bool
Editor::canvas_drop_zone_event (GdkEvent* ev)
{
	switch (ev->type) {
	case GDK_BUTTON_RELEASE:
		if (ev->button.button == 1) {
			begin_reversible_selection_op (_ ("Nowhere Click"));
			_selection->clear_objects ();
			_selection->clear_tracks ();
			commit_reversible_selection_op ();
		}
		return true;
	case GDK_ENTER_NOTIFY:
	case GDK_LEAVE_NOTIFY:
		return typed_event (_canvas_drop_zone, ev, CanvasDropZoneItem);
	case GDK_SCROLL: {
		GdkEvent copy = *ev;
		Duple const w = _track_canvas->canvas_to_window (Duple (ev->scroll.x, ev->scroll.y));
		copy.scroll.x = w.x;
		copy.scroll.y = w.y;
		return canvas_scroll_event (&copy.scroll, true);
	}
	default:
		return true;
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
	_track_canvas->grab_focus ();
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
	Duple const d = _track_canvas->window_to_canvas (Duple (x, y));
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
	if (!_within_track_canvas || !_track_canvas || !_track_canvas->get_window ()) {
		return false;
	}
	int wx, wy;
	GdkWindow* under = gdk_window_at_pointer (&wx, &wy);
	if (under != _track_canvas->get_window ()->gobj ()) {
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
Editor::canvas_scroll_event (GdkEventScroll* ev, bool from_canvas)
{
	if (from_canvas) {
		Container* const bars = _time_bars->time_bars_group ();
		Rect const bb = bars->item_to_window (bars->bounding_box ());
		if (!bb.empty () && ev->x >= bb.x0 && ev->x < bb.x1 && ev->y >= bb.y0 && ev->y < bb.y1) {
			return canvas_ruler_event ((GdkEvent*) ev, _time_bars->ruler (TimecodeRulerItem),
						   TimecodeRulerItem);
		}
	}
	_track_canvas->grab_focus ();
	return track_canvas_scroll (ev);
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
		Duple const c = _track_canvas->window_to_canvas (Duple (ev->x, ev->y));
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
	_loop_rect->set_fill_color (c.color_mod ("transport loop rect", "loop rectangle"));
	_loop_rect->set_outline_color (c.color ("transport loop rect"));
	_punch_rect->set_fill_color (c.color ("transport punch rect"));
	_punch_rect->set_outline_color (c.color ("transport punch rect"));
	_rubberband_rect->set_outline_color (c.color ("rubber band rect"));
	_rubberband_rect->set_fill_color (c.color_mod ("rubber band rect", "selection rect"));

	_markers->read_location_colors ();
	if (_session) {
		_markers->refresh_location_display ();
	}

	NoteBase::set_colors ();
	_track_canvas->set_background_color (c.color ("arrange base"));
	_track_canvas->queue_draw ();
}
