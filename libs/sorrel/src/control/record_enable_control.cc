/*
 * A route's record-enable and record-safe switches, where an engaged record-safe keeps
 * record-enable from being switched on.
 */
#include "sorrel/record_enable_control.h"

#include "sorrel/route.h"

namespace SORREL {

RecordEnableControl::RecordEnableControl (boost::weak_ptr<Route> r)
	: RouteAutomationControl ("rec-enable", route_switch_descriptor (RecEnableAutomation), r)
{
}

void
RecordEnableControl::actually_set_value (double v, GroupControlDisposition gcd)
{
	boost::shared_ptr<Route> r = route ();
	boost::shared_ptr<AutomationControl> safe =
		r ? r->rec_safe_control () : boost::shared_ptr<AutomationControl> ();
	// Only switching on is refused: with safe at 1, a 1 is dropped but a 0 passes. Without a route
	// or safe control, every value passes.
	if (clamp (v) > 0.5 && safe && safe->get_value () > 0.5) {
		return;
	}
	RouteAutomationControl::actually_set_value (v, gcd);
}

RecordSafeControl::RecordSafeControl (boost::weak_ptr<Route> r)
	: RouteAutomationControl ("rec-safe", route_switch_descriptor (RecSafeAutomation), r)
{
}

} // namespace SORREL
