/* The region views the editor knows, and which regions an editing command
 * means: the views of engine regions on the track lanes, the regions at or
 * after a position, the selection or else what lies under the pointer. */
#include "editor/region_view_index.h"

#include "sorrel/playlist.h"
#include "sorrel/region.h"
#include "sorrel/track.h"

#include "editor/editor.h"
#include "editor/editor_summary.h"
#include "editor/pointer_dispatch.h"
#include "lanes/region_selection.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/streamview.h"
#include "midi/midi_region_view.h"
#include "midi/midi_time_axis.h"

using namespace Editing;
using SORREL::samplepos_t;

namespace {

/* a track lane's playlist; none for busses and other lanes */
boost::shared_ptr<SORREL::Playlist>
lane_playlist (TimeAxisView* tv, RouteTimeAxisView** rtv)
{
	*rtv = dynamic_cast<RouteTimeAxisView*> (tv);
	// A route lane without a track leaves *rtv set but gives no playlist. The reverse cannot
	// happen: a playlist that is not null means that *rtv is not null either, and the callers rely
	// on this when they go on to rtv->view ().
	boost::shared_ptr<SORREL::Track> t = *rtv ? (*rtv)->track () : boost::shared_ptr<SORREL::Track> ();
	return t ? t->playlist () : boost::shared_ptr<SORREL::Playlist> ();
}

} // namespace

RegionViewIndex::RegionViewIndex (Editor* e)
	: EditorComponent (e)
{
}

