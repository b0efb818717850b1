/* The editor canvas's event entry points: each owning object's item event
 * comes here with the kind of item it is, is recorded as what was pressed
 * and goes to the press dispatch's handlers by event type
 * (pointer_dispatch.cc). */
#include "editor/editor_canvas_events.h"

#include "tableau/canvas.h"
#include "tableau/rectangle.h"
#include "tableau/ruler.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "editor/editor.h"
#include "editor/editor_mouse_dispatch.h"
#include "editor/ops/view_nav.h"
#include "editor/ops/zoom.h"
#include "editor/pointer_dispatch.h"
#include "editor/region_actions.h"
#include "editor/time_bars.h"
#include "editor/track_canvas.h"
#include "lanes/audio_region_view.h"
#include "lanes/automation_line.h"
#include "lanes/automation_time_axis.h"
#include "lanes/region_gain_line.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/time_axis_view.h"

using namespace SorrelCanvas;
using namespace Editing;
using namespace EditorMouse;

namespace {

// GDK reports double and triple clicks as event types of their own, so a test for the plain press
// alone would miss them.
bool
is_press (GdkEvent const* ev)
{
	return ev->type == GDK_BUTTON_PRESS || ev->type == GDK_2BUTTON_PRESS || ev->type == GDK_3BUTTON_PRESS;
}

} // namespace

EditorCanvasEvents::EditorCanvasEvents (Editor* e)
	: EditorComponent (e)
{
}

// The common path for a region and the parts drawn on it. The caller names the item type;
// tracks_entered makes crossings update the entered region, and motion_always_true reports motion
// as handled whatever the handler answers.
bool
EditorCanvasEvents::region_view_family_event (GdkEvent* ev, Item* item, RegionView* rv, ItemType type,
					      bool tracks_entered, bool motion_always_true)
{
	// An insensitive region handles nothing, so neither the pressed nor the entered state changes.
	if (!rv->sensitive ()) {
		return false;
	}
	switch (ev->type) {
	case GDK_MOTION_NOTIFY: {
		// The motion handler runs in either case; the flag changes only what is reported back.
		bool const r = _editor->pointer ().motion_handler (item, ev, false);
		return motion_always_true ? true : r;
	}
	case GDK_BUTTON_PRESS:
	case GDK_2BUTTON_PRESS:
	case GDK_3BUTTON_PRESS:
		// Recorded before the dispatch, so that the handler finds this region and its lane as the
		// pressed ones.
		record_region_press (rv);
		return _editor->pointer ().button_press_handler (item, ev, type);
	case GDK_BUTTON_RELEASE:
		return _editor->pointer ().button_release_handler (item, ev, type);
	case GDK_ENTER_NOTIFY:
		if (tracks_entered) {
			// The entered region is set before the actions are sensitised, so that their state can
			// take it into account.
			_editor->pointer ().set_entered_regionview (rv);
			_editor->region_actions ().sensitize_the_right_actions (true);
			/* a region on an automation lane lies over the lane's
			 * background: the keys still act on that lane */
			keep_lane_entered (&rv->get_time_axis_view ());
		}
		return _editor->pointer ().enter_handler (item, ev, type);
	case GDK_LEAVE_NOTIFY:
		if (tracks_entered) {
			/* into one of its own children: still over the region */
			if (ev->crossing.detail == GDK_NOTIFY_INFERIOR) {
				return false;
			}
			// The mirror of the enter case: clear the region first, then sensitise the actions
			// again without it.
			_editor->pointer ().set_entered_regionview (0);
			_editor->region_actions ().sensitize_the_right_actions (true);
		}
		return _editor->pointer ().leave_handler (item, ev, type);
	default:
		return false;
	}
}

void
EditorCanvasEvents::record_region_press (RegionView* rv)
{
	record_press (rv, &rv->get_time_axis_view ());
}

// The three values are replaced together, so nothing from an earlier press is left beside the new
// one. Null for the region or the lane means that the press was not on one.
void
EditorCanvasEvents::record_press (RegionView* rv, TimeAxisView* tv)
{
	_editor->pointer ().set_clicked_regionview (rv);
	_editor->pointer ().set_clicked_control_point (0);
	_editor->pointer ().set_clicked_axisview (tv);
}

bool
EditorCanvasEvents::canvas_region_view_event (GdkEvent* ev, Item* item, RegionView* rv)
{
	// The region body is the one family member that passes true for tracks_entered, so it alone
	// moves the entered region through the common path.
	return region_view_family_event (ev, item, rv, RegionItem, true, false);
}

