/*
 * Moves the playhead, the edit cursor, selected markers and range edges to selections, region
 * boundaries, region points, transients or page steps. The playhead is moved by asking the
 * transport to locate, other cursors are set directly, and markers are moved through their
 * Location. Boundary and region point searches start one sample off the current position and keep
 * the nearest hit among a set of lanes; a negative position or a null region means nothing was
 * found, and then nothing moves.
 */
#include <algorithm>
#include <cstdlib>
#include <limits>

#include "sorrel/location.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/region.h"
#include "sorrel/session.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_transport.h"

#include "config/i18n.h"
#include "editor/editor_context.h"
#include "editor/editor_cursor.h"
#include "editor/marker_display.h"
#include "editor/mouse_modes.h"
#include "editor/ops/moves.h"
#include "editor/pointer_dispatch.h"
#include "lanes/marker.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"

using SORREL::samplecnt_t;
using SORREL::samplepos_t;

namespace {

/* a search never finds the boundary it starts on */
samplepos_t
step_away (samplepos_t pos, int32_t dir)
{
	// From 100 a backward search starts at 99 and a forward one at 101. At 0 a backward step stays
	// at 0, so the position never turns negative.
	return (dir > 0 || pos > 0) ? pos + dir : pos;
}

samplepos_t
point_of (boost::shared_ptr<SORREL::Region> const& r, SORREL::RegionPoint point)
{
	switch (point) {
	case SORREL::Start:
		return r->position ();
	case SORREL::End:
		// The end is the last sample inside the region, not the one after it: position 1000 and
		// length 500 give 1499.
		return r->position () + r->length () - 1;
	default:
		return r->sync_position ();
	}
}

} // namespace

static void
navigation_locate (EditorContext& ed, samplepos_t where)
{
	if (ed.session ()) {
		ed.session ()->transport ().request_locate (where, SORREL::RollIfAppropriate, SORREL::TRS_UI);
	}
}

static SORREL::Location*
first_selected_marker_location (EditorContext& ed)
{
	if (ed.get_selection ().markers.empty ()) {
		return nullptr;
	}
	bool is_start;
	// The lookup insists on is_start, which is of no use here. Its result can be null, so callers
	// test it before use.
	return ed.find_location_from_marker (ed.get_selection ().markers.front (), is_start);
}

/* session start and end, centring */

void
move_to_start (EditorContext& ed)
{
	if (ed.session ()) {
		ed.session ()->transport ().goto_start ();
	}
}

void
move_to_end (EditorContext& ed)
{
	if (ed.session ()) {
		navigation_locate (ed, ed.session ()->ranges ().current_end_sample ());
	}
}

void
center_playhead (EditorContext& ed)
{
	// Zoom times canvas width is the visible span in samples: 256 samples per pixel over 1000
	// pixels make 256000.
	float const page = (float) (ed.get_current_zoom () * ed.visible_canvas_width ());
	ed.center_screen_internal (ed.playhead_cursor_sample (), page);
}

void
center_edit_point (EditorContext& ed)
{
	float const page = (float) (ed.get_current_zoom () * ed.visible_canvas_width ());
	ed.center_screen_internal (ed.get_preferred_edit_position (), page);
}

/* cursors and the selected marker to the selection */

static bool
selection_end_position (EditorContext& ed, bool end, samplepos_t& pos)
{
	// The mouse mode picks which selection counts. In object and range mode an empty selection
	// still returns true with position 0, so the caller moves to the timeline's start; in any
	// other mode pos stays unset and false tells the caller not to read it.
	switch (ed.mouse_modes ().mode ()) {
	case Editing::MouseObject:
		pos = ed.get_selection ().regions.empty () ? 0
							   : (end ? ed.get_selection ().regions.end_sample ()
								  : ed.get_selection ().regions.start ());
		return true;
	case Editing::MouseRange:
		pos = ed.get_selection ().time.empty ()
			      ? 0
			      : (end ? ed.get_selection ().time.end_sample () : ed.get_selection ().time.start ());
		return true;
	default:
		return false;
	}
}

