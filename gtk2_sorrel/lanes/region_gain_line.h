/* AudioRegionGainLine: the gain envelope of one audio region, drawn and
 * edited as an automation line inside the region's view, whose times run
 * from the region's start. It follows the region's trims, keeps its first
 * and last points at their times, and switches the envelope on with the
 * first edit, recorded with the edit's undo. GUI thread only. */
#pragma once

#include "kiln/scoped_connections.h"
#include "sorrel/types.h"

#include "lanes/automation_line.h"

class AudioRegionView;

namespace Kiln {
class PropertyChange;
}

class AudioRegionGainLine : public AutomationLine
{
public:
	AudioRegionGainLine (std::string const& name, AudioRegionView&, SorrelCanvas::Container& parent,
			     boost::shared_ptr<SORREL::AutomationList>);

	void remove_point (ControlPoint&) override;
	void start_drag_single (ControlPoint*, double x, float fraction) override;
	void end_drag (bool with_push, uint32_t final_index) override;
	/* every rebuild recolours the line: keep the envelope's state visible */
	void set_colors () override;

	/* where the envelope's times start on the timeline: the region's
	 * position */
	SORREL::samplepos_t origin () const override { return _origin; }
	AudioRegionView& get_region_view () const { return region_view; }

private:
	void region_changed (Kiln::PropertyChange const&);

	Kiln::ScopedConnection region_changed_connection;
	AudioRegionView& region_view;
	SORREL::samplepos_t _origin;
};