bool
EditorCanvasEvents::canvas_region_view_name_highlight_event (GdkEvent* ev, Item* item, RegionView* rv)
{
	// The name highlight reports all motion as handled, which keeps it from being offered further.
	return region_view_family_event (ev, item, rv, RegionViewNameHighlight, false, true);
}

bool
EditorCanvasEvents::canvas_region_view_name_event (GdkEvent* ev, Item* item, RegionView* rv)
{
	return region_view_family_event (ev, item, rv, RegionViewName, false, false);
}

bool
EditorCanvasEvents::canvas_frame_handle_event (GdkEvent* ev, Item* item, RegionView* rv)
{
	// While the contents of regions are being edited the trim handles are out of use, and the
	// event is left unhandled.
	if (_editor->internal_editing ()) {
		return false;
	}
	// Only the presence of "isleft" counts: an item without that data is taken as the right
	// handle.
	ItemType const type = item->get_data ("isleft") ? LeftFrameHandle : RightFrameHandle;
	return region_view_family_event (ev, item, rv, type, false, false);
}

bool
EditorCanvasEvents::canvas_fade_in_handle_event (GdkEvent* ev, Item* item, AudioRegionView* rv, bool trim)
{
	return region_view_family_event (ev, item, rv, trim ? FadeInHandleTrimItem : FadeInHandleItem, false, false);
}

bool
EditorCanvasEvents::canvas_fade_out_handle_event (GdkEvent* ev, Item* item, AudioRegionView* rv, bool trim)
{
	return region_view_family_event (ev, item, rv, trim ? FadeOutHandleTrimItem : FadeOutHandleItem, false, false);
}

// The waveform is interested in being entered and nothing else. Everything other than that,
// leaving included, is reported as unhandled.
bool
EditorCanvasEvents::canvas_wave_view_event (GdkEvent* ev, Item* item, RegionView* rv)
{
	if (!rv->sensitive () || ev->type != GDK_ENTER_NOTIFY) {
		return false;
	}
	_editor->pointer ().set_entered_regionview (rv);
	return _editor->pointer ().enter_handler (item, ev, WaveItem);
}

