/*
 * Works out horizontal zooms and applies them with the left edge that belongs to them. Zoom is a
 * whole number of samples per pixel, so a smaller number shows more detail. Step and preset zooms
 * go through horolog_zoom, which picks the left edge from the zoom focus; zooms to a span go
 * through horolog_zoom_by_sample, which ignores the focus. Both paths end in reposition_and_zoom,
 * so position and zoom change in one call. Functions that need a session do nothing without one.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <utility>

#include <gdkmm/screen.h>

#include "guikit/gtk_ui.h"
#include "sorrel/audioengine.h"
#include "sorrel/session.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_record.h"
#include "sorrel/session_transport.h"

#include "editor/editor_context.h"
#include "editor/ops/view_nav.h"
#include "editor/ops/zoom.h"
#include "editor/zoom_focus_setting.h"
#include "lanes/drag.h"
#include "lanes/region_view.h"
#include "lanes/selection.h"
#include "lanes/time_axis_view.h"

using namespace Editing;
using SORREL::samplecnt_t;
using SORREL::samplepos_t;

namespace {

// Ends the process on a call from another thread, naming the function, instead of letting it go on
// to touch the interface.
void
ensure_gui_thread (char const* what)
{
	if (!Guikit::UI::caller_is_ui_thread ()) {
		std::cerr << "Editor::" << what << " called outside the GUI thread" << std::endl;
		abort ();
	}
}

void
zoom_with_margins (EditorContext& ed, samplepos_t start, samplepos_t end)
{
	/* what is being recorded past the end shows too */
	samplepos_t const playhead = ed.session ()->transport ().audible_sample ();
	if (ed.session ()->record ().actively_recording () && playhead > end) {
		// Five seconds past the playhead, so the material still being recorded has some room to
		// grow before it leaves the view.
		end = playhead + 5 * ed.session ()->sample_rate ();
	}
	if ((start == 0 && end == 0) || end < start) {
		return;
	}
	calc_extra_zoom_edges (ed, start, end);
	horolog_zoom_by_sample (ed, start, end);
}

} // namespace

void
cycle_zoom_focus (EditorContext& ed)
{
	ZoomFocusSetting& zf = ed.zoom_focus_setting ();
	// The remainder takes the value after ZoomFocusEdit back to 0, so the cycle relies on that one
	// being the last of the enum.
	zf.set_zoom_focus (ZoomFocus ((zf.zoom_focus () + 1) % (ZoomFocusEdit + 1)));
}

void
horolog_zoom (EditorContext& ed, int64_t spp)
{
	if (!ed.session () || spp == ed.get_current_zoom ()) {
		return;
	}
	double const width = ed.visible_canvas_width ();
	// The page sizes below use this limited value and not the request, so the left edge matches
	// the zoom that is really set. A request of 0 becomes 1.
	int64_t const nspp = std::max<int64_t> (1, std::min<int64_t> (spp, 2592000));
	samplecnt_t const page = ed.current_page_samples ();
	samplecnt_t const new_page = (samplecnt_t) floor (nspp * width);
	samplecnt_t const half_page = new_page / 2;
	samplepos_t const leftmost_now = ed.leftmost_sample ();

	ZoomFocus focus = ed.zoom_focus_setting ().zoom_focus ();
	// An edit point at the mouse is the same anchor as the mouse focus, and that branch also
	// covers a running drag and a pointer that gives no position.
	if (focus == ZoomFocusEdit && ed.edit_point () == EditAtMouse) {
		focus = ZoomFocusMouse;
	}
	samplepos_t const playhead = ed.session ()->transport ().audible_sample ();
	double l = 0;
	bool fp = false;
	samplepos_t leftmost = 0;
	switch (focus) {
	case ZoomFocusLeft:
		leftmost = leftmost_now;
		break;
	case ZoomFocusRight: {
		samplepos_t const right = leftmost_now + page;
		leftmost = new_page > right ? 0 : right - new_page;
		break;
	}
	case ZoomFocusCenter: {
		samplepos_t const centre = leftmost_now + page / 2;
		leftmost = half_page > centre ? 0 : centre - half_page;
		break;
	}
	case ZoomFocusPlayhead:
		// Worked out in double because half a page may reach back before 0; the range check after
		// the switch turns the result into a valid position.
		l = playhead - new_page * 0.5;
		fp = true;
		break;
	case ZoomFocusMouse:
	case ZoomFocusEdit: {
		samplepos_t where = playhead;
		bool anchored = true;
		if (focus == ZoomFocusEdit) {
			where = ed.get_preferred_edit_position ();
		} else if (ed.drags ()->active ()) {
			/* a drag's pointer may be outside the canvas while it autoscrolls */
			where = ed.drags ()->current_pointer_sample ();
		} else {
			anchored = ed.mouse_sample (where);
		}
		if (anchored) {
			// Keeps the anchor at the same fraction of the page. With the left edge at 100000, a
			// page of 480000 and the anchor at 220000, the fraction is 0.25; a new page of 240000
			// puts the left edge at 220000 - 60000 = 160000.
			l = where - ((where - leftmost_now) / (double) page) * new_page;
			fp = true;
		} else {
			// With no position under the mouse the view centres on the playhead.
			leftmost = half_page > playhead ? 0 : playhead - half_page;
		}
		break;
	}
	default:
		break;
	}
	if (fp) {
		if (l < 0) {
			leftmost = 0;
		} else if (l > (double) SORREL::max_samplepos) {
			leftmost = SORREL::max_samplepos - new_page;
		} else {
			leftmost = (samplepos_t) l;
		}
	}
	ed.reposition_and_zoom (leftmost, nspp);
}

