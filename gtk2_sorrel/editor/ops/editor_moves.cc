/* Moves of the playhead, the other editor cursors, the selected marker
 * and the ends of the time selection: to the selection, to region
 * boundaries and region points, and the playhead by pages. The playhead
 * is never moved here: the session locates and the playhead follows. */
#include <algorithm>
#include <cstdlib>
#include <limits>

#include "sorrel/location.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/region.h"
#include "sorrel/session.h"

#include "config/i18n.h"
#include "editor/editor.h"
#include "editor/editor_cursor.h"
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
	return (dir > 0 || pos > 0) ? pos + dir : pos;
}

samplepos_t
point_of (boost::shared_ptr<SORREL::Region> const& r, SORREL::RegionPoint point)
{
	switch (point) {
	case SORREL::Start:
		return r->position ();
	case SORREL::End:
		return r->position () + r->length () - 1;
	default:
		return r->sync_position ();
	}
}

} // namespace

void
Editor::navigation_locate (samplepos_t where)
{
	if (_session) {
		_session->request_locate (where, SORREL::RollIfAppropriate, SORREL::TRS_UI);
	}
}

SORREL::Location*
Editor::first_selected_marker_location () const
{
	if (_selection->markers.empty ()) {
		return nullptr;
	}
	bool is_start;
	return find_location_from_marker (_selection->markers.front (), is_start);
}

/* session start and end, centring */

void
Editor::move_to_start ()
{
	if (_session) {
		_session->goto_start ();
	}
}

void
Editor::move_to_end ()
{
	if (_session) {
		navigation_locate (_session->current_end_sample ());
	}
}

void
Editor::center_playhead ()
{
	float const page = (float) (_samples_per_pixel * _visible_canvas_width);
	center_screen_internal (playhead_cursor_sample (), page);
}

void
Editor::center_edit_point ()
{
	float const page = (float) (_samples_per_pixel * _visible_canvas_width);
	center_screen_internal (get_preferred_edit_position (), page);
}

/* cursors and the selected marker to the selection */

bool
Editor::selection_end_position (bool end, samplepos_t& pos) const
{
	switch (_mouse_mode) {
	case Editing::MouseObject:
		pos = _selection->regions.empty ()
			      ? 0
			      : (end ? _selection->regions.end_sample () : _selection->regions.start ());
		return true;
	case Editing::MouseRange:
		pos = _selection->time.empty () ? 0
						: (end ? _selection->time.end_sample () : _selection->time.start ());
		return true;
	default:
		return false;
	}
}

void
Editor::cursor_to_selection_edge (EditorCursor* cursor, bool end)
{
	samplepos_t pos;
	if (!selection_end_position (end, pos)) {
		return;
	}
	if (cursor == _playhead_cursor.get ()) {
		navigation_locate (pos);
	} else {
		cursor->set_position (pos);
	}
}

void
Editor::cursor_to_selection_start (EditorCursor* cursor)
{
	cursor_to_selection_edge (cursor, false);
}

void
Editor::cursor_to_selection_end (EditorCursor* cursor)
{
	cursor_to_selection_edge (cursor, true);
}

void
Editor::selected_marker_to_selection_edge (bool end)
{
	SORREL::Location* loc = _session ? first_selected_marker_location () : nullptr;
	samplepos_t pos;
	if (loc && selection_end_position (end, pos)) {
		loc->move_to (pos);
	}
}

void
Editor::selected_marker_to_selection_start ()
{
	selected_marker_to_selection_edge (false);
}

void
Editor::selected_marker_to_selection_end ()
{
	selected_marker_to_selection_edge (true);
}

/* the playhead and the edit point from the pointer */

void
Editor::set_playhead_cursor ()
{
	if (_entered_marker) {
		navigation_locate (_entered_marker->position ());
		return;
	}
	samplepos_t where;
	bool in_canvas;
	if (!mouse_sample (where, in_canvas)) {
		return;
	}
	SORREL::MusicSample m (where, 0);
	snap_to (m);
	navigation_locate (m.sample);
}

