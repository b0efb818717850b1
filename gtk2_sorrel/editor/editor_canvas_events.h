/* EditorCanvasEvents: the editor's entry points for the events of its
 * canvas items. Each records what the event was on (the clicked region,
 * point, lane or selection, the entered region or lane) in the press
 * dispatch and hands the event to it with the kind of item it is. Holds
 * no state of its own. GUI thread only.
 */
#pragma once

#include "config/editing.h"
#include "editor/editor_component.h"
#include "lanes/canvas_event_handler.h"

class TimeAxisView;

class EditorCanvasEvents : public CanvasEventHandler, public EditorComponent
{
public:
	explicit EditorCanvasEvents (Editor*);

	bool canvas_region_view_event (GdkEvent*, SorrelCanvas::Item*, RegionView*) override;
	bool canvas_region_view_name_highlight_event (GdkEvent*, SorrelCanvas::Item*, RegionView*) override;
	bool canvas_region_view_name_event (GdkEvent*, SorrelCanvas::Item*, RegionView*) override;
	bool canvas_frame_handle_event (GdkEvent*, SorrelCanvas::Item*, RegionView*) override;
	bool canvas_fade_in_handle_event (GdkEvent*, SorrelCanvas::Item*, AudioRegionView*, bool trim) override;
	bool canvas_fade_out_handle_event (GdkEvent*, SorrelCanvas::Item*, AudioRegionView*, bool trim) override;
	bool canvas_wave_view_event (GdkEvent*, SorrelCanvas::Item*, RegionView*) override;
	bool canvas_fade_in_event (GdkEvent*, SorrelCanvas::Item*, AudioRegionView*) override;
	bool canvas_fade_out_event (GdkEvent*, SorrelCanvas::Item*, AudioRegionView*) override;
	bool canvas_start_xfade_event (GdkEvent*, SorrelCanvas::Item*, AudioRegionView*) override;
	bool canvas_end_xfade_event (GdkEvent*, SorrelCanvas::Item*, AudioRegionView*) override;
	bool canvas_feature_line_event (GdkEvent*, SorrelCanvas::Item*, RegionView*) override;
	bool canvas_stream_view_event (GdkEvent*, SorrelCanvas::Item*, RouteTimeAxisView*) override;
	bool canvas_selection_rect_event (GdkEvent*, SorrelCanvas::Item*, SelectionRect*) override;
	bool canvas_selection_start_trim_event (GdkEvent*, SorrelCanvas::Item*, SelectionRect*) override;
	bool canvas_selection_end_trim_event (GdkEvent*, SorrelCanvas::Item*, SelectionRect*) override;
	bool canvas_control_point_event (GdkEvent*, SorrelCanvas::Item*, ControlPoint*) override;
	bool canvas_line_event (GdkEvent*, SorrelCanvas::Item*, AutomationLine*) override;
	bool canvas_automation_track_event (GdkEvent*, SorrelCanvas::Item*, AutomationTimeAxisView*) override;
	bool canvas_note_event (GdkEvent*, SorrelCanvas::Item*) override;
	bool canvas_marker_event (GdkEvent*, SorrelCanvas::Item*, SorrelMarker*) override;
	bool canvas_marker_bar_event (GdkEvent*, SorrelCanvas::Item*) override;
	bool canvas_range_marker_bar_event (GdkEvent*, SorrelCanvas::Item*) override;
	bool canvas_cd_marker_bar_event (GdkEvent*, SorrelCanvas::Item*) override;
	bool canvas_videotl_bar_event (GdkEvent*, SorrelCanvas::Item*) override;
	bool canvas_transport_marker_bar_event (GdkEvent*, SorrelCanvas::Item*) override;
	bool canvas_meter_marker_event (GdkEvent*, SorrelCanvas::Item*, MeterMarker*) override;
	bool canvas_tempo_curve_event (GdkEvent*, SorrelCanvas::Item*, TempoCurve*) override;
	bool canvas_tempo_marker_event (GdkEvent*, SorrelCanvas::Item*, TempoMarker*) override;
	bool canvas_meter_bar_event (GdkEvent*, SorrelCanvas::Item*) override;
	bool canvas_tempo_bar_event (GdkEvent*, SorrelCanvas::Item*) override;
	bool canvas_drop_zone_event (GdkEvent*) override;
	bool canvas_scroll_event (GdkEventScroll*, bool from_canvas) override;

	/* the editor's own items: the playhead and the rulers */
	bool canvas_playhead_cursor_event (GdkEvent*, SorrelCanvas::Item*);
	bool canvas_ruler_event (GdkEvent*, SorrelCanvas::Item*, ItemType);

private:
	bool region_view_family_event (GdkEvent*, SorrelCanvas::Item*, RegionView*, ItemType, bool tracks_entered,
				       bool motion_always_true);
	bool fade_curve_event (GdkEvent*, SorrelCanvas::Item*, AudioRegionView*, ItemType);
	bool xfade_end_event (GdkEvent*, SorrelCanvas::Item*, AudioRegionView*, ItemType);
	bool selection_rect_event (GdkEvent*, SorrelCanvas::Item*, SelectionRect*, ItemType);
	/* a lane's background: entering it enters the lane */
	bool lane_event (GdkEvent*, SorrelCanvas::Item*, TimeAxisView*, ItemType);
	void record_region_press (RegionView*);
	/* what a press was on; never a control point */
	void record_press (RegionView*, TimeAxisView*);
	void keep_lane_entered (TimeAxisView*);
};