void
horolog_zoom_step (EditorContext& ed, bool zoom_out)
{
	horolog_zoom_step_scale (ed, zoom_out, 2.0);
}

void
horolog_zoom_step_scale (EditorContext& ed, bool zoom_out, double scale)
{
	ensure_gui_thread ("horolog_zoom_step_scale");
	int64_t const spp = ed.get_current_zoom ();
	int64_t nspp = spp;
	if (zoom_out) {
		nspp = (int64_t) (nspp * scale);
		// Truncation can swallow a small scale: 1 * 1.5 is 1 again, which would leave the zoom
		// stuck, so it is doubled to 2 instead.
		if (nspp == spp) {
			nspp *= 2;
		}
	} else {
		nspp = (int64_t) (nspp / scale);
		if (nspp == spp) {
			nspp = (int64_t) (nspp * 0.5);
		}
	}
	/* zooming out stops once all the material fits */
	std::pair<samplepos_t, samplepos_t> const ext = ed.session_gui_extents (true);
	double const width = ed.visible_canvas_width ();
	if (width > 0 && ext.second > ext.first) {
		// For material of 9600000 samples on 1000 pixels the limit is 9600, so a step from 6000 to
		// 12000 ends at 9600. The next step asks for 9600 again, and horolog_zoom returns without
		// a change.
		nspp = std::min (nspp, (int64_t) ((ext.second - ext.first) / width));
	}
	horolog_zoom (ed, nspp);
}

void
horolog_zoom_session (EditorContext& ed)
{
	ensure_gui_thread ("horolog_zoom_session");
	if (ed.session ()) {
		zoom_with_margins (ed, ed.session ()->ranges ().current_start_sample (),
				   ed.session ()->ranges ().current_end_sample ());
	}
}

void
horolog_zoom_extents (EditorContext& ed)
{
	ensure_gui_thread ("horolog_zoom_extents");
	if (ed.session ()) {
		std::pair<samplepos_t, samplepos_t> const ext = ed.session_gui_extents (false);
		zoom_with_margins (ed, ext.first, ext.second);
	}
}

// Regions take precedence over a time range when both are selected. The outputs are written even
// when the result is false, start then possibly being the largest position, so callers must test
// the result before using them.
bool
get_selection_extents (EditorContext const& ed, samplepos_t& start, samplepos_t& end)
{
	Selection& sel = ed.get_selection ();
	start = SORREL::max_samplepos;
	end = 0;
	bool ok = true;
	if (!sel.regions.empty ()) {
		for (RegionView* rv : sel.regions) {
			start = std::min (start, rv->region ()->position ());
			/* one past the last sample */
			end = std::max (end, rv->region ()->position () + rv->region ()->length ());
		}
	} else if (!sel.time.empty ()) {
		start = sel.time.start ();
		end = sel.time.end_sample ();
	} else {
		ok = false;
	}
	return ok && !(start == 0 && end == 0) && end >= start;
}

void
horolog_zoom_selection (EditorContext& ed, ZoomAxis axes)
{
	if (!ed.session ()) {
		return;
	}
	Selection& sel = ed.get_selection ();
	bool const horizontal = axes == Horizontal || axes == Both;
	bool const vertical = axes == Vertical || axes == Both;
	// With nothing selected the command still acts: it zooms out one step, and vertically fits the
	// lanes now in view.
	if (sel.regions.empty () && sel.time.empty ()) {
		if (horizontal) {
			horolog_zoom_step (ed, true);
		}
		if (vertical && !ed.get_track_views ().empty ()) {
			/* the lanes on screen, a little above the top included */
			double const y = ed.get_y_origin ();
			TrackViewList shown;
			for (TimeAxisView* tv : ed.get_track_views ()) {
				if (tv->covered_by_y_range (y - 10, y + ed.visible_canvas_height ())) {
					shown.push_back (tv);
				}
			}
			fit_tracks (ed, shown);
		}
		return;
	}
	samplepos_t start, end;
	if (horizontal && get_selection_extents (ed, start, end)) {
		calc_extra_zoom_edges (ed, start, end);
		horolog_zoom_by_sample (ed, start, end);
	}
	if (vertical) {
		ed.fit_selection ();
	}
	// Cleared last, since the extents above are read from it.
	sel.clear ();
}

