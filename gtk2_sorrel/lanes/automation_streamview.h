/* AutomationStreamView: the region container of a controller lane, whose
 * data lies in the regions of its track: one automation region view per
 * region of the track's playlist, drawn in the lane's own canvas area,
 * following the playlist as every container does. The lane's state,
 * interpolation, selection and clear requests reach the lines of all its
 * views through it; the state and interpolation are those of the regions'
 * sources, which play by them. A region shown anew takes the state the
 * lane shows, unless the lane shows no region and no state was set on it
 * (then it keeps its own); an empty lane keeps the last state set.
 *
 * GUI thread only. */
#pragma once

#include <list>

#include <boost/shared_ptr.hpp>

#include "sorrel/automation_list.h"

#include "lanes/streamview.h"

class AutomationLine;
class AutomationRegionView;
class AutomationTimeAxisView;
class PointSelection;

class AutomationStreamView : public StreamView
{
public:
	explicit AutomationStreamView (AutomationTimeAxisView&);

	void redisplay_track () override;
	void setup_rec_box () override {}
	RegionView* add_region_view_internal (boost::shared_ptr<SORREL::Region>, bool wait_for_data,
					      bool recording = false) override;
	void color_handler () override;

	SORREL::AutoState automation_state () const;
	void set_automation_state (SORREL::AutoState);
	Tessera::ControlList::InterpolationStyle interpolation () const;
	void set_interpolation (Tessera::ControlList::InterpolationStyle);
	bool has_automation () const;
	std::list<boost::shared_ptr<AutomationLine>> get_lines () const;
	void get_selectables (SORREL::samplepos_t start, SORREL::samplepos_t end, double bottom, double top,
			      std::list<Selectable*>&);
	void set_selected_points (PointSelection&);
	void clear ();
	/* a cut buffer list pasted into the region under pos (both its ends
	 * included); false when pos lies outside every region */
	bool paste (SORREL::samplepos_t pos, uint32_t paste_count, float times,
		    boost::shared_ptr<Tessera::ControlList const>);
	/* run after a view is added or shown again; its line keeps itself current */
	void display_region (AutomationRegionView*) {}

private:
	AutomationTimeAxisView& _automation_lane;
	SORREL::AutoState _pending_state;
	/* a state was set on the lane: new regions take it even on an empty lane */
	bool _state_chosen = false;
};
