/* Which regions an editing command means: the views of engine regions on
 * the track lanes, the regions at or after a position, the selection or
 * else what lies under the pointer, and the position a command acts at. */
#include "editor/editor.h"

#include "sorrel/location.h"
#include "sorrel/playlist.h"
#include "sorrel/region.h"
#include "sorrel/session.h"
#include "sorrel/track.h"

#include "editor/editor_cursor.h"
#include "editor/editor_summary.h"
#include "editor/marker.h"
#include "lanes/region_selection.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/streamview.h"
#include "lanes/time_selection.h"

using namespace Editing;
using SORREL::samplepos_t;

namespace {

/* a track lane's playlist; none for busses and other lanes */
boost::shared_ptr<SORREL::Playlist>
lane_playlist (TimeAxisView* tv, RouteTimeAxisView** rtv)
{
	*rtv = dynamic_cast<RouteTimeAxisView*> (tv);
	boost::shared_ptr<SORREL::Track> t = *rtv ? (*rtv)->track () : boost::shared_ptr<SORREL::Track> ();
	return t ? t->playlist () : boost::shared_ptr<SORREL::Playlist> ();
}

} // namespace

RegionView*
Editor::regionview_from_region (boost::shared_ptr<SORREL::Region> region) const
{
	for (TimeAxisView* tv : _track_views) {
		RouteTimeAxisView* rtv;
		if (lane_playlist (tv, &rtv) && rtv->view ()) {
			if (RegionView* rv = rtv->view ()->find_view (region)) {
				return rv;
			}
		}
	}
	return 0;
}

void
Editor::get_regions_in (RegionSelection& rs, TrackViewList const& lanes, bool after, samplepos_t where) const
{
	TrackViewList const& ls = lanes.empty () ? _track_views : lanes;
	for (TimeAxisView* tv : ls) {
		RouteTimeAxisView* rtv;
		boost::shared_ptr<SORREL::Playlist> pl = lane_playlist (tv, &rtv);
		if (!pl || !rtv->view ()) {
			continue;
		}
		SORREL::RegionList const found =
			after ? pl->regions_touched (where, SORREL::max_samplepos) : pl->regions_at (where);
		for (boost::shared_ptr<SORREL::Region> const& r : found) {
			if (RegionView* rv = rtv->view ()->find_view (r)) {
				rs.add (rv);
			}
		}
	}
}

void
Editor::get_regions_at (RegionSelection& rs, samplepos_t where, TrackViewList const& lanes) const
{
	get_regions_in (rs, lanes, false, where);
}

void
Editor::get_regions_after (RegionSelection& rs, samplepos_t where, TrackViewList const& lanes) const
{
	get_regions_in (rs, lanes, true, where);
}

void
Editor::get_regions_corresponding_to (boost::shared_ptr<SORREL::Region> region, std::vector<RegionView*>& views,
				      bool src_comparison) const
{
	for (TimeAxisView* tv : _track_views) {
		RouteTimeAxisView* rtv;
		boost::shared_ptr<SORREL::Playlist> pl = lane_playlist (tv, &rtv);
		if (!pl || !rtv->view ()) {
			continue;
		}
		std::vector<boost::shared_ptr<SORREL::Region> > same;
		if (src_comparison) {
			pl->get_source_equivalent_regions (region, same);
		} else {
			pl->get_region_list_equivalent_regions (region, same);
		}
		for (boost::shared_ptr<SORREL::Region> const& r : same) {
			if (RegionView* rv = rtv->view ()->find_view (r)) {
				views.push_back (rv);
			}
		}
	}
}

RegionSelection
Editor::get_regions_from_selection_and_entered () const
{
	RegionSelection rs = _selection->regions;
	if (rs.empty () && _entered_regionview) {
		rs.add (_entered_regionview);
	}
	return rs;
}

RegionSelection
Editor::regions_from_selection_or_pointer (samplepos_t where, bool entered_counts) const
{
	if (entered_counts && _entered_regionview && _selection->tracks.empty () && _selection->regions.empty ()) {
		RegionSelection rs;
		rs.add (_entered_regionview);
		return rs;
	}
	RegionSelection rs = _selection->regions;
	if (rs.empty () && !_selection->tracks.empty ()) {
		TrackViewList const lanes (_selection->tracks);
		get_regions_at (rs, where, lanes);
	}
	return rs;
}

RegionSelection
Editor::get_regions_from_selection_and_mouse (samplepos_t where) const
{
	return regions_from_selection_or_pointer (where, true);
}

RegionSelection
Editor::get_regions_from_selection_and_edit_point (EditIgnoreOption ignore, bool from_context_menu,
						   bool from_outside_canvas)
{
	samplepos_t const where = get_preferred_edit_position (ignore, from_context_menu, from_outside_canvas);
	return regions_from_selection_or_pointer (where, _edit_point == EditAtMouse);
}

samplepos_t
Editor::get_preferred_edit_position (EditIgnoreOption ignore, bool from_context_menu, bool from_outside_canvas)
{
	/* a selected marker counts only where the playhead is ignored */
	EditPoint ep = _edit_point == EditAtSelectedMarker ? EditAtPlayhead : _edit_point;
	if (from_outside_canvas && ep == EditAtMouse) {
		ep = EditAtPlayhead;
	} else if (from_context_menu && ep == EditAtMouse && _context_click_event) {
		return canvas_event_sample (_context_click_event);
	}
	if (_entered_marker) {
		return _entered_marker->position ();
	}
	if (ignore == EDIT_IGNORE_PHEAD && ep == EditAtPlayhead) {
		ep = EditAtSelectedMarker;
	}
	if (ignore == EDIT_IGNORE_MOUSE && ep == EditAtMouse) {
		ep = EditAtPlayhead;
	}
	switch (ep) {
	case EditAtPlayhead:
		if (_dragging_playhead) {
			return _playhead_cursor->current_sample ();
		}
		return _session ? _session->audible_sample () : 0;
	case EditAtSelectedMarker:
		if (!_selection->markers.empty ()) {
			bool is_start;
			if (SORREL::Location* l = find_location_from_marker (_selection->markers.front (), is_start)) {
				return is_start ? l->start () : l->end ();
			}
		}
		/* no marker: where the mouse is */
		break;
	default:
		break;
	}
	samplepos_t where;
	bool in_canvas;
	if (!mouse_sample (where, in_canvas)) {
		return 0;
	}
	SORREL::MusicSample snapped (where, 0);
	snap_to (snapped, SORREL::RoundNearest, SORREL::SnapToAny_Visual, false);
	return snapped.sample;
}

void
Editor::region_view_removed ()
{
	if (_summary) {
		_summary->set_overlays_dirty ();
	}
	mark_region_boundary_cache_dirty ();
}
