/* The selection's click rules: what a click on a region view, a control
 * point, a line or a lane does to the selection, the regions a route group
 * selects as one, and the selection of everything within a rectangle. */
#include "editor/selection_rules.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "sorrel/playlist.h"
#include "sorrel/region.h"
#include "sorrel/route.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/track.h"

#include "config/flag_holder.h"
#include "config/i18n.h"
#include "editor/editor.h"
#include "editor/pointer_dispatch.h"
#include "editor/region_view_index.h"
#include "lanes/automation_line.h"
#include "lanes/region_selection.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/streamview.h"

using namespace Editing;
using SORREL::samplepos_t;

SelectionRules::SelectionRules (Editor* e)
	: EditorComponent (e)
{
}

// Adds the clicked lane and the visible lanes between it and the nearest selected one in the
// chosen direction. With lanes A to E from the top, A selected and D clicked, the walk goes up and
// adds D, C and B; with E selected and B clicked it goes down and adds B, C and D.
bool
SelectionRules::extend_selection_to_track (TimeAxisView& view)
{
	Selection& sel = _editor->get_selection ();
	if (sel.selected (&view)) {
		return false;
	}
	if (sel.tracks.empty ()) {
		sel.set (&view);
		return true;
	}
	// A copy is sorted by screen position, since the walk below needs neighbours as the user sees
	// them; the editor's own list keeps its order.
	std::vector<TimeAxisView*> sorted (_editor->get_track_views ().begin (), _editor->get_track_views ().end ());
	std::stable_sort (sorted.begin (), sorted.end (), [] (TimeAxisView const* a, TimeAxisView const* b) {
		return a->y_position () < b->y_position ();
	});
	/* the first selected lane from the top tells the way: down when the
	 * lane came before it */
	bool passed_clicked = false;
	bool forwards = true;
	for (TimeAxisView* tv : sorted) {
		if (tv == &view) {
			passed_clicked = true;
		}
		if (sel.selected (tv)) {
			forwards = passed_clicked;
			break;
		}
	}
	// A view that is not among the track views is not found, and then it is added alone.
	std::vector<TimeAxisView*>::iterator at = std::find (sorted.begin (), sorted.end (), &view);
	TrackViewList to_add;
	to_add.push_back (&view);
	if (at != sorted.end ()) {
		if (forwards) {
			for (std::vector<TimeAxisView*>::iterator i = at + 1; i != sorted.end (); ++i) {
				if ((*i)->hidden ()) {
					continue;
				}
				if (sel.selected (*i)) {
					break;
				}
				to_add.push_back (*i);
			}
		} else {
			for (std::vector<TimeAxisView*>::iterator i = at; i != sorted.begin ();) {
				// Stepping back before the test skips the clicked lane, already in the list, and
				// lets the loop take the topmost lane without running past it.
				--i;
				if ((*i)->hidden ()) {
					continue;
				}
				if (sel.selected (*i)) {
					break;
				}
				to_add.push_back (*i);
			}
		}
	}
	sel.add (to_add);
	return true;
}

void
SelectionRules::mapover_tracks_with_unique_playlists (sigc::slot<void, RouteTimeAxisView&, uint32_t> sl,
						      TimeAxisView* basis, GroupShares shares) const
{
	map_over_group (sl, basis, shares, true);
}

void
SelectionRules::mapover_tracks (sigc::slot<void, RouteTimeAxisView&, uint32_t> sl, TimeAxisView* basis,
				GroupShares shares) const
{
	map_over_group (sl, basis, shares, false);
}

// Gathers the lanes first and calls the slot afterwards, so each call can be told the final number
// of lanes and the editor's list is not being walked meanwhile. The set holds pointers, so the
// calls come in no screen order. Without an active group that shares the property, the slot runs
// once, for the basis, with a count of 1; a basis that is no route lane gets no call.
void
SelectionRules::map_over_group (sigc::slot<void, RouteTimeAxisView&, uint32_t> sl, TimeAxisView* basis,
				GroupShares shares, bool unique_playlists) const
{
	RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (basis);
	if (!rtv) {
		return;
	}
	std::set<RouteTimeAxisView*> lanes;
	lanes.insert (rtv);
	SORREL::RouteGroup* group = rtv->route () ? rtv->route ()->route_group () : 0;
	if (group && group->is_active () && (group->*shares) ()) {
		std::set<boost::shared_ptr<SORREL::Playlist>> seen;
		for (TimeAxisView* tv : _editor->get_track_views ()) {
			RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (tv);
			if (!r || !r->route () || r->route ()->route_group () != group) {
				continue;
			}
			// A lane without a track has no playlist to compare and is taken either way.
			boost::shared_ptr<SORREL::Track> t = r->track ();
			/* with unique_playlists, lanes that share a playlist count once */
			if (!unique_playlists || !t || seen.insert (t->playlist ()).second) {
				lanes.insert (r);
			}
		}
	}
	for (RouteTimeAxisView* r : lanes) {
		sl (*r, (uint32_t) lanes.size ());
	}
}