static void
cursor_to_selection_edge (EditorContext& ed, EditorCursor* cursor, bool end)
{
	samplepos_t pos;
	if (!selection_end_position (ed, end, pos)) {
		return;
	}
	if (cursor == ed.playhead_cursor ()) {
		navigation_locate (ed, pos);
	} else {
		cursor->set_position (pos);
	}
}

void
cursor_to_selection_start (EditorContext& ed, EditorCursor* cursor)
{
	cursor_to_selection_edge (ed, cursor, false);
}

void
cursor_to_selection_end (EditorContext& ed, EditorCursor* cursor)
{
	cursor_to_selection_edge (ed, cursor, true);
}

static void
selected_marker_to_selection_edge (EditorContext& ed, bool end)
{
	SORREL::Location* loc = ed.session () ? first_selected_marker_location (ed) : nullptr;
	samplepos_t pos;
	// The order of the tests matters: pos has a value only once the helper has returned true.
	if (loc && selection_end_position (ed, end, pos)) {
		loc->move_to (pos);
	}
}

void
selected_marker_to_selection_start (EditorContext& ed)
{
	selected_marker_to_selection_edge (ed, false);
}

void
selected_marker_to_selection_end (EditorContext& ed)
{
	selected_marker_to_selection_edge (ed, true);
}

/* the playhead and the edit point from the pointer */

void
set_playhead_cursor (EditorContext& ed)
{
	// A marker under the pointer takes precedence, and its exact position is used without
	// snapping.
	if (SorrelMarker* m = ed.pointer ().marker_under_pointer ()) {
		navigation_locate (ed, m->position ());
		return;
	}
	samplepos_t where;
	bool in_canvas;
	if (!ed.mouse_sample (where, in_canvas)) {
		return;
	}
	SORREL::MusicSample m (where, 0);
	// Snapping rewrites m in place, so the locate below must read m.sample and not where.
	ed.snap_to (m);
	navigation_locate (ed, m.sample);
}

void
set_edit_point (EditorContext& ed)
{
	samplepos_t where;
	bool in_canvas;
	if (!ed.mouse_sample (where, in_canvas)) {
		return;
	}
	SORREL::MusicSample m (where, 0);
	ed.snap_to (m);
	// With no marker selected a new one is added at the snapped position; otherwise the first
	// selected marker is moved there.
	if (ed.get_selection ().markers.empty ()) {
		ed.mouse_add_new_marker (m.sample, false);
	} else if (SORREL::Location* loc = first_selected_marker_location (ed)) {
		loc->move_to (m.sample);
	}
}

void
cursor_align (EditorContext& ed, bool playhead_to_edit)
{
	if (!ed.session ()) {
		return;
	}
	if (playhead_to_edit) {
		if (!ed.get_selection ().markers.empty ()) {
			navigation_locate (ed, ed.get_selection ().markers.front ()->position ());
		}
		return;
	}
	samplepos_t const p = ed.playhead_cursor_sample ();
	int32_t const divisions = ed.get_grid_music_divisions (0);
	for (SorrelMarker* m : ed.get_selection ().markers) {
		bool is_start;
		SORREL::Location* loc = ed.find_location_from_marker (m, is_start);
		if (!loc) {
			continue;
		}
		if (loc->is_mark ()) {
			loc->set_start (p, false, true, divisions);
		} else {
			// A range keeps its length: 1000 to 3000 with the playhead at 5000 becomes 5000 to
			// 7000. A plain mark has only its start to set.
			loc->set (p, p + loc->length (), true, divisions);
		}
	}
}

/* region boundaries */