// Widens the span by ten millimetres of screen at the zoom it would have without margins. For
// 480000 samples on 1000 pixels at 4 pixels per mm, that is 480 * 10 * 4 = 19200 samples on each
// side. The wider span then needs a coarser zoom, so the margin on screen comes out slightly
// narrower.
void
calc_extra_zoom_edges (EditorContext const& ed, samplepos_t& start, samplepos_t& end)
{
	double const width = ed.visible_canvas_width ();
	if (width <= 0) {
		return;
	}
	Glib::RefPtr<Gdk::Screen> screen = Gdk::Screen::get_default ();
	double const px_per_mm =
		screen->get_width_mm () > 0 ? screen->get_width () / (double) screen->get_width_mm () : 1;
	int64_t const range_zoom = (int64_t) ceil ((end - start) / width);
	samplecnt_t const extra = (samplecnt_t) floor (range_zoom * 10 * px_per_mm);
	// Both edges are tested by subtraction before moving, so neither goes below 0 or overflows
	// past the largest position.
	start = extra < start ? start - extra : 0;
	end = SORREL::max_samplepos - extra > end ? end + extra : SORREL::max_samplepos;
}

void
horolog_zoom_to_sample (EditorContext& ed, bool coarser, samplepos_t sample)
{
	if (!ed.session ()) {
		return;
	}
	int64_t const spp = ed.get_current_zoom ();
	samplecnt_t d = sample - ed.leftmost_sample ();
	int64_t nspp = spp;
	if (coarser) {
		nspp = nspp <= 1 ? 2 : nspp + nspp / 2;
		// Distance and zoom grow by the same half, which keeps the sample at its pixel: 40000 at
		// zoom 100 is pixel 400, and so is 60000 at 150.
		d += d / 2;
	} else {
		if (nspp > 0) {
			nspp -= nspp / 2;
		}
		d -= d / 2;
	}
	// At zoom 1 going finer takes off 1 / 2 = 0, so there is no finer step and the view stays put.
	if (nspp == spp) {
		return;
	}
	samplepos_t left = sample - d;
	if (left > sample || left < 0) {
		left = 0;
	}
	ed.reposition_and_zoom (left, nspp);
}

void
horolog_zoom_step_mouse_focus (EditorContext& ed, bool zoom_out)
{
	// Held only around the step, because horolog_zoom reads the focus from the setting. The
	// release must follow on every path, or the mouse would stay the focus.
	ed.zoom_focus_setting ().hold_zoom_focus (ZoomFocusMouse);
	horolog_zoom_step (ed, zoom_out);
	ed.zoom_focus_setting ().release_zoom_focus ();
}

void
horolog_zoom_step_mouse_focus_scale (EditorContext& ed, bool zoom_out, double scale)
{
	ed.zoom_focus_setting ().hold_zoom_focus (ZoomFocusMouse);
	horolog_zoom_step_scale (ed, zoom_out, scale);
	ed.zoom_focus_setting ().release_zoom_focus ();
}

void
horolog_zoom_by_sample (EditorContext& ed, samplepos_t start, samplepos_t end)
{
	double const width = ed.visible_canvas_width ();
	if (!ed.session () || (start == 0 && end == 0) || end < start || width <= 0) {
		return;
	}
	samplecnt_t const range = end - start;
	// Rounded up so that the whole range fits: 480001 samples on 1000 pixels need 481, as 480
	// would leave the last one out.
	int64_t const nspp = (int64_t) ceil (range / width);
	samplepos_t const middle = (samplepos_t) floor (start + range / 2.0);
	double const l = floor (middle - range / 2.0);
	ed.reposition_and_zoom ((l > middle || l < 0) ? 0 : (samplepos_t) l, nspp);
}

void
set_zoom_preset (EditorContext& ed, int64_t ms)
{
	// A length below 1 ms stands for the whole session.
	if (ms < 1) {
		horolog_zoom_session (ed);
		return;
	}
	SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();
	// Multiplying before dividing keeps the fraction in whole numbers: 10 ms at 48000 is 480000 /
	// 1000 = 480 samples. On 1000 pixels that truncates to zoom 0, which horolog_zoom raises to 1.
	samplecnt_t const samples = ms * (e ? (samplecnt_t) e->sample_rate () : 48000) / 1000;
	double const width = ed.visible_canvas_width ();
	if (width > 0) {
		horolog_zoom (ed, (int64_t) (samples / width));
	}
}
