/* SelectionRules: the selection's click rules. What a press or release on
 * a region view or a control point, a press on a line or a click on a lane
 * does to the selection, with what it keeps between a press and its
 * release; the regions and lanes a route group takes along; everything
 * within a rectangle of the lanes. It reads what was clicked from the
 * editor and writes the editor's selection. The editor makes and owns it.
 * GUI thread only.
 */
#pragma once

#include <cstdint>
#include <vector>

#include <gdk/gdk.h>
#include <sigc++/functors/slot.h>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "kiln/property_basics.h"
#include "sorrel/types.h"

#include "editor/editor_component.h"
#include "lanes/object_click.h"
#include "lanes/selection.h"

namespace SORREL {
class Region;
class RouteGroup;
} // namespace SORREL

class AutomationLine;
class RegionSelection;
class RegionView;
class RouteTimeAxisView;
class StreamView;
class TimeAxisView;
class TrackViewList;

class SelectionRules : public EditorComponent
{
public:
	explicit SelectionRules (Editor*);

	/* the route group's flag for a shared property (RouteGroup::is_select) */
	typedef bool (SORREL::RouteGroup::*GroupShares) () const;

	bool set_selected_regionview_from_click (bool press, Selection::Operation op = Selection::Set);
	bool set_selected_control_point_from_click (bool press, Selection::Operation op = Selection::Set);
	void set_selected_track_from_click (bool press, Selection::Operation op = Selection::Set,
					    bool no_remove = false);
	void set_selected_track_as_side_effect (Selection::Operation op);
	/* set while a click or a drag selects the lane under the pointer */
	bool selected_track_as_side_effect () const { return _selected_track_as_side_effect; }
	/* the two points either side of a pressed line, as one set; true when
	 * the selection took them */
	bool select_points_around_line (AutomationLine*, double sample, Selection::Operation);
	/* false when the lane is selected already */
	bool extend_selection_to_track (TimeAxisView&);
	void deselect_all ();
	void set_selected_regionview_from_region_list (boost::shared_ptr<SORREL::Region>, Selection::Operation);
	bool set_selected_regionview_from_map_event (GdkEventAny*, StreamView*, boost::weak_ptr<SORREL::Region>);
	/* everything selectable on the lanes within the time range and the
	 * lane-area y range, combined with the selection by op */
	void select_all_within (SORREL::samplepos_t start, SORREL::samplepos_t end, double top, double bottom,
				TrackViewList const&, Selection::Operation, bool preserve_if_selected);

	void get_equivalent_regions (RegionView* basis, std::vector<RegionView*>&, GroupShares) const;
	/* by the route group's flag the property names; selection when none */
	void get_equivalent_regions (RegionView* basis, std::vector<RegionView*>&, Kiln::PropertyID) const;
	RegionSelection get_equivalent_regions (RegionSelection const&, GroupShares) const;
	/* f on the basis lane and on the lanes its group shares the flag's
	 * property with */
	void mapover_tracks (sigc::slot<void, RouteTimeAxisView&, uint32_t>, TimeAxisView* basis, GroupShares) const;
	void mapover_tracks_with_unique_playlists (sigc::slot<void, RouteTimeAxisView&, uint32_t>, TimeAxisView* basis,
						   GroupShares) const;

private:
	void mapped_get_equivalent_regions (RouteTimeAxisView&, uint32_t, RegionView* basis,
					    std::vector<RegionView*>*) const;
	void map_over_group (sigc::slot<void, RouteTimeAxisView&, uint32_t>, TimeAxisView* basis, GroupShares,
			     bool unique_playlists) const;

	/* between the press and the release of a click on a region view, and on a point */
	ObjectClick _region_click;
	ObjectClick _point_click;
	/* set while a click or a drag selects the lane under the pointer */
	bool _selected_track_as_side_effect = false;
};