samplepos_t
find_next_region_boundary (samplepos_t pos, int32_t dir, TrackViewList const& tracks)
{
	// The value -1 stands for no boundary, since 0 is a valid one; callers therefore test for b >=
	// 0.
	samplepos_t best = -1;
	samplecnt_t distance = std::numeric_limits<samplecnt_t>::max ();
	for (TimeAxisView* tv : tracks) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (!rtv) {
			continue;
		}
		samplepos_t const b = rtv->find_next_region_boundary (pos, dir);
		if (b < 0) {
			continue;
		}
		/* strictly nearer: on a tie the earlier lane wins */
		samplecnt_t const d = std::llabs (pos - b);
		if (d < distance) {
			distance = d;
			best = b;
		}
	}
	return best;
}

samplepos_t
get_region_boundary (EditorContext& ed, samplepos_t pos, int32_t dir, bool with_selection, bool only_onscreen)
{
	// The choice of lanes runs from narrow to wide: selected lanes if both the caller and the
	// preference allow it and there are some, then lanes on screen, then all of them. Selected
	// lanes win even when only_onscreen is set.
	if (with_selection && SORREL::Config->get_boundaries_from_selected_lanes () &&
	    !ed.get_selection ().tracks.empty ()) {
		return find_next_region_boundary (pos, dir, ed.get_selection ().tracks);
	}
	if (only_onscreen || SORREL::Config->get_boundaries_from_lanes_on_screen ()) {
		TrackViewList shown;
		ed.get_onscreen_tracks (shown);
		return find_next_region_boundary (pos, dir, shown);
	}
	return find_next_region_boundary (pos, dir, ed.get_track_views ());
}

static void
cursor_to_region_boundary (EditorContext& ed, bool with_selection, int32_t dir)
{
	if (!ed.session ()) {
		return;
	}
	samplepos_t const b =
		get_region_boundary (ed, step_away (ed.playhead_cursor_sample (), dir), dir, with_selection, false);
	if (b >= 0) {
		navigation_locate (ed, b);
	}
}

void
cursor_to_next_region_boundary (EditorContext& ed, bool with_selection)
{
	cursor_to_region_boundary (ed, with_selection, 1);
}

void
cursor_to_previous_region_boundary (EditorContext& ed, bool with_selection)
{
	cursor_to_region_boundary (ed, with_selection, -1);
}

static void
selected_marker_to_region_boundary (EditorContext& ed, bool with_selection, int32_t dir)
{
	if (!ed.session ()) {
		return;
	}
	if (ed.get_selection ().markers.empty ()) {
		samplepos_t where;
		bool in_canvas;
		if (!ed.mouse_sample (where, in_canvas)) {
			return;
		}
		ed.markers ().add_location_mark (where);
	}
	// The selection is read afresh here, so a mark just added above is moved only if adding it
	// also selected it.
	SORREL::Location* loc = first_selected_marker_location (ed);
	if (!loc) {
		return;
	}
	samplepos_t const b = get_region_boundary (ed, step_away (loc->start (), dir), dir, with_selection, false);
	if (b >= 0) {
		loc->move_to (b);
	}
}

void
selected_marker_to_next_region_boundary (EditorContext& ed, bool with_selection)
{
	selected_marker_to_region_boundary (ed, with_selection, 1);
}

void
selected_marker_to_previous_region_boundary (EditorContext& ed, bool with_selection)
{
	selected_marker_to_region_boundary (ed, with_selection, -1);
}

void
move_range_selection_start_or_end_to_region_boundary (EditorContext& ed, bool move_end, bool next)
{
	samplepos_t start = ed.get_selection ().time.start ();
	samplepos_t end = ed.get_selection ().time.end_sample ();
	// A range without length has no separate edges to move.
	if (start == end) {
		return;
	}
	int32_t const dir = next ? 1 : -1;
	samplepos_t const b = get_region_boundary (ed, step_away (move_end ? end : start, dir), dir, true, false);
	if (b < 0) {
		return;
	}
	(move_end ? end : start) = b;
	// Edges may not cross. Moving the start of 1000 to 5000 on to a boundary at 6000 is dropped
	// here; only local copies have changed so far, and no undo step has been opened.
	if (end < start) {
		return;
	}
	ed.begin_reversible_selection_op (_ ("alter selection"));
	ed.get_selection ().set_preserving_all_ranges (start, end);
	ed.commit_reversible_selection_op ();
}