// Slot body for the two overloads that take a sharing flag. It skips the basis's own lane, because
// those callers add the basis themselves, and only appends to the vector. Regions that have no
// view in the lane are left out.
void
SelectionRules::mapped_get_equivalent_regions (RouteTimeAxisView& tv, uint32_t, RegionView* basis,
					       std::vector<RegionView*>* all_equivs) const
{
	boost::shared_ptr<SORREL::Track> t = tv.track ();
	if (!t || &tv == &basis->get_time_axis_view () || !t->playlist () || !tv.view ()) {
		return;
	}
	std::vector<boost::shared_ptr<SORREL::Region>> results;
	t->playlist ()->get_equivalent_regions (basis->region (), results);
	for (boost::shared_ptr<SORREL::Region> const& r : results) {
		if (RegionView* rv = tv.view ()->find_view (r)) {
			all_equivs->push_back (rv);
		}
	}
}

void
SelectionRules::get_equivalent_regions (RegionView* basis, std::vector<RegionView*>& equivalent_regions,
					GroupShares shares) const
{
	// The vector is bound by pointer because sigc::bind stores copies of its arguments; bound by
	// value, the results would land in a copy.
	mapover_tracks_with_unique_playlists (
		sigc::bind (sigc::mem_fun (*this, &SelectionRules::mapped_get_equivalent_regions), basis,
			    &equivalent_regions),
		&basis->get_time_axis_view (), shares);
	/* the basis itself last */
	equivalent_regions.push_back (basis);
}

// Two regions of the basis can be equivalents of each other, so the same view may be offered to
// the result more than once.
RegionSelection
SelectionRules::get_equivalent_regions (RegionSelection const& basis, GroupShares shares) const
{
	RegionSelection equivalent;
	for (RegionView* rv : basis) {
		std::vector<RegionView*> eq;
		mapover_tracks_with_unique_playlists (
			sigc::bind (sigc::mem_fun (*this, &SelectionRules::mapped_get_equivalent_regions), rv, &eq),
			&rv->get_time_axis_view (), shares);
		for (RegionView* e : eq) {
			equivalent.add (e);
		}
		equivalent.add (rv);
	}
	return equivalent;
}

