/* What the editor shows of the timeline: the zoom and the visual change
 * applied once the GUI is idle; the zoom focus is in zoom_focus_setting.h,
 * the lanes' heights in lane_heights.h. The zoom commands are in
 * ops/zoom.h, the view's own undo of what was shown in view_history.h.
 * GUI thread only. */
#include "editor/editor.h"

#include <cmath>

#include "sorrel/session.h"
#include "tableau/canvas.h"
#include "tableau/scroll_group.h"

#include "editor/editor_cursor.h"
#include "editor/editor_summary.h"
#include "editor/lane_heights.h"
#include "editor/ops/video.h"
#include "editor/ops/zoom.h"
#include "editor/playhead_tracker.h"
#include "editor/track_canvas.h"
#include "editor/view_history.h"
#include "editor/visual_change_queue.h"
#include "editor/zoom_focus_setting.h"
#include "lanes/drag.h"
#include "lanes/region_view.h"
#include "lanes/selection.h"
#include "lanes/time_axis_view.h"
#include "video/video_timeline.h"

using namespace Editing;
using SORREL::samplecnt_t;
using SORREL::samplepos_t;

namespace {

/* no window 4000 pixels wide may show more than three days; divided, as
 * a huge zoom times 4000 overflows */
bool
zoom_too_coarse (int64_t spp, samplecnt_t rate)
{
	return spp > 259200 * rate / 4000;
}

} // namespace

void
Editor::set_samples_per_pixel (int64_t spp)
{
	if (spp < 1) {
		return;
	}
	if (zoom_too_coarse (spp, _session ? _session->sample_rate () : 48000)) {
		return;
	}
	_samples_per_pixel = spp;
}

void
Editor::reset_zoom (int64_t spp)
{
	if (spp == _samples_per_pixel) {
		return;
	}
	_visual_changes->queue_zoom (spp);
}

void
Editor::reset_x_origin (samplepos_t s)
{
	_visual_changes->queue_time_origin (s);
}

samplepos_t
Editor::leftmost_sample_to_be () const
{
	VisualChange const& vc = _visual_changes->pending ();
	return (vc.pending & VisualChange::TimeOrigin) ? vc.time_origin : _leftmost_sample;
}

void
Editor::reset_y_origin (double y)
{
	_visual_changes->queue_y_origin (y);
}

void
Editor::queue_visual_videotimeline_update ()
{
	_visual_changes->queue_video_timeline ();
}

double
Editor::get_y_origin () const
{
	return _vertical_adjustment.get_value ();
}

void
Editor::visual_changer (VisualChange const& vc)
{
	if (vc.pending & VisualChange::ZoomLevel) {
		set_samples_per_pixel (vc.samples_per_pixel);
	}
	if (vc.pending & VisualChange::TimeOrigin) {
		set_horizontal_position (sample_to_pixel_unrounded (vc.time_origin));
	} else if (vc.pending & VisualChange::ZoomLevel) {
		/* the left edge stays where it was at the new zoom */
		set_horizontal_position (sample_to_pixel_unrounded (_leftmost_sample));
	}
	if (vc.pending & VisualChange::YOrigin) {
		_vertical_adjustment.set_value (vc.y_origin);
	}
	/* a vertical scroll alone moves nothing placed in time */
	bool const only_vertical = vc.pending == VisualChange::YOrigin;
	if (!only_vertical) {
		update_video_timeline (*this);
	}
	rulers_follow_view (vc.pending & VisualChange::ZoomLevel, only_vertical);
	if (vc.pending & VisualChange::ZoomLevel) {
		on_samples_per_pixel_changed ();
		/* everything placed in time moves: the render that follows also
		 * re-arms the queue, even when the zoom was refused */
		_canvas->gtk_canvas ()->request_redraw (_canvas->gtk_canvas ()->visible_area ());
	} else {
		_canvas->gtk_canvas ()->prepare_for_render ();
		/* a change that moved nothing draws nothing, and without a render
		 * the queue would wait for one */
		_canvas->gtk_canvas ()->request_redraw (_canvas->gtk_canvas ()->visible_area ());
	}
	_summary->set_overlays_dirty ();
}

void
Editor::on_samples_per_pixel_changed ()
{
	/* a range's rectangles were placed in pixels at the old zoom */
	TimeSelection& ts = _selection->time;
	if (!ts.empty () && ts.start () != ts.end_sample ()) {
		for (TimeAxisView* tv : _selection->tracks) {
			tv->reshow_selection (ts);
		}
	}
	ZoomLevelChanged ();
	_canvas->gtk_canvas ()->zoomed ();
	_playhead_cursor->set_position (_playhead_cursor->current_sample ());
	SamplesPerPixelChanged ();
	instant_save ();
}

void
Editor::reposition_and_zoom (samplepos_t pos, double spp)
{
	reset_x_origin (pos);
	reset_zoom ((int64_t) spp);
	if (!_view_history->visual_save_suppressed ()) {
		_view_history->push_visual_undo_state (false);
	}
}

void
Editor::center_screen (samplepos_t p)
{
	samplecnt_t const page = (samplecnt_t) (visible_canvas_width () * _samples_per_pixel);
	/* against the view as it stands: a command that centres wins over a
	 * follow move queued by its own locate */
	if (p >= _leftmost_sample && p < _leftmost_sample + page) {
		return;
	}
	center_screen_internal (p, page);
}

void
Editor::center_screen_at_locate (samplepos_t p)
{
	_playhead_tracker->set_locate_centre (p);
	center_screen (p);
}

void
Editor::center_screen_internal (samplepos_t p, float page)
{
	float const half = page * 0.5f;
	reset_x_origin (half >= p ? 0 : (samplepos_t) (p - half));
}

void
Editor::set_zoom_focus (ZoomFocus f)
{
	_zoom_focus_setting->set_zoom_focus (f);
}

ZoomFocus
Editor::get_zoom_focus () const
{
	return _zoom_focus_setting->zoom_focus ();
}

void
Editor::horolog_zoom_step (bool zoom_out)
{
	::horolog_zoom_step (*this, zoom_out);
}

bool
Editor::get_selection_extents (samplepos_t& start, samplepos_t& end) const
{
	return ::get_selection_extents (*this, start, end);
}

double
Editor::trackviews_height () const
{
	if (!_canvas) {
		return 0;
	}
	return _canvas->visible_height () -
	       (_canvas->hvscroll_group ()->position ().y + _canvas->trackview_group ()->position ().y);
}

/* lane heights: lane_heights.cc */

void
Editor::set_visible_track_count (int n)
{
	_lane_heights->set_visible_track_count (n);
}

void
Editor::override_visible_track_count ()
{
	_lane_heights->override_visible_track_count ();
}

void
Editor::add_to_idle_resize (TimeAxisView* view, int32_t h)
{
	_lane_heights->add_to_idle_resize (view, h);
}
