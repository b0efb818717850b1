/* RecordEnableControl: a track's record-enable (arm) switch; arming is
 * refused while the track is record safe. Not kept in the state: a
 * loaded session starts with every track disarmed.
 * RecordSafeControl: a track's record-safe switch, saved with the track.
 *
 * Non-audio threads. */
#pragma once

#include "sorrel/route_automation_control.h"

namespace SORREL {

class RecordEnableControl : public RouteAutomationControl
{
public:
	explicit RecordEnableControl (boost::weak_ptr<Route>);

protected:
	void actually_set_value (double v, GroupControlDisposition gcd) override;
};

class RecordSafeControl : public RouteAutomationControl
{
public:
	explicit RecordSafeControl (boost::weak_ptr<Route>);

	bool rec_safe () const { return get_value () > 0.5; }
};

} // namespace SORREL