// Runs for the press and again for the release of one click, and _region_click decides which of
// the two acts. False means that this half of the click left the selection alone. Only Extend gets
// past the switch.
bool
SelectionRules::set_selected_regionview_from_click (bool press, Selection::Operation op)
{
	Selection& sel = _editor->get_selection ();
	if (!_editor->pointer ().clicked_regionview () || !_editor->pointer ().clicked_routeview ()) {
		return false;
	}
	// What an earlier click left behind must go before this press is judged; the release then
	// works with what the press recorded.
	if (press) {
		_region_click.forget ();
	}
	RegionView* const clicked = _editor->pointer ().clicked_regionview ();
	// Read before anything changes, since both the click rules and the extend part need the state
	// as the click found it.
	bool const selected = sel.selected (clicked);
	std::vector<RegionView*> all_equivs;

	switch (op) {
	case Selection::Set:
		if (_region_click.plain (press, selected, sel.regions.size ()) == ObjectClick::Keep) {
			return false;
		}
		get_equivalent_regions (clicked, all_equivs, &SORREL::RouteGroup::is_select);
		sel.set (all_equivs);
		return true;

	case Selection::Toggle:
		switch (_region_click.toggle (press, selected)) {
		case ObjectClick::Remove:
			// Removing takes out the clicked view alone, while adding may bring its equivalents.
			sel.remove (clicked);
			return true;
		case ObjectClick::Add:
			/* the equivalents come along only in a selected lane */
			if (sel.selected (_editor->pointer ().clicked_routeview ())) {
				get_equivalent_regions (clicked, all_equivs, &SORREL::RouteGroup::is_select);
			} else {
				all_equivs.push_back (clicked);
			}
			sel.add (all_equivs);
			return !all_equivs.empty ();
		default:
			return false;
		}

	case Selection::Add:
		return false;

	case Selection::Extend:
		break;
	}

	/* extend: from the selected regions to the clicked one */
	boost::shared_ptr<SORREL::Region> const cr = clicked->region ();
	samplepos_t const p = cr->position ();
	samplepos_t const q = cr->last_sample ();
	samplepos_t first = SORREL::max_samplepos;
	samplepos_t last = 0;
	bool same_lane = false;
	// Collects the span of the selected regions in the clicked lane; selected regions in other
	// lanes count only when this lane has none.
	for (RegionView* rv : sel.regions) {
		if (&rv->get_time_axis_view () == &clicked->get_time_axis_view ()) {
			same_lane = true;
			first = std::min (first, rv->region ()->position ());
			last = std::max (last, rv->region ()->last_sample ());
		}
	}
	if (same_lane) {
		// A clicked region that partly overlaps the selected span keeps that span as the range:
		// 100 to 299 selected and 200 to 399 clicked leaves 100 to 299.
		bool const partial = (first < p && last >= p && last < q) || (first == p && last < q) ||
				     (first > p && first <= q && last >= q);
		if (!partial) {
			// Apart from each other, the range runs from the near edge of the selected span to the
			// far edge of the clicked region. Selected 100 to 199 and clicked 500 to 599 gives 199
			// to 599; the other way round gives 100 to 500.
			if (last < p) {
				first = last;
				last = q;
			} else {
				last = first;
				first = p;
			}
		}
	} else {
		// Across lanes the range is the union of the clicked region and all selected ones: 100 to
		// 199 on one lane and 500 to 599 on the clicked one give 100 to 599.
		first = p;
		last = q;
		for (RegionView* rv : sel.regions) {
			first = std::min (first, rv->region ()->position ());
			last = std::max (last, rv->region ()->last_sample ());
		}
	}

	std::list<RouteTimeAxisView*> search;
	for (TimeAxisView* tv : sel.tracks) {
		if (RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (tv)) {
			search.push_back (r);
		}
	}
	// Selected route lanes decide where to search. Without any, the lanes are worked out from the
	// clicked lane and the nearest lane that holds selected regions, in presentation order.
	if (search.empty () && !selected) {
		RouteTimeAxisView* own = dynamic_cast<RouteTimeAxisView*> (&clicked->get_time_axis_view ());
		if (own && own->route ()) {
			search.push_back (own);
			int32_t const key = (int32_t) own->route ()->presentation_info ().order ();
			RouteTimeAxisView* nearest = 0;
			int64_t best = 0;
			std::set<TimeAxisView*> lanes_with_regions;
			for (RegionView* rv : sel.regions) {
				RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (&rv->get_time_axis_view ());
				if (!r || r == own || !r->route () || !lanes_with_regions.insert (r).second) {
					continue;
				}
				// Computed in 64 bits so that orders far apart cannot overflow. The strict
				// comparison below keeps the first lane found on a tie.
				int64_t const d =
					std::llabs ((int64_t) r->route ()->presentation_info ().order () - key);
				if (!nearest || d < best) {
					nearest = r;
					best = d;
				}
			}
			if (nearest) {
				int32_t const other = (int32_t) nearest->route ()->presentation_info ().order ();
				// With the clicked lane at order 5 and selected regions on lanes 2 and 9, the
				// distances are 3 and 4, so lane 2 wins and lanes 3 and 4 join the search. Lane 2
				// itself stays out, as do other lanes that already hold selected regions.
				int32_t const lo = std::min (key, other), hi = std::max (key, other);
				for (TimeAxisView* tv : _editor->get_track_views ()) {
					RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (tv);
					if (!r || r == own || !r->route () || lanes_with_regions.count (r)) {
						continue;
					}
					int32_t const o = (int32_t) r->route ()->presentation_info ().order ();
					if (o >= lo && o <= hi) {
						search.push_back (r);
					}
				}
			}
		}
	}

	std::vector<RegionView*> found;
	for (RouteTimeAxisView* r : search) {
		std::list<Selectable*> items;
		r->get_selectables (first, last, -1, -1, items, false);
		for (Selectable* s : items) {
			// Lanes may hand back other kinds of selectable objects; extending takes region views
			// only.
			if (RegionView* rv = dynamic_cast<RegionView*> (s)) {
				found.push_back (rv);
			}
		}
	}
	if (!found.empty ()) {
		sel.add (found);
		return true;
	}
	// With nothing found and no region to extend from, the click selects the region by itself.
	if (sel.regions.empty () && !selected) {
		sel.set (clicked);
		return true;
	}
	return false;
}

