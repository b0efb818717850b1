/* MonitorControl: a track's monitoring choice (MonitorChoice as an
 * integer: automatic, input, disk, or both); what the track then hears is
 * Track::monitoring_state.
 *
 * Non-audio threads set it; the value is one atomic load for the process
 * thread. */
#pragma once

#include "sorrel/config_types.h"
#include "sorrel/route_automation_control.h"

namespace SORREL {

class MonitorControl : public RouteAutomationControl
{
public:
	explicit MonitorControl (boost::weak_ptr<Route>);

	MonitorChoice monitoring_choice () const { return MonitorChoice ((int) get_value ()); }
};

} // namespace SORREL
