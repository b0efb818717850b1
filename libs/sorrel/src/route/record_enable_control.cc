/*
 * Holds the record-enable and record-safe switches of a route. Arming prepares the track's disk
 * writer before the value changes, and disarming releases it after the value has changed.
 */
#include "sorrel/record_enable_control.h"

#include "sorrel/disk_writer.h"
#include "sorrel/route.h"
#include "sorrel/track.h"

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
	// Rec-safe blocks arming alone; a value of 0.5 or less passes, so an armed track can still be
	// disarmed. If the route is gone, both safe and t are null and just the value changes.
	if (clamp (v) > 0.5 && safe && safe->get_value () > 0.5) {
		return;
	}
	/* an armed track's writer has its rings before the first block can
	 * record; a disarmed one lets them go */
	boost::shared_ptr<Track> t = boost::dynamic_pointer_cast<Track> (r);
	const bool arm = clamp (v) > 0.5;
	if (t && arm) {
		t->disk_writer ()->set_armed (true);
	}
	RouteAutomationControl::actually_set_value (v, gcd);
	if (t && !arm) {
		t->disk_writer ()->set_armed (false);
	}
}

RecordSafeControl::RecordSafeControl (boost::weak_ptr<Route> r)
	: RouteAutomationControl ("rec-safe", route_switch_descriptor (RecSafeAutomation), r)
{
}

} // namespace SORREL
