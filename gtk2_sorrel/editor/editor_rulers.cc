/* The editor's side of the time bars (time_bars.h): their layout with
 * the markers' lines after it, the session coming and going, the view
 * moving; the grid lines (editor_grid.h) follow them. */
#include <cmath>

#include <glibmm/main.h>

#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "sorrel/session.h"
#include "sorrel/tempo.h"
#include "tableau/ruler.h"

#include "editor/editor.h"
#include "editor/editor_grid.h"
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
	// Without a GUI object there is no thread to compare with, so the check passes; once one
	// exists, a call from another thread is reported through Kiln::fatal.
	if (Guikit::UI::theGtkUI && !Guikit::UI::caller_is_ui_thread ()) {
		Kiln::fatal << string_compose ("programming error: %1 called outside the GUI thread", what) << endmsg;
	}
}

} // namespace

void
Editor::update_ruler_visibility ()
{
	// A false return ends here, so the markers' lines are set up again only after the bars report
	// true.
	if (!_time_bars->update_visibility ()) {
		return;
	}
	_markers->setup_lines ();
}

/* grid */

void
Editor::update_grid ()
{
	_grid->update_grid ();
}

/* engine and view changes */

void
Editor::rulers_session_set ()
{
	// The bars and the markers take the session before tempo_map_changed draws marks and rulers
	// through them. Its argument is unused, so an empty PropertyChange is enough.
	_time_bars->session_set ();
	_markers->markers_session_set ();
	tempo_map_changed (Kiln::PropertyChange ());
}

void
Editor::rulers_session_gone ()
{
	_time_bars->session_gone ();
	_markers->markers_session_gone ();
	_grid->drop_grid_lines ();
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
		// The inner block holds the map's read lock while draw_metric_marks goes through the
		// metrics and releases it before the rulers and the grid are brought up to date.
		SORREL::TempoMap& map = _session->tempo_map ();
		Glib::Threads::RWLock::ReaderLock lm (map.lock ());
		_markers->draw_metric_marks (map.metrics ());
	}
	update_tempo_based_rulers (*this);
	_grid->maybe_draw_grid_lines ();
	if (_grid->grid_type () == GridTypeNone) {
		_grid->hide_grid_lines ();
	}
}

void
Editor::rulers_follow_view (bool zoomed, bool only_vertical)
{
	// Both ruler scales are computed before the rulers that use them are updated. The two
	// conditions are independent: a zoom with only_vertical set runs this block but skips the
	// fixed rulers and the grid, and a plain sideways scroll does the reverse.
	if (zoomed) {
		_markers->refresh_location_display ();
		_markers->update_marker_labels ();
		compute_fixed_ruler_scale (*this);
		compute_bbt_ruler_scale (*this, leftmost_sample (), leftmost_sample () + current_page_samples ());
		update_tempo_based_rulers (*this);
	}
	if (!only_vertical) {
		update_fixed_rulers (*this);
		_grid->redisplay_grid (true);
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
