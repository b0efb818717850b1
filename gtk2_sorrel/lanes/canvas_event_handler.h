/* CanvasEventHandler: where the items on the editor's canvas (lanes,
 * region views, markers, control points, notes) send the events they get,
 * each with the object it belongs to; true when handled. The editor gives
 * one through PublicEditor::canvas_events (). GUI thread only.
 */
#pragma once

#include <gdk/gdk.h>
#include <sigc++/trackable.h>

namespace SorrelCanvas {
class Item;
}

/* Only pointers to these types appear below, so declarations are enough; code that looks inside an
   object must include its header itself. */
class AudioRegionView;
class AutomationLine;
class AutomationTimeAxisView;
class ControlPoint;
class MeterMarker;
class RegionView;
class RouteTimeAxisView;
class SorrelMarker;
class TempoCurve;
class TempoMarker;
struct SelectionRect;

/* trackable: the items' slots go with the handler */
class CanvasEventHandler : public sigc::trackable
{
public:
	/* The trackable base is destroyed after the implementing class, and that is when the slots are
	   dropped. This works for slots made with sigc::mem_fun on the handler; a lambda that captures
	   the handler is not tracked and would outlive it. */
	virtual ~CanvasEventHandler () {}

	/* Takes the scroll event itself and no item. The calls below get the GdkEvent union, whose
	   type has to be checked before its button, motion or crossing member is read. */
	virtual bool canvas_scroll_event (GdkEventScroll*, bool from_canvas) = 0;
	virtual bool canvas_control_point_event (GdkEvent*, SorrelCanvas::Item*, ControlPoint*) = 0;
	virtual bool canvas_line_event (GdkEvent*, SorrelCanvas::Item*, AutomationLine*) = 0;
	/* This call and the two trim calls have the same signature and get the same SelectionRect, so
	   only the choice of call tells which part was hit. The compiler can't notice a slot connected
	   to the wrong one. */
	virtual bool canvas_selection_rect_event (GdkEvent*, SorrelCanvas::Item*, SelectionRect*) = 0;
	virtual bool canvas_selection_start_trim_event (GdkEvent*, SorrelCanvas::Item*, SelectionRect*) = 0;
	virtual bool canvas_selection_end_trim_event (GdkEvent*, SorrelCanvas::Item*, SelectionRect*) = 0;
	virtual bool canvas_start_xfade_event (GdkEvent*, SorrelCanvas::Item*, AudioRegionView*) = 0;
	virtual bool canvas_end_xfade_event (GdkEvent*, SorrelCanvas::Item*, AudioRegionView*) = 0;
	virtual bool canvas_fade_in_event (GdkEvent*, SorrelCanvas::Item*, AudioRegionView*) = 0;
	/* The event doesn't carry trim, so whoever connects the item has to supply it along with the
	   view. */
	virtual bool canvas_fade_in_handle_event (GdkEvent*, SorrelCanvas::Item*, AudioRegionView*, bool trim) = 0;
	virtual bool canvas_fade_out_event (GdkEvent*, SorrelCanvas::Item*, AudioRegionView*) = 0;
	virtual bool canvas_fade_out_handle_event (GdkEvent*, SorrelCanvas::Item*, AudioRegionView*, bool trim) = 0;
	virtual bool canvas_region_view_event (GdkEvent*, SorrelCanvas::Item*, RegionView*) = 0;
	/* Typed RegionView, unlike the fade calls above, so an implementation can't take an audio
	   region for granted here. */
	virtual bool canvas_wave_view_event (GdkEvent*, SorrelCanvas::Item*, RegionView*) = 0;
	virtual bool canvas_frame_handle_event (GdkEvent*, SorrelCanvas::Item*, RegionView*) = 0;
	virtual bool canvas_region_view_name_highlight_event (GdkEvent*, SorrelCanvas::Item*, RegionView*) = 0;
	virtual bool canvas_region_view_name_event (GdkEvent*, SorrelCanvas::Item*, RegionView*) = 0;
	virtual bool canvas_feature_line_event (GdkEvent*, SorrelCanvas::Item*, RegionView*) = 0;
	virtual bool canvas_stream_view_event (GdkEvent*, SorrelCanvas::Item*, RouteTimeAxisView*) = 0;
	virtual bool canvas_marker_event (GdkEvent*, SorrelCanvas::Item*, SorrelMarker*) = 0;
	/* No object comes with a bar event, here or in the bar calls further down; the handler has
	   just the event and the item to work from. */
	virtual bool canvas_videotl_bar_event (GdkEvent*, SorrelCanvas::Item*) = 0;
	virtual bool canvas_tempo_marker_event (GdkEvent*, SorrelCanvas::Item*, TempoMarker*) = 0;
	virtual bool canvas_tempo_curve_event (GdkEvent*, SorrelCanvas::Item*, TempoCurve*) = 0;
	virtual bool canvas_meter_marker_event (GdkEvent*, SorrelCanvas::Item*, MeterMarker*) = 0;
	virtual bool canvas_automation_track_event (GdkEvent*, SorrelCanvas::Item*, AutomationTimeAxisView*) = 0;
	virtual bool canvas_tempo_bar_event (GdkEvent*, SorrelCanvas::Item*) = 0;
	virtual bool canvas_meter_bar_event (GdkEvent*, SorrelCanvas::Item*) = 0;
	virtual bool canvas_marker_bar_event (GdkEvent*, SorrelCanvas::Item*) = 0;
	virtual bool canvas_range_marker_bar_event (GdkEvent*, SorrelCanvas::Item*) = 0;
	virtual bool canvas_transport_marker_bar_event (GdkEvent*, SorrelCanvas::Item*) = 0;
	virtual bool canvas_cd_marker_bar_event (GdkEvent*, SorrelCanvas::Item*) = 0;
	/* The note isn't passed, so it has to be found through the item. */
	virtual bool canvas_note_event (GdkEvent*, SorrelCanvas::Item*) = 0;
	virtual bool canvas_drop_zone_event (GdkEvent*) = 0;
};
