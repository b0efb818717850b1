/*
 * Binds the solo-safe switch to its route through the base constructor.
 */
#include "sorrel/solo_safe_control.h"

namespace SORREL {

SoloSafeControl::SoloSafeControl (boost::weak_ptr<Route> r)
	: RouteAutomationControl ("solo-safe", route_switch_descriptor (SoloSafeAutomation), r)
{
}

} // namespace SORREL
