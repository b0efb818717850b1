/* TimeAxisViewItem: the base of every item on a lane (regions and the
 * like): the lane it lies on and its selected state. GUI thread only. */
#pragma once

#include "lanes/selectable.h"

class TimeAxisView;

class TimeAxisViewItem : public Selectable
{
public:
	explicit TimeAxisViewItem (TimeAxisView& tv)
		: trackview (tv)
	{
	}
	virtual ~TimeAxisViewItem () {}

	TimeAxisView& get_time_axis_view () const { return trackview; }

protected:
	TimeAxisView& trackview;
};
