/* The editor's side of the time bars (time_bars.h): their layout with
 * the markers' lines after it, the session coming and going, the view
 * moving; and the grid lines drawn from the marks of the ruler that
 * matches the grid type. */
#include <cmath>

#include <glibmm/main.h>

#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "sorrel/session.h"
#include "sorrel/tempo.h"
#include "tableau/ruler.h"

#include "editor/editor.h"
#include "editor/grid_lines.h"
#include "editor/marker_display.h"
#include "editor/ops/ruler_marks.h"
#include "editor/ops/rulers.h"
#include "editor/time_bars.h"
#include "lanes/marker.h"
#include "video/video_timeline.h"

using namespace Editing;
using SORREL::samplepos_t;

namespace {

/* handlers that touch canvas items run in the GUI thread only */
void
gui_thread_only (char const* what)
{
	if (Guikit::UI::theGtkUI && !Guikit::UI::caller_is_ui_thread ()) {
		Kiln::fatal << string_compose ("programming error: %1 called outside the GUI thread", what) << endmsg;
	}
}

} // namespace

void
Editor::update_ruler_visibility ()
{
	if (!_time_bars->update_visibility ()) {
		return;
	}
	_markers->setup_lines ();
}

/* grid */

void
Editor::update_grid ()
{
	if (!_session) {
		return;
	}
	if (_grid_type == GridTypeNone) {
		hide_grid_lines ();
	} else {
		maybe_draw_grid_lines ();
	}
}

void
Editor::redisplay_grid (bool immediate)
{
	if (!_session) {
		return;
	}
	if (immediate) {
		update_tempo_based_rulers (*this);
		update_grid ();
		return;
	}
	if (!_grid_redisplay_queued) {
		_grid_redisplay_queued = true;
		Glib::signal_idle ().connect (
			[this] () {
				_grid_redisplay_queued = false;
				redisplay_grid (true);
				return false;
			},
			200);
	}
}

void
Editor::maybe_draw_grid_lines ()
{
	if (!_session) {
		return;
	}
	if (!grid_lines) {
		grid_lines = new GridLines (_time_line_group, 0);
	}
	grid_marks.clear ();
	double const lower = (double) leftmost_sample ();
	double const upper = lower + (double) current_page_samples ();
	if (grid_musical ()) {
		metric_get_bbt (*this, grid_marks, lower, upper, 12);
	} else if (_grid_type == GridTypeTimecode) {
		metric_get_timecode (*this, grid_marks, lower, upper, 12);
	} else if (_grid_type == GridTypeMinSec || _grid_type == GridTypeCDFrame) {
		metric_get_minsec (*this, grid_marks, lower, upper, 12);
	}
	grid_lines->draw (grid_marks);
	grid_lines->show ();
}

void
Editor::hide_grid_lines ()
{
	if (grid_lines) {
		grid_lines->hide ();
	}
}

/* engine and view changes */

void
Editor::rulers_session_set ()
{
	_time_bars->session_set ();
	_markers->markers_session_set ();
	tempo_map_changed (Kiln::PropertyChange ());
}

void
Editor::rulers_session_gone ()
{
	_time_bars->session_gone ();
	_markers->markers_session_gone ();
	hide_grid_lines ();
	delete grid_lines;
	grid_lines = nullptr;
}

void
Editor::tempo_map_changed (Kiln::PropertyChange const&)
{
	gui_thread_only ("tempo_map_changed");
	if (!_session) {
		return;
	}
	compute_bbt_ruler_scale (*this, leftmost_sample (), leftmost_sample () + current_page_samples ());
	{
		SORREL::TempoMap& map = _session->tempo_map ();
		Glib::Threads::RWLock::ReaderLock lm (map.lock ());
		_markers->draw_metric_marks (map.metrics ());
	}
	update_tempo_based_rulers (*this);
	maybe_draw_grid_lines ();
	if (_grid_type == GridTypeNone) {
		hide_grid_lines ();
	}
}

void
Editor::rulers_follow_view (bool zoomed, bool only_vertical)
{
	if (zoomed) {
		_markers->refresh_location_display ();
		_markers->update_marker_labels ();
		compute_fixed_ruler_scale (*this);
		compute_bbt_ruler_scale (*this, leftmost_sample (), leftmost_sample () + current_page_samples ());
		update_tempo_based_rulers (*this);
	}
	if (!only_vertical) {
		update_fixed_rulers (*this);
		redisplay_grid (true);
	}
}

void
Editor::set_video_timeline_height (int height)
{
	_time_bars->set_video_bar_height (height);
}

int
Editor::get_videotl_bar_height () const
{
	return _time_bars->video_bar_height ();
}

bool
Editor::is_video_timeline_locked () const
{
	return _video_timeline->offset_locked ();
}

void
Editor::toggle_video_timeline_locked ()
{
	_video_timeline->toggle_offset_locked ();
}
