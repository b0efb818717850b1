/* RegionView: the view of one engine region on a lane. Each concrete view
 * announces its destruction through RegionViewGoingAway, on which the
 * editor and every region selection drop it. GUI thread only. */
#pragma once

#include <boost/shared_ptr.hpp>

#include "kiln/signals.h"

#include "lanes/time_axis_view_item.h"

namespace SORREL {
class Region;
}

class RegionView : public TimeAxisViewItem
{
public:
	RegionView (TimeAxisView& tv, boost::shared_ptr<SORREL::Region> r)
		: TimeAxisViewItem (tv)
		, _region (r)
	{
	}
	~RegionView () override {}

	static Kiln::Signal1<void, RegionView*> RegionViewGoingAway;

	boost::shared_ptr<SORREL::Region> region () const { return _region; }

protected:
	boost::shared_ptr<SORREL::Region> _region;
};
