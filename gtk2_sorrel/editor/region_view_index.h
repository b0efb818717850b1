/* RegionViewIndex: the region views the editor knows and the lookups of
 * views by engine region: every view of the lanes, added as a lane makes
 * it and gone when it goes; the views of a region id, of the regions at
 * or after a position, of the regions equivalent to one; the regions an
 * editing command means (the selection, or else what lies under the
 * pointer or at the edit point). The editor makes and owns it. GUI thread
 * only.
 */
#pragma once

#include <cstdint>
#include <list>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include <sigc++/trackable.h>

#include <boost/shared_ptr.hpp>

#include "horolog/beats.h"
#include "sorrel/types.h"

#include "config/editing.h"
#include "editor/editor_component.h"

namespace Kiln {
class ID;
}

namespace SORREL {
class Region;
}

namespace Tessera {
template <typename Time>
class Note;
}

class RegionSelection;
class RegionView;
class TrackViewList;

class RegionViewIndex : public EditorComponent, public sigc::trackable
{
public:
	explicit RegionViewIndex (Editor*);

	void region_view_added (RegionView*);
	/* the overview and the region boundaries follow any view that comes or goes */
	void region_view_removed ();
	/* a view that goes leaves the index */
	void forget (RegionView*);

	/* appends the views that each track lane shows of the region in its
	 * current playlist */
	void get_regionviews_by_id (Kiln::ID const&, RegionSelection&) const;
	void get_per_region_note_selection (
		std::list<std::pair<Kiln::ID, std::set<boost::shared_ptr<Tessera::Note<Horolog::Beats>>>>>&) const;
	/* the views on the lanes of the regions the region list counts as that one's */
	uint32_t get_regionview_count_from_region_list (boost::shared_ptr<SORREL::Region>) const;
	RegionView* regionview_from_region (boost::shared_ptr<SORREL::Region>) const;

	/* the lanes given, or every lane when none is */
	void get_regions_at (RegionSelection&, SORREL::samplepos_t, TrackViewList const&) const;
	void get_regions_after (RegionSelection&, SORREL::samplepos_t, TrackViewList const&) const;
	/* appends the views of the regions equivalent to one on every track
	 * lane: by a shared source, or by the region list's rule */
	void get_regions_corresponding_to (boost::shared_ptr<SORREL::Region>, std::vector<RegionView*>&,
					   bool src_comparison) const;
	RegionSelection get_regions_from_selection_and_mouse (SORREL::samplepos_t) const;
	RegionSelection get_regions_from_selection_and_edit_point (Editing::EditIgnoreOption, bool from_context_menu,
								   bool from_outside_canvas);

private:
	/* region lookups: at or after a position; the selection, or else the
	 * entered view or the regions at a position on the selected lanes */
	void get_regions_in (RegionSelection&, TrackViewList const&, bool after, SORREL::samplepos_t) const;
	RegionSelection regions_from_selection_or_pointer (SORREL::samplepos_t, bool entered_counts) const;

	std::list<RegionView*> _region_views;
	/* where each view is in that list, so that one going is found at once */
	std::unordered_multimap<RegionView*, std::list<RegionView*>::iterator> _region_view_places;
};