// Acts on the press alone, so the release of the same click cannot undo a toggle.
void
SelectionRules::set_selected_track_from_click (bool press, Selection::Operation op, bool no_remove)
{
	if (!press || !_editor->pointer ().clicked_routeview ()) {
		return;
	}
	_editor->set_selected_track (*_editor->pointer ().clicked_routeview (), op, no_remove);
}

// Takes the whole route group along whenever it is active, without asking for a sharing flag as
// map_over_group does.
void
SelectionRules::set_selected_track_as_side_effect (Selection::Operation op)
{
	Selection& sel = _editor->get_selection ();
	if (!_editor->pointer ().clicked_axisview ()) {
		return;
	}
	/* the lane is where the pointer is: no scrolling to it */
	FlagHolder noscroll (_selected_track_as_side_effect);
	SORREL::RouteGroup* group =
		_editor->pointer ().clicked_routeview () && _editor->pointer ().clicked_routeview ()->route ()
			? _editor->pointer ().clicked_routeview ()->route ()->route_group ()
			: 0;
	bool const active_group = group && group->is_active ();
	TrackViewList members;
	if (active_group) {
		for (TimeAxisView* tv : _editor->get_track_views ()) {
			if (tv->route_group () == group) {
				members.push_back (tv);
			}
		}
	}
	switch (op) {
	case Selection::Toggle:
		// The clicked lane's state decides for the whole group: with A selected and B not,
		// clicking A removes both and clicking B adds both.
		if (sel.selected (_editor->pointer ().clicked_axisview ())) {
			if (active_group) {
				sel.remove (members);
			} else {
				sel.remove (_editor->pointer ().clicked_axisview ());
			}
		} else if (active_group) {
			sel.add (members);
		} else {
			sel.add (_editor->pointer ().clicked_axisview ());
		}
		break;
	case Selection::Add:
		if (active_group) {
			sel.add (members);
		} else {
			sel.add (_editor->pointer ().clicked_axisview ());
		}
		break;
	case Selection::Set:
		// The group is added rather than set, so the old selection has to be cleared first.
		sel.clear ();
		if (active_group) {
			sel.add (members);
		} else {
			sel.set (_editor->pointer ().clicked_axisview ());
		}
		break;
	case Selection::Extend:
		sel.clear ();
		break;
	}
}

void
SelectionRules::set_selected_regionview_from_region_list (boost::shared_ptr<SORREL::Region> region,
							  Selection::Operation op)
{
	Selection& sel = _editor->get_selection ();
	if (!region) {
		return;
	}
	/* a whole file stands for every region cut from it; any other row
	 * for its copies only */
	bool whole_file = false;
	if (_editor->session ()) {
		SORREL::RegionList const wf = _editor->session ()->media ().whole_file_regions ();
		whole_file = std::find (wf.begin (), wf.end (), region) != wf.end ();
	}
	std::vector<RegionView*> views;
	_editor->region_views ().get_regions_corresponding_to (region, views, whole_file);
	// Leaving before the operation begins keeps a row without views from opening a selection step.
	if (views.empty ()) {
		return;
	}
	_editor->begin_reversible_selection_op (_ ("set selected regions"));
	sel.apply (op, views);
	_editor->commit_reversible_selection_op ();
}

// The region is held weakly, so it may be gone when the view is mapped; then nothing is selected.
// A selection of two or more regions is kept, so a view that appears does not replace it.
bool
SelectionRules::set_selected_regionview_from_map_event (GdkEventAny*, StreamView* sv,
							boost::weak_ptr<SORREL::Region> weak)
{
	Selection& sel = _editor->get_selection ();
	boost::shared_ptr<SORREL::Region> r = weak.lock ();
	RegionView* rv = r && sv ? sv->find_view (r) : 0;
	if (rv && sel.regions.size () <= 1) {
		_editor->begin_reversible_selection_op (_ ("set selected regions"));
		sel.set (rv);
		_editor->commit_reversible_selection_op ();
	}
	return true;
}