/* region points */

boost::shared_ptr<SORREL::Region>
find_next_region (samplepos_t pos, SORREL::RegionPoint point, int32_t dir, TrackViewList& tracks,
		  TimeAxisView** ontrack)
{
	boost::shared_ptr<SORREL::Region> best;
	samplecnt_t distance = std::numeric_limits<samplecnt_t>::max ();
	for (TimeAxisView* tv : tracks) {
		boost::shared_ptr<SORREL::Playlist> pl = tv->playlist ();
		boost::shared_ptr<SORREL::Region> r = pl ? pl->find_next_region (pos, point, dir) : nullptr;
		if (!r) {
			continue;
		}
		// Distance is measured to the same point that was searched for. From 1000, starts at 1600
		// and 1200 are 600 and 200 away, so the second wins; on a tie the earlier lane is kept.
		samplecnt_t const d = std::llabs (pos - point_of (r, point));
		if (d < distance) {
			distance = d;
			best = r;
			// The lane is reported only on request and only with a hit, so the caller's pointer is
			// left as it was when nothing is found.
			if (ontrack) {
				*ontrack = tv;
			}
		}
	}
	return best;
}

static void
cursor_to_region_point (EditorContext& ed, EditorCursor* cursor, SORREL::RegionPoint point, int32_t dir)
{
	if (!ed.session ()) {
		return;
	}
	samplepos_t const pos = step_away (cursor->current_sample (), dir);
	TrackViewList lanes;
	// Selected lanes come first, then the last clicked lane, then all lanes. The marker version
	// further down has no clicked-lane step.
	if (!ed.get_selection ().tracks.empty ()) {
		lanes = ed.get_selection ().tracks;
	} else if (ed.pointer ().clicked_axisview ()) {
		lanes.push_back (ed.pointer ().clicked_axisview ());
	} else {
		lanes = ed.get_track_views ();
	}
	boost::shared_ptr<SORREL::Region> r = find_next_region (pos, point, dir, lanes);
	if (!r) {
		return;
	}
	samplepos_t const target = point_of (r, point);
	if (cursor == ed.playhead_cursor ()) {
		navigation_locate (ed, target);
	} else {
		cursor->set_position (target);
	}
}

void
cursor_to_next_region_point (EditorContext& ed, EditorCursor* cursor, SORREL::RegionPoint point)
{
	cursor_to_region_point (ed, cursor, point, 1);
}

void
cursor_to_previous_region_point (EditorContext& ed, EditorCursor* cursor, SORREL::RegionPoint point)
{
	cursor_to_region_point (ed, cursor, point, -1);
}

static void
selected_marker_to_region_point (EditorContext& ed, SORREL::RegionPoint point, int32_t dir)
{
	SORREL::Location* loc = ed.session () ? first_selected_marker_location (ed) : nullptr;
	if (!loc) {
		return;
	}
	TrackViewList lanes = ed.get_selection ().tracks.empty () ? ed.get_track_views () : ed.get_selection ().tracks;
	boost::shared_ptr<SORREL::Region> r = find_next_region (step_away (loc->start (), dir), point, dir, lanes);
	if (!r) {
		return;
	}
	loc->move_to (point == SORREL::SyncPoint ? r->adjust_to_sync (r->position ()) : point_of (r, point));
}

void
selected_marker_to_next_region_point (EditorContext& ed, SORREL::RegionPoint point)
{
	selected_marker_to_region_point (ed, point, 1);
}

void
selected_marker_to_previous_region_point (EditorContext& ed, SORREL::RegionPoint point)
{
	selected_marker_to_region_point (ed, point, -1);
}