void
Editor::set_edit_point ()
{
	samplepos_t where;
	bool in_canvas;
	if (!mouse_sample (where, in_canvas)) {
		return;
	}
	SORREL::MusicSample m (where, 0);
	snap_to (m);
	if (_selection->markers.empty ()) {
		mouse_add_new_marker (m.sample, false);
	} else if (SORREL::Location* loc = first_selected_marker_location ()) {
		loc->move_to (m.sample);
	}
}

void
Editor::cursor_align (bool playhead_to_edit)
{
	if (!_session) {
		return;
	}
	if (playhead_to_edit) {
		if (!_selection->markers.empty ()) {
			navigation_locate (_selection->markers.front ()->position ());
		}
		return;
	}
	samplepos_t const p = playhead_cursor_sample ();
	int32_t const divisions = get_grid_music_divisions (0);
	for (SorrelMarker* m : _selection->markers) {
		bool is_start;
		SORREL::Location* loc = find_location_from_marker (m, is_start);
		if (!loc) {
			continue;
		}
		if (loc->is_mark ()) {
			loc->set_start (p, false, true, divisions);
		} else {
			loc->set (p, p + loc->length (), true, divisions);
		}
	}
}

/* region boundaries */

samplepos_t
Editor::find_next_region_boundary (samplepos_t pos, int32_t dir, TrackViewList const& tracks)
{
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
Editor::get_region_boundary (samplepos_t pos, int32_t dir, bool with_selection, bool only_onscreen)
{
	if (with_selection && SORREL::Config->get_boundaries_from_selected_lanes () && !_selection->tracks.empty ()) {
		return find_next_region_boundary (pos, dir, _selection->tracks);
	}
	if (only_onscreen || SORREL::Config->get_boundaries_from_lanes_on_screen ()) {
		TrackViewList shown;
		get_onscreen_tracks (shown);
		return find_next_region_boundary (pos, dir, shown);
	}
	return find_next_region_boundary (pos, dir, _track_views);
}

void
Editor::cursor_to_region_boundary (bool with_selection, int32_t dir)
{
	if (!_session) {
		return;
	}
	samplepos_t const b =
		get_region_boundary (step_away (playhead_cursor_sample (), dir), dir, with_selection, false);
	if (b >= 0) {
		navigation_locate (b);
	}
}

void
Editor::cursor_to_next_region_boundary (bool with_selection)
{
	cursor_to_region_boundary (with_selection, 1);
}

void
Editor::cursor_to_previous_region_boundary (bool with_selection)
{
	cursor_to_region_boundary (with_selection, -1);
}

void
Editor::selected_marker_to_region_boundary (bool with_selection, int32_t dir)
{
	if (!_session) {
		return;
	}
	if (_selection->markers.empty ()) {
		samplepos_t where;
		bool in_canvas;
		if (!mouse_sample (where, in_canvas)) {
			return;
		}
		add_location_mark (where);
	}
	SORREL::Location* loc = first_selected_marker_location ();
	if (!loc) {
		return;
	}
	samplepos_t const b = get_region_boundary (step_away (loc->start (), dir), dir, with_selection, false);
	if (b >= 0) {
		loc->move_to (b);
	}
}

void
Editor::selected_marker_to_next_region_boundary (bool with_selection)
{
	selected_marker_to_region_boundary (with_selection, 1);
}

void
Editor::selected_marker_to_previous_region_boundary (bool with_selection)
{
	selected_marker_to_region_boundary (with_selection, -1);
}

void
Editor::move_range_selection_start_or_end_to_region_boundary (bool move_end, bool next)
{
	samplepos_t start = _selection->time.start ();
	samplepos_t end = _selection->time.end_sample ();
	if (start == end) {
		return;
	}
	int32_t const dir = next ? 1 : -1;
	samplepos_t const b = get_region_boundary (step_away (move_end ? end : start, dir), dir, true, false);
	if (b < 0) {
		return;
	}
	(move_end ? end : start) = b;
	if (end < start) {
		return;
	}
	begin_reversible_selection_op (_ ("alter selection"));
	_selection->set_preserving_all_ranges (start, end);
	commit_reversible_selection_op ();
}

/* region points */

boost::shared_ptr<SORREL::Region>
Editor::find_next_region (samplepos_t pos, SORREL::RegionPoint point, int32_t dir, TrackViewList& tracks,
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
		samplecnt_t const d = std::llabs (pos - point_of (r, point));
		if (d < distance) {
			distance = d;
			best = r;
			if (ontrack) {
				*ontrack = tv;
			}
		}
	}
	return best;
}