// Gathers from all lanes first and applies op once, so the whole rectangle is a single reversible
// step. A hidden lane drops out together with its child lanes.
void
SelectionRules::select_all_within (samplepos_t start, samplepos_t end, double top, double bottom,
				   TrackViewList const& lanes, Selection::Operation op, bool preserve_if_selected)
{
	Selection& sel = _editor->get_selection ();
	std::list<Selectable*> found;
	for (TimeAxisView* tv : lanes) {
		if (tv->hidden ()) {
			continue;
		}
		if (tv->touched (top, bottom)) {
			tv->get_selectables (start, end, top, bottom, found, false);
		}
		// Children are tested by their own position, as the rectangle may touch a child lane
		// without touching its parent.
		for (boost::shared_ptr<TimeAxisView> const& c : tv->get_child_list ()) {
			if (!c->hidden () && c->touched (top, bottom)) {
				c->get_selectables (start, end, top, bottom, found, false);
			}
		}
	}
	/* a track lane answers for its child lanes too: each object once, or
	 * a toggle would take it back */
	std::set<Selectable*> seen;
	found.remove_if ([&seen] (Selectable* o) { return !seen.insert (o).second; });
	if (found.empty ()) {
		/* an empty rectangle means "none of these": no step of its own */
		sel.clear_objects ();
		sel.clear_time ();
		return;
	}
	// With Set, a rectangle over part of a larger selection would otherwise shrink it to that
	// part. Toggle is exempt, or it could never deselect objects that are all selected.
	if (preserve_if_selected && op != Selection::Toggle) {
		bool all_selected = true;
		for (Selectable* s : found) {
			if (!s->selected ()) {
				all_selected = false;
				break;
			}
		}
		if (all_selected) {
			return;
		}
	}
	_editor->begin_reversible_selection_op (_ ("select all within"));
	sel.apply (op, found);
	_editor->commit_reversible_selection_op ();
}

// Follows the same press and release scheme as region clicks, with its own click state, but takes
// no route group along. Add acts on the press only, so one click adds once.
bool
SelectionRules::set_selected_control_point_from_click (bool press, Selection::Operation op)
{
	Selection& sel = _editor->get_selection ();
	ControlPoint* cp = _editor->pointer ().clicked_control_point ();
	if (!cp) {
		return false;
	}
	if (press) {
		_point_click.forget ();
	}
	switch (op) {
	case Selection::Add:
		if (!press) {
			return false;
		}
		sel.add (cp);
		return true;
	case Selection::Toggle:
		// Only Keep matters here, as the selection's own toggle goes either way.
		if (_point_click.toggle (press, sel.selected (cp)) == ObjectClick::Keep) {
			return false;
		}
		/* in or out, and the point's own mark with it */
		sel.toggle (cp);
		return true;
	case Selection::Set:
		if (_point_click.plain (press, sel.selected (cp), sel.points.size ()) == ObjectClick::Keep) {
			return false;
		}
		sel.set (cp);
		return true;
	case Selection::Extend:
		break;
	}
	return false;
}

bool
SelectionRules::select_points_around_line (AutomationLine* line, double sample, Selection::Operation op)
{
	Selection& sel = _editor->get_selection ();
	uint32_t before, after;
	// The null test must come first, and the two indices may be read only after the call has
	// returned true.
	if (!line || !line->control_points_adjacent (sample, before, after)) {
		return false;
	}
	std::vector<ControlPoint*> const both { line->nth (before), line->nth (after) };
	if (op == Selection::Extend) {
		return false;
	}
	// Both points go in one call; with Set, a second call would replace the first point.
	sel.apply (op, both);
	return true;
}

void
SelectionRules::deselect_all ()
{
	Selection& sel = _editor->get_selection ();
	_editor->begin_reversible_selection_op (_ ("Deselect All"));
	sel.clear ();
	_editor->commit_reversible_selection_op ();
}

void
SelectionRules::get_equivalent_regions (RegionView* basis, std::vector<RegionView*>& out, Kiln::PropertyID prop) const
{
	/* the route group's sharing the property names */
	static std::map<std::string, GroupShares> const shares = {
		{ "group_select", &SORREL::RouteGroup::is_select },
		{ "group_gain", &SORREL::RouteGroup::is_gain },
		{ "group_mute", &SORREL::RouteGroup::is_mute },
		{ "group_solo", &SORREL::RouteGroup::is_solo },
		{ "group_recenable", &SORREL::RouteGroup::is_recenable },
		{ "group_route_active", &SORREL::RouteGroup::is_route_active },
		{ "group_color", &SORREL::RouteGroup::is_color },
		{ "group_monitoring", &SORREL::RouteGroup::is_monitoring },
	};
	// GLib returns null for a quark it does not know, and a std::string must not be built from
	// null. A name missing from the table falls back to the select flag.
	char const* n = g_quark_to_string (prop);
	auto i = shares.find (n ? n : "");
	get_equivalent_regions (basis, out, i == shares.end () ? &SORREL::RouteGroup::is_select : i->second);
}
