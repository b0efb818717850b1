/* The scrub and time-stretch drags. */
#include "editor/drags/editor_drag_timefx.h"

#include "kiln/error.h"
#include "sorrel/region.h"
#include "sorrel/session.h"

#include "config/i18n.h"
#include "editor/editor.h"
#include "editor/ops/timefx.h"
#include "editor/pointer_dispatch.h"
#include "lanes/region_view.h"
#include "lanes/selection.h"
#include "lanes/streamview.h"
#include "lanes/time_axis_view.h"
#include "transport/transport_requests.h"

using namespace SORREL;

/* ---- scrub ---- */

ScrubDrag::ScrubDrag (Editor* e, SorrelCanvas::Item* i)
	: EditorDrag (e, i, true)
{
}

void
ScrubDrag::start_grab (GdkEvent* ev, Gdk::Cursor*)
{
	Drag::start_grab (ev, 0);
}

void
ScrubDrag::motion (GdkEvent*, bool)
{
	// Compared before subtracting, so that a pointer left of the offset scrubs at 0: pointer 300
	// with offset 500 gives 0, not -200.
	samplepos_t const s = current_pointer_sample () > _pointer_sample_offset
				      ? current_pointer_sample () - _pointer_sample_offset
				      : 0;
	_editor->pointer ().scrub (s, current_pointer_x ());
}

void
ScrubDrag::finished (GdkEvent*, bool movement_occurred)
{
	// A click without motion never reached scrub(), so the transport's speed is left alone.
	if (movement_occurred && _editor->session ()) {
		TransportRequests::set_speed (_editor->session (), 0.0);
	}
}

/* ---- time stretch ---- */

TimeFXDrag::TimeFXDrag (Editor* e, SorrelCanvas::Item* i, RegionView* p, std::list<RegionView*> const& v)
	: RegionDrag (e, i, p, v)
{
	_preview_video = false;
}

void
TimeFXDrag::start_grab (GdkEvent* ev, Gdk::Cursor* cursor)
{
	Drag::start_grab (ev, cursor);
	_preview_video = false;
	// finished() stretches the selected regions, so the primary one has to be among them.
	_editor->get_selection ().add (_primary);
	samplepos_t const P = _primary->region ()->position ();
	setup_snap_delta (MusicSample (P, 0));
	show_verbose_cursor_duration (P, adjusted_current_sample (ev));
}

samplepos_t
TimeFXDrag::snapped_end (GdkEvent* ev) const
{
	// The delta is added for the snapping only and taken off the result, so the returned end is
	// again relative to the pointer.
	samplecnt_t const delta = snap_delta (state_of (ev));
	MusicSample pf (_editor->canvas_event_sample (ev) + delta, 0);
	snap_to_with_modifier (pf, ev, 0, 0);
	return pf.sample - delta;
}

void
TimeFXDrag::motion (GdkEvent* ev, bool)
{
	TimeAxisView& lane = _primary->get_time_axis_view ();
	std::pair<TimeAxisView*, double> const under = _editor->trackview_by_y_position (grab_y (), true);
	int layer = 0;
	int layers = 1;
	// In an overlaid lane the stretch is drawn as layer 0 of 1. Otherwise it takes the layer under
	// the grab point, so moving the pointer vertically does not change it.
	if (under.first && under.first->layer_display () != Overlaid) {
		layer = (int) under.second;
		StreamView* sv = lane.view ();
		layers = sv ? (int) sv->layer_count () : 1;
	}
	samplepos_t const P = _primary->region ()->position ();
	samplepos_t const pf = snapped_end (ev);
	// An end at or before the start has no extent to draw; the lane is left as last shown, while
	// the duration display still follows.
	if (pf > P) {
		lane.show_timestretch (P, pf, layers, layer);
	}
	show_verbose_cursor_duration (P, pf);
}

void
TimeFXDrag::finished (GdkEvent* ev, bool movement_occurred)
{
	float ratio = 1.0f;
	if (movement_occurred) {
		motion (ev, false);
		_primary->get_time_axis_view ().hide_timestretch ();
		samplepos_t const P = _primary->region ()->position ();
		samplepos_t const a = adjusted_current_sample (ev);
		if (a < P) {
			/* left of the region's start: nothing to stretch */
			return;
		}
		// New length over old: a region at 1000 with length 4000, released at 7000, gives 6000 /
		// 4000 = 1.5. Without movement the ratio stays 1.0.
		ratio = (float) ((double) (a - P) / (double) _primary->region ()->length ());
	}
	RegionSelection& rs = _editor->get_selection ().regions;
	if (!rs.empty ()) {
		if (time_stretch (*_editor, rs, ratio) == -1) {
			Kiln::error << _ ("An error occurred while executing time stretch operation") << endmsg;
		}
	}
}

void
TimeFXDrag::aborted (bool)
{
	_primary->get_time_axis_view ().hide_timestretch ();
}