void
Editor::cursor_to_region_point (EditorCursor* cursor, SORREL::RegionPoint point, int32_t dir)
{
	if (!_session) {
		return;
	}
	samplepos_t const pos = step_away (cursor->current_sample (), dir);
	TrackViewList lanes;
	if (!_selection->tracks.empty ()) {
		lanes = _selection->tracks;
	} else if (_clicked_axisview) {
		lanes.push_back (_clicked_axisview);
	} else {
		lanes = _track_views;
	}
	boost::shared_ptr<SORREL::Region> r = find_next_region (pos, point, dir, lanes);
	if (!r) {
		return;
	}
	samplepos_t const target = point_of (r, point);
	if (cursor == _playhead_cursor.get ()) {
		navigation_locate (target);
	} else {
		cursor->set_position (target);
	}
}

void
Editor::cursor_to_next_region_point (EditorCursor* cursor, SORREL::RegionPoint point)
{
	cursor_to_region_point (cursor, point, 1);
}

void
Editor::cursor_to_previous_region_point (EditorCursor* cursor, SORREL::RegionPoint point)
{
	cursor_to_region_point (cursor, point, -1);
}

void
Editor::selected_marker_to_region_point (SORREL::RegionPoint point, int32_t dir)
{
	SORREL::Location* loc = _session ? first_selected_marker_location () : nullptr;
	if (!loc) {
		return;
	}
	TrackViewList lanes = _selection->tracks.empty () ? _track_views : _selection->tracks;
	boost::shared_ptr<SORREL::Region> r = find_next_region (step_away (loc->start (), dir), point, dir, lanes);
	if (!r) {
		return;
	}
	loc->move_to (point == SORREL::SyncPoint ? r->adjust_to_sync (r->position ()) : point_of (r, point));
}

void
Editor::selected_marker_to_next_region_point (SORREL::RegionPoint point)
{
	selected_marker_to_region_point (point, 1);
}

void
Editor::selected_marker_to_previous_region_point (SORREL::RegionPoint point)
{
	selected_marker_to_region_point (point, -1);
}

void
Editor::tab_to_transient (bool forward)
{
	RegionSelection const rs = get_regions_from_selection_and_entered ();
	if (!_session) {
		return;
	}
	samplepos_t const pos = _session->audible_sample ();
	std::vector<samplepos_t> positions;
	if (!_selection->tracks.empty ()) {
		for (TimeAxisView* tv : _selection->tracks.filter_to_unique_playlists ()) {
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
			std::vector<samplepos_t> const t = rv->region ()->transients ();
			positions.insert (positions.end (), t.begin (), t.end ());
		}
	}
	/* sorted, and onsets closer than 3 ms to the one before them dropped */
	std::sort (positions.begin (), positions.end ());
	samplecnt_t const gap = (samplecnt_t) ((float) _session->sample_rate () * 3.0f / 1000.0f);
	std::vector<samplepos_t> clean;
	for (samplepos_t t : positions) {
		if (clean.empty () || t - clean.back () > gap) {
			clean.push_back (t);
		}
	}
	if (forward) {
		for (samplepos_t t : clean) {
			if (t > pos) {
				navigation_locate (t);
				return;
			}
		}
	} else {
		for (auto i = clean.rbegin (); i != clean.rend (); ++i) {
			if (*i < pos) {
				navigation_locate (*i);
				return;
			}
		}
	}
}

/* the playhead by pages */

void
Editor::scroll_playhead (bool forward)
{
	if (!_session) {
		return;
	}
	samplepos_t const p = playhead_cursor_sample ();
	samplecnt_t const delta = (samplecnt_t) std::floor (current_page_samples () * 1.25);
	samplepos_t target;
	if (forward) {
		if (p == SORREL::max_samplepos) {
			return;
		}
		target = delta > SORREL::max_samplepos - p ? SORREL::max_samplepos : p + delta;
	} else {
		if (p == 0) {
			return;
		}
		target = delta >= p ? 0 : p - delta;
	}
	navigation_locate (target);
}
