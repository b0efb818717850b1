/*
 * Keeps a count of upstream isolations beside the control's own value, signalling only when it
 * differs.
 */
#include "sorrel/solo_isolate_control.h"

namespace SORREL {

SoloIsolateControl::SoloIsolateControl (boost::weak_ptr<Route> r)
	: RouteAutomationControl ("solo-iso", route_switch_descriptor (SoloIsolateAutomation), r)
{
	set_played_through_notifier (true);
}

bool
SoloIsolateControl::set_solo_isolated_by_upstream (uint32_t n)
{
	if (n == _solo_isolated_by_upstream) {
		return false;
	}
	// Stored first, so handlers read the new count.
	_solo_isolated_by_upstream = n;
	Changed (false, NoGroup); /* EMIT SIGNAL */
	return true;
}

} // namespace SORREL