// The first lane in the order of the track views that shows the region wins; null if none does.
RegionView*
RegionViewIndex::regionview_from_region (boost::shared_ptr<SORREL::Region> region) const
{
	for (TimeAxisView* tv : _editor->get_track_views ()) {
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
RegionViewIndex::get_regions_in (RegionSelection& rs, TrackViewList const& lanes, bool after, samplepos_t where) const
{
	// An empty list of lanes stands for all of them, not for none.
	TrackViewList const& ls = lanes.empty () ? _editor->get_track_views () : lanes;
	for (TimeAxisView* tv : ls) {
		RouteTimeAxisView* rtv;
		boost::shared_ptr<SORREL::Playlist> pl = lane_playlist (tv, &rtv);
		if (!pl || !rtv->view ()) {
			continue;
		}
		SORREL::RegionList const found =
			after ? pl->regions_touched (where, SORREL::max_samplepos) : pl->regions_at (where);
		for (boost::shared_ptr<SORREL::Region> const& r : found) {
			// A region that is in the playlist but has no view on this lane is left out.
			if (RegionView* rv = rtv->view ()->find_view (r)) {
				rs.add (rv);
			}
		}
	}
}

void
RegionViewIndex::get_regions_at (RegionSelection& rs, samplepos_t where, TrackViewList const& lanes) const
{
	get_regions_in (rs, lanes, false, where);
}

void
RegionViewIndex::get_regions_after (RegionSelection& rs, samplepos_t where, TrackViewList const& lanes) const
{
	get_regions_in (rs, lanes, true, where);
}

// Adds to views without clearing it, so a caller that wants just this region's views passes an
// empty vector.
void
RegionViewIndex::get_regions_corresponding_to (boost::shared_ptr<SORREL::Region> region,
					       std::vector<RegionView*>& views, bool src_comparison) const
{
	for (TimeAxisView* tv : _editor->get_track_views ()) {
		RouteTimeAxisView* rtv;
		boost::shared_ptr<SORREL::Playlist> pl = lane_playlist (tv, &rtv);
		if (!pl || !rtv->view ()) {
			continue;
		}
		// New for each lane, so that regions found in one playlist are not looked up again on the
		// next lane.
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

// The first source that applies decides: the entered region, if it may count and neither tracks
// nor regions are selected; then the selected regions; then what lies at where on the selected
// tracks. So where matters only in the last case, and one selected track is enough to keep the
// entered region out.
RegionSelection
RegionViewIndex::regions_from_selection_or_pointer (samplepos_t where, bool entered_counts) const
{
	Selection const& selection = _editor->get_selection ();
	RegionView* const entered = _editor->pointer ().entered_regionview ();
	if (entered_counts && entered && selection.tracks.empty () && selection.regions.empty ()) {
		RegionSelection rs;
		rs.add (entered);
		return rs;
	}
	RegionSelection rs = selection.regions;
	if (rs.empty () && !selection.tracks.empty ()) {
		// The test above makes sure that lanes is not empty, which get_regions_at () would take to
		// mean every lane.
		TrackViewList const lanes (selection.tracks);
		get_regions_at (rs, where, lanes);
	}
	return rs;
}

RegionSelection
RegionViewIndex::get_regions_from_selection_and_mouse (samplepos_t where) const
{
	return regions_from_selection_or_pointer (where, true);
}

RegionSelection
RegionViewIndex::get_regions_from_selection_and_edit_point (EditIgnoreOption ignore, bool from_context_menu,
							    bool from_outside_canvas)
{
	samplepos_t const where = _editor->get_preferred_edit_position (ignore, from_context_menu, from_outside_canvas);
	// The entered region counts only while the edit point is the mouse. With another edit point
	// and nothing selected the result is empty.
	return regions_from_selection_or_pointer (where, _editor->edit_point () == EditAtMouse);
}

// Marks as stale what is derived from the set of views; the list itself is changed in forget ().
// An added view makes the same things stale, so region_view_added () ends with this call too.
void
RegionViewIndex::region_view_removed ()
{
	if (EditorSummary* summary = _editor->summary ()) {
		summary->set_overlays_dirty ();
	}
	_editor->mark_region_boundary_cache_dirty ();
}

// Uses the pointer only as a key and never looks into the view. A view that was not added gives an
// empty range, and nothing happens.
void
RegionViewIndex::forget (RegionView* rv)
{
	auto const places = _region_view_places.equal_range (rv);
	for (auto i = places.first; i != places.second; ++i) {
		// The stored places must still be valid after other views have come and gone, so
		// _region_views has to be a container whose iterators outlast inserts and erases
		// elsewhere.
		_region_views.erase (i->second);
	}
	_region_view_places.erase (places.first, places.second);
}

void
RegionViewIndex::region_view_added (RegionView* rv)
{
	// Notes the place in the list under the view's pointer, so that forget () can erase it without
	// a search.
	_region_view_places.emplace (rv, _region_views.insert (_region_views.end (), rv));
	MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (rv);
	Selection& selection = _editor->get_selection ();
	if (mrv && !selection.pending_midi_notes.empty ()) {
		Kiln::ID const& id = rv->region ()->id ();
		// Notes to be selected may be waiting under the region's id until a view of it exists. The
		// first MIDI view to arrive takes them and the entry goes, so a later view of the same
		// region does not get them again. The erase ends the use of i, hence the break.
		for (auto i = selection.pending_midi_notes.begin (); i != selection.pending_midi_notes.end (); ++i) {
			if (i->first == id) {
				mrv->select_notes (std::list<int32_t> (i->second.begin (), i->second.end ()));
				selection.pending_midi_notes.erase (i);
				break;
			}
		}
	}
	region_view_removed ();
}

// Searches the list of all views instead of asking find_view (), which returns a single view, so
// that several views of the region on one lane are all added.
void
RegionViewIndex::get_regionviews_by_id (Kiln::ID const& id, RegionSelection& regions) const
{
	/* the views that each track lane shows of the region in its current playlist */
	for (TimeAxisView* tv : _editor->get_track_views ()) {
		// Each step passes a null on, so the one test of r covers a lane without a route, a track,
		// a playlist or that region.
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		boost::shared_ptr<SORREL::Track> t = rtv ? rtv->track () : boost::shared_ptr<SORREL::Track> ();
		boost::shared_ptr<SORREL::Playlist> pl = t ? t->playlist () : boost::shared_ptr<SORREL::Playlist> ();
		boost::shared_ptr<SORREL::Region> r = pl ? pl->region_by_id (id) : boost::shared_ptr<SORREL::Region> ();
		if (!r) {
			continue;
		}
		for (RegionView* rv : _region_views) {
			if (&rv->get_time_axis_view () == tv && rv->region () == r) {
				regions.add (rv);
			}
		}
	}
}

// The MIDI lanes are all handed the same list, which is not cleared here first.
void
RegionViewIndex::get_per_region_note_selection (
	std::list<std::pair<Kiln::ID, std::set<boost::shared_ptr<Tessera::Note<Horolog::Beats>>>>>& out) const
{
	for (TimeAxisView* tv : _editor->get_track_views ()) {
		if (MidiTimeAxisView* mtv = dynamic_cast<MidiTimeAxisView*> (tv)) {
			mtv->get_per_region_note_selection (out);
		}
	}
}

// Counts the regions that have a view, lane by lane: two equivalent regions on one lane, one of
// them without a view, make 1. This is the number of views that get_regions_corresponding_to ()
// adds when src_comparison is false.
uint32_t
RegionViewIndex::get_regionview_count_from_region_list (boost::shared_ptr<SORREL::Region> region) const
{
	uint32_t n = 0;
	for (TimeAxisView* tv : _editor->get_track_views ()) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		boost::shared_ptr<SORREL::Track> t = rtv ? rtv->track () : boost::shared_ptr<SORREL::Track> ();
		if (!t || !t->playlist () || !rtv->view ()) {
			continue;
		}
		std::vector<boost::shared_ptr<SORREL::Region>> results;
		t->playlist ()->get_region_list_equivalent_regions (region, results);
		for (boost::shared_ptr<SORREL::Region> const& r : results) {
			if (rtv->view ()->find_view (r)) {
				++n;
			}
		}
	}
	return n;
}