// Only the right button treats the curve as a thing of its own. A right press on a fade-in goes
// out as FadeInItem, while a left press ends up in canvas_region_view_event as a press on
// RegionItem.
bool
EditorCanvasEvents::fade_curve_event (GdkEvent* ev, Item* item, AudioRegionView* rv, ItemType type)
{
	if (!rv->sensitive ()) {
		return false;
	}
	switch (ev->type) {
	case GDK_BUTTON_PRESS:
		// A left press is recorded here and again on the body's path. Both record the same region
		// and lane, so the second changes nothing.
		record_region_press (rv);
		if (ev->button.button == 3) {
			return _editor->pointer ().button_press_handler (item, ev, type);
		}
		break;
	case GDK_BUTTON_RELEASE:
		if (ev->button.button == 3) {
			return _editor->pointer ().button_release_handler (item, ev, type);
		}
		break;
	// Swallowed, because the body's path would change the entered region although the pointer has
	// only crossed a curve lying on it.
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
EditorCanvasEvents::canvas_fade_in_event (GdkEvent* ev, Item* item, AudioRegionView* rv)
{
	return fade_curve_event (ev, item, rv, FadeInItem);
}

bool
EditorCanvasEvents::canvas_fade_out_event (GdkEvent* ev, Item* item, AudioRegionView* rv)
{
	return fade_curve_event (ev, item, rv, FadeOutItem);
}

// As with the fade curves, the right button gets the crossfade's own type. The rest goes on as
// RegionItem, but with the crossfade's item and through typed_event, so crossings are not
// swallowed here.
bool
EditorCanvasEvents::xfade_end_event (GdkEvent* ev, Item* item, AudioRegionView* rv, ItemType type)
{
	if (!rv->sensitive ()) {
		return false;
	}
	if (ev->type == GDK_BUTTON_PRESS) {
		record_region_press (rv);
		if (ev->button.button == 3) {
			return _editor->pointer ().button_press_handler (item, ev, type);
		}
	} else if (ev->type == GDK_BUTTON_RELEASE && ev->button.button == 3) {
		return _editor->pointer ().button_release_handler (item, ev, type);
	}
	return _editor->pointer ().typed_event (item, ev, RegionItem);
}

bool
EditorCanvasEvents::canvas_start_xfade_event (GdkEvent* ev, Item* item, AudioRegionView* rv)
{
	return xfade_end_event (ev, item, rv, StartCrossFadeItem);
}

bool
EditorCanvasEvents::canvas_end_xfade_event (GdkEvent* ev, Item* item, AudioRegionView* rv)
{
	return xfade_end_event (ev, item, rv, EndCrossFadeItem);
}

bool
EditorCanvasEvents::canvas_feature_line_event (GdkEvent* ev, Item* item, RegionView*)
{
	// A feature line records neither a region nor a lane, which also clears what an earlier press
	// had left.
	if (is_press (ev)) {
		record_press (0, 0);
	}
	return _editor->pointer ().handlers_by_type (item, ev, FeatureLineItem);
}

bool
EditorCanvasEvents::canvas_stream_view_event (GdkEvent* ev, Item* item, RouteTimeAxisView* view)
{
	return lane_event (ev, item, view, StreamItem);
}

// Shared by the background of track lanes and of automation lanes. The lane is recorded as pressed
// with no region, since a press that arrives here hit the background.
bool
EditorCanvasEvents::lane_event (GdkEvent* ev, Item* item, TimeAxisView* lane, ItemType type)
{
	switch (ev->type) {
	case GDK_BUTTON_PRESS:
	case GDK_2BUTTON_PRESS:
	case GDK_3BUTTON_PRESS:
		record_press (0, lane);
		return _editor->pointer ().button_press_handler (item, ev, type);
	case GDK_ENTER_NOTIFY:
		// Set before the enter handler runs, so that the handler already sees this lane as the
		// entered one.
		_editor->pointer ().set_entered_track (lane);
		return _editor->pointer ().enter_handler (item, ev, type);
	case GDK_LEAVE_NOTIFY:
		// An inferior crossing means that the pointer moved into a child of the item, so the lane
		// stays entered. The leave handler is called all the same, unlike for a region.
		if (ev->crossing.detail != GDK_NOTIFY_INFERIOR) {
			_editor->pointer ().set_entered_track (0);
		}
		return _editor->pointer ().leave_handler (item, ev, type);
	default:
		/* motion and release */
		return _editor->pointer ().handlers_by_type (item, ev, type);
	}
}

// The rectangle's body and its two trim edges differ only in the item type. The id is stored
// first, so the press handler knows which of several selected ranges was hit.
bool
EditorCanvasEvents::selection_rect_event (GdkEvent* ev, Item* item, SelectionRect* rect, ItemType type)
{
	if (is_press (ev)) {
		_editor->pointer ().set_clicked_selection (rect->id);
	}
	return _editor->pointer ().handlers_by_type (item, ev, type);
}

bool
EditorCanvasEvents::canvas_selection_rect_event (GdkEvent* ev, Item* item, SelectionRect* rect)
{
	return selection_rect_event (ev, item, rect, SelectionItem);
}

bool
EditorCanvasEvents::canvas_selection_start_trim_event (GdkEvent* ev, Item* item, SelectionRect* rect)
{
	return selection_rect_event (ev, item, rect, StartSelectionTrimItem);
}

bool
EditorCanvasEvents::canvas_selection_end_trim_event (GdkEvent* ev, Item* item, SelectionRect* rect)
{
	return selection_rect_event (ev, item, rect, EndSelectionTrimItem);
}

bool
EditorCanvasEvents::canvas_control_point_event (GdkEvent* ev, Item* item, ControlPoint* cp)
{
	// A control point belongs to a line and the line to a lane, which is where the pressed lane
	// comes from. The region is cleared, as the press is on the point.
	if (is_press (ev)) {
		_editor->pointer ().set_clicked_control_point (cp);
		_editor->pointer ().set_clicked_axisview (&cp->line ().trackview ());
		_editor->pointer ().set_clicked_regionview (0);
	}
	if (ev->type == GDK_ENTER_NOTIFY) {
		keep_lane_entered (&cp->line ().trackview ());
	}
	return _editor->pointer ().typed_event (item, ev, ControlPointItem);
}

bool
EditorCanvasEvents::canvas_line_event (GdkEvent* ev, Item* item, AutomationLine* al)
{
	// The cast tells a region's gain line from an ordinary automation line. A null line also gives
	// null here, and the event then goes out as AutomationLineItem with no lane.
	AudioRegionGainLine* gl = dynamic_cast<AudioRegionGainLine*> (al);
	if (ev->type == GDK_BUTTON_PRESS) {
		_editor->pointer ().set_clicked_regionview (gl ? &gl->get_region_view () : 0);
	}
	_editor->pointer ().set_clicked_control_point (0);
	_editor->pointer ().set_clicked_axisview (al ? &al->trackview () : 0);
	// A crossing onto the line has left the lane's background, so the lane is entered again here.
	if (ev->type == GDK_ENTER_NOTIFY && al) {
		keep_lane_entered (&al->trackview ());
	}
	return _editor->pointer ().typed_event (item, ev, gl ? GainLineItem : AutomationLineItem);
}

/* the lane's background is left for its line or points, which lie over
 * it: the lane stays entered, so its points stay shown */
void
EditorCanvasEvents::keep_lane_entered (TimeAxisView* tv)
{
	// Lanes of other kinds are left alone. The comparison saves setting the same lane again each
	// time the pointer crosses from one point to the next.
	if (dynamic_cast<AutomationTimeAxisView*> (tv) && _editor->pointer ().entered_track () != tv) {
		_editor->pointer ().set_entered_track (tv);
	}
}

bool
EditorCanvasEvents::canvas_automation_track_event (GdkEvent* ev, Item* item, AutomationTimeAxisView* atv)
{
	return lane_event (ev, item, atv, AutomationTrackItem);
}

bool
EditorCanvasEvents::canvas_note_event (GdkEvent* ev, Item* item)
{
	// Notes react only during internal editing. Otherwise the event is reported as unhandled, and
	// a press on a note does not count as one.
	return _editor->internal_editing () ? _editor->pointer ().typed_event (item, ev, NoteItem) : false;
}

bool
EditorCanvasEvents::canvas_playhead_cursor_event (GdkEvent* ev, Item* item)
{
	return _editor->pointer ().typed_event (item, ev, PlayheadCursorItem);
}

bool
EditorCanvasEvents::canvas_marker_event (GdkEvent* ev, Item* item, SorrelMarker*)
{
	// The marker argument is not passed on. The handlers get the canvas item, and the type tells
	// them what it stands for.
	return _editor->pointer ().typed_event (item, ev, MarkerItem);
}

bool
EditorCanvasEvents::canvas_marker_bar_event (GdkEvent* ev, Item* item)
{
	return _editor->pointer ().typed_event (item, ev, MarkerBarItem);
}

bool
EditorCanvasEvents::canvas_range_marker_bar_event (GdkEvent* ev, Item* item)
{
	return _editor->pointer ().typed_event (item, ev, RangeMarkerBarItem);
}

bool
EditorCanvasEvents::canvas_cd_marker_bar_event (GdkEvent* ev, Item* item)
{
	return _editor->pointer ().typed_event (item, ev, CdMarkerBarItem);
}

bool
EditorCanvasEvents::canvas_videotl_bar_event (GdkEvent* ev, Item* item)
{
	return _editor->pointer ().typed_event (item, ev, VideoBarItem);
}

bool
EditorCanvasEvents::canvas_transport_marker_bar_event (GdkEvent* ev, Item* item)
{
	return _editor->pointer ().typed_event (item, ev, TransportMarkerBarItem);
}

bool
EditorCanvasEvents::canvas_meter_marker_event (GdkEvent* ev, Item* item, MeterMarker*)
{
	return _editor->pointer ().typed_event (item, ev, MeterMarkerItem);
}

bool
EditorCanvasEvents::canvas_tempo_curve_event (GdkEvent* ev, Item* item, TempoCurve*)
{
	return _editor->pointer ().typed_event (item, ev, TempoCurveItem);
}

bool
EditorCanvasEvents::canvas_tempo_marker_event (GdkEvent* ev, Item* item, TempoMarker*)
{
	return _editor->pointer ().typed_event (item, ev, TempoMarkerItem);
}

bool
EditorCanvasEvents::canvas_meter_bar_event (GdkEvent* ev, Item* item)
{
	return _editor->pointer ().typed_event (item, ev, MeterBarItem);
}

bool
EditorCanvasEvents::canvas_tempo_bar_event (GdkEvent* ev, Item* item)
{
	return _editor->pointer ().typed_event (item, ev, TempoBarItem);
}

bool
EditorCanvasEvents::canvas_ruler_event (GdkEvent* ev, Item* item, ItemType type)
{
	// All but scrolling goes by the type of ruler. The wheel works alike on every ruler, so from
	// here on neither item nor type is used.
	if (ev->type != GDK_SCROLL) {
		return _editor->pointer ().typed_event (item, ev, type);
	}
	bool const zoom_at_mouse = UIConfiguration::instance ().get_use_mouse_position_as_zoom_focus_on_scroll ();
	// The table of wheel actions is the ruler's own. It has half-page steps, which the lanes lack,
	// and no steps for lane height or for moving up and down the lanes.
	switch (ruler_scroll_action (ev->scroll.direction, ev->scroll.state)) {
	case ZoomIn:
		// The setting decides whether the zoom centres on the mouse or on the editor's usual
		// focus. As on the lanes, false zooms in and true zooms out.
		zoom_at_mouse ? horolog_zoom_step_mouse_focus (*_editor, false) : _editor->horolog_zoom_step (false);
		return true;
	case ZoomOut:
		zoom_at_mouse ? horolog_zoom_step_mouse_focus (*_editor, true) : _editor->horolog_zoom_step (true);
		return true;
	case StepLeft:
		scroll_left_step (*_editor);
		return true;
	case StepRight:
		scroll_right_step (*_editor);
		return true;
	case HalfPageLeft:
		scroll_left_half_page (*_editor);
		return true;
	case HalfPageRight:
		scroll_right_half_page (*_editor);
		return true;
	default:
		// Not a wheel action of the ruler, so the event is left for others to use.
		return false;
	}
}

bool
EditorCanvasEvents::canvas_drop_zone_event (GdkEvent* ev)
{
	switch (ev->type) {
	case GDK_BUTTON_RELEASE:
		// Acts on release, and for the first button only. The other buttons are consumed without
		// effect.
		if (ev->button.button == 1) {
			// Both clears stand between one begin and one commit, so they form a single selection
			// change. The commit has to follow on every path.
			_editor->begin_reversible_selection_op (_ ("Nowhere Click"));
			_editor->get_selection ().clear_objects ();
			_editor->get_selection ().clear_tracks ();
			_editor->commit_reversible_selection_op ();
		}
		return true;
	case GDK_ENTER_NOTIFY:
	case GDK_LEAVE_NOTIFY:
		// The caller passes no item, so the zone's own is looked up for the dispatch.
		return _editor->pointer ().typed_event (_editor->canvas ().drop_zone (), ev, CanvasDropZoneItem);
	case GDK_SCROLL: {
		// Scroll coordinates arrive here as canvas coordinates, while canvas_scroll_event compares
		// against window coordinates. A copy is converted, so the event the caller holds keeps its
		// values.
		GdkEvent copy = *ev;
		Duple const w = _editor->canvas ().gtk_canvas ()->canvas_to_window (Duple (ev->scroll.x, ev->scroll.y));
		copy.scroll.x = w.x;
		copy.scroll.y = w.y;
		return canvas_scroll_event (&copy.scroll, true);
	}
	default:
		return true;
	}
}

// Sends the wheel either to the rulers or to the lanes. from_canvas asks for the position test,
// and the event must then be in window coordinates; without it the lanes always get the scroll.
bool
EditorCanvasEvents::canvas_scroll_event (GdkEventScroll* ev, bool from_canvas)
{
	if (from_canvas) {
		Container* const bars = _editor->time_bars ().time_bars_group ();
		Rect const bb = bars->item_to_window (bars->bounding_box ());
		// The right and bottom edges are left out: with bars from y = 0 to 60, y = 59.5 scrolls
		// the rulers and y = 60 the lanes. An empty box, with no bars to hit, sends everything to
		// the lanes.
		if (!bb.empty () && ev->x >= bb.x0 && ev->x < bb.x1 && ev->y >= bb.y0 && ev->y < bb.y1) {
			// The timecode ruler stands in for whichever bar is under the pointer. That is enough,
			// because a scroll event is handled by direction and modifiers alone.
			return canvas_ruler_event ((GdkEvent*) ev, _editor->time_bars ().ruler (TimecodeRulerItem),
						   TimecodeRulerItem);
		}
	}
	// Reached only for the lanes. The canvas takes the keyboard focus even if the wheel action
	// then turns out to be unhandled.
	_editor->canvas ().gtk_canvas ()->grab_focus ();
	return _editor->track_canvas_scroll (ev);
}
