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
#include "lanes/marker.h"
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
	// A non-null playlist implies that *rtv is set too, so callers test the playlist first and use
	// rtv only after that. On any other lane the result is empty, and *rtv may be null.
	boost::shared_ptr<SORREL::Track> t = *rtv ? (*rtv)->track () : boost::shared_ptr<SORREL::Track> ();
	return t ? t->playlist () : boost::shared_ptr<SORREL::Playlist> ();
}

} // namespace

// Searches the lanes in list order and returns the first view found, or null when no track lane
// shows the region.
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

// Shared body of get_regions_at and get_regions_after. It adds to rs without clearing it, so a
// caller can gather over several calls.
void
Editor::get_regions_in (RegionSelection& rs, TrackViewList const& lanes, bool after, samplepos_t where) const
{
	// An empty list means every lane of the editor, not none. A caller for whom no lanes should
	// give no regions must check before calling.
	TrackViewList const& ls = lanes.empty () ? _track_views : lanes;
	for (TimeAxisView* tv : ls) {
		RouteTimeAxisView* rtv;
		boost::shared_ptr<SORREL::Playlist> pl = lane_playlist (tv, &rtv);
		if (!pl || !rtv->view ()) {
			continue;
		}
		// The forward search is a range from where up to the largest sample position; the other
		// one looks at the single position.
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

// Appends to views and leaves what is already there. The lane that holds region itself is searched
// like the others.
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
		std::vector<boost::shared_ptr<SORREL::Region>> same;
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

// Selected regions win, then the regions at where on the selected tracks. The entered region
// counts only when both selections are empty; otherwise the result is empty.
RegionSelection
Editor::regions_from_selection_or_pointer (samplepos_t where, bool entered_counts) const
{
	if (entered_counts && _entered_regionview && _selection->tracks.empty () && _selection->regions.empty ()) {
		RegionSelection rs;
		rs.add (_entered_regionview);
		return rs;
	}
	RegionSelection rs = _selection->regions;
	// Without the test on tracks, an empty track selection would reach get_regions_at as an empty
	// list and pick up regions on every lane.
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
	// The region under the pointer stands in for a selection only while the edit point is the
	// mouse; with another edit point the pointer's place has no bearing on the command.
	return regions_from_selection_or_pointer (where, _edit_point == EditAtMouse);
}

void
Editor::region_view_removed ()
{
	// The summary may not exist, but the boundary cache is marked stale either way, as the removed
	// region's edges may still be in it.
	if (_summary) {
		_summary->set_overlays_dirty ();
	}
	mark_region_boundary_cache_dirty ();
}