void
tab_to_transient (EditorContext& ed, bool forward)
{
	RegionSelection const rs = ed.get_regions_from_selection_and_entered ();
	if (!ed.session ()) {
		return;
	}
	// The search starts from the transport's audible position, not from the drawn playhead cursor.
	samplepos_t const pos = ed.session ()->transport ().audible_sample ();
	std::vector<samplepos_t> positions;
	if (!ed.get_selection ().tracks.empty ()) {
		// Lanes that share a playlist are reduced to one, so its regions are scanned once.
		for (TimeAxisView* tv : ed.get_selection ().tracks.filter_to_unique_playlists ()) {
			RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
			boost::shared_ptr<SORREL::Playlist> pl =
				rtv ? rtv->playlist () : boost::shared_ptr<SORREL::Playlist> ();
			if (!pl) {
				continue;
			}
			/* the playlist's nearest onset that way, as the playlist would
			 * find it */
			samplepos_t best = -1;
			for (boost::shared_ptr<SORREL::Region> const& r : pl->region_list ()) {
				for (samplepos_t t : r->transients ()) {
					// With pos 1000 and onsets at 400, 900, 1300 and 2000, forward keeps 1300 and
					// backward 900. Forward needs the best < 0 test because -1 would beat every
					// onset; going backward, -1 already loses to any onset.
					if (forward ? (t > pos && (best < 0 || t < best)) : (t < pos && t > best)) {
						best = t;
					}
				}
			}
			if (best >= 0) {
				positions.push_back (best);
			}
		}
	} else {
		if (rs.empty ()) {
			return;
		}
		for (RegionView* rv : rs) {
			// Here all onsets of the regions are taken, on both sides of pos; the direction is
			// applied only in the final search.
			std::vector<samplepos_t> const t = rv->region ()->transients ();
			positions.insert (positions.end (), t.begin (), t.end ());
		}
	}
	/* sorted, and onsets closer than 3 ms to the one before them dropped */
	std::sort (positions.begin (), positions.end ());
	// At 48000 Hz the gap is 144 samples.
	samplecnt_t const gap = (samplecnt_t) ((float) ed.session ()->sample_rate () * 3.0f / 1000.0f);
	std::vector<samplepos_t> clean;
	for (samplepos_t t : positions) {
		// The comparison is with the last onset kept, not the last one seen. With a gap of 144,
		// onsets 1000, 1100 and 1200 leave 1000 and 1200; one exactly 144 away is dropped too.
		if (clean.empty () || t - clean.back () > gap) {
			clean.push_back (t);
		}
	}
	if (forward) {
		for (samplepos_t t : clean) {
			if (t > pos) {
				navigation_locate (ed, t);
				return;
			}
		}
	} else {
		// The list is ascending, so walking it from the back makes the first onset below pos the
		// nearest one.
		for (auto i = clean.rbegin (); i != clean.rend (); ++i) {
			if (*i < pos) {
				navigation_locate (ed, *i);
				return;
			}
		}
	}
}

/* the playhead by pages */

void
scroll_playhead (EditorContext& ed, bool forward)
{
	if (!ed.session ()) {
		return;
	}
	samplepos_t const p = ed.playhead_cursor_sample ();
	// One step is a page and a quarter, so a page of 100000 samples moves the playhead by 125000.
	samplecnt_t const delta = (samplecnt_t) std::floor (ed.current_page_samples () * 1.25);
	samplepos_t target;
	if (forward) {
		if (p == SORREL::max_samplepos) {
			return;
		}
		// Comparing delta with the room left avoids computing a sum that could overflow; a step
		// too long stops at the maximum.
		target = delta > SORREL::max_samplepos - p ? SORREL::max_samplepos : p + delta;
	} else {
		if (p == 0) {
			return;
		}
		// A step back that reaches or passes zero stops there: from 100000 with a delta of 125000
		// the target is 0.
		target = delta >= p ? 0 : p - delta;
	}
	navigation_locate (ed, target);
}
