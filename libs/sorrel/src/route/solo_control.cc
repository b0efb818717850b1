/*
 * Guards changes to a route's solo and keeps the solo counts that others impose on it. A new value
 * must pass can_solo and the solo-safe check before the base class takes it. The counts skip both
 * checks and are announced through Changed.
 */
#include "sorrel/solo_control.h"

#include "sorrel/route.h"
#include "sorrel/solo_safe_control.h"
#include "sorrel/vca.h"

namespace SORREL {

SoloControl::SoloControl (boost::weak_ptr<Route> r)
	: RouteAutomationControl ("solo", route_switch_descriptor (SoloAutomation), r)
{
	/* a solo acts through the session's solo bookkeeping */
	set_played_through_notifier (true);
}

SoloControl::SoloControl (OfMaster)
	: RouteAutomationControl ("solo", route_switch_descriptor (SoloAutomation), boost::weak_ptr<Route> ())
	, _of_master (true)
{
	set_played_through_notifier (true);
}

bool
SoloControl::can_solo () const
{
	if (_of_master) {
		return true;
	}
	boost::shared_ptr<Route> r = route ();
	return r && !r->is_master () && !r->is_monitor ();
}

double
SoloControl::get_masters_value () const
{
	boost::shared_ptr<Route> r = route ();
	if (!r) {
		return 0.0;
	}
	// The first master that is self-soloed settles the result at 1.0; masters are not summed.
	for (auto const& v : r->all_masters ()) {
		if (v->solo_control () && v->solo_control ()->self_soloed ()) {
			return 1.0;
		}
	}
	return 0.0;
}

void
SoloControl::actually_set_value (double v, GroupControlDisposition gcd)
{
	boost::shared_ptr<Route> r = route ();
	// Solo safe blocks changes except while set_state runs, when _restoring lifts it; can_solo
	// still applies then.
	if (!can_solo () || (r && !_restoring && r->solo_safe_control () && r->solo_safe_control ()->solo_safe ())) {
		return;
	}
	RouteAutomationControl::actually_set_value (v, gcd);
}

int
SoloControl::set_state (XMLNode const& node, int version)
{
	_restoring = true;
	const int ret = RouteAutomationControl::set_state (node, version);
	_restoring = false;
	return ret;
}

bool
SoloControl::set_soloed_by_others (uint32_t upstream, uint32_t downstream)
{
	// Going from 1, 0 to 1, 1 stores both counts before signalling, so handlers read the new pair;
	// repeating 1, 1 signals nothing.
	if (upstream == _soloed_by_others_upstream && downstream == _soloed_by_others_downstream) {
		return false;
	}
	_soloed_by_others_upstream = upstream;
	_soloed_by_others_downstream = downstream;
	Changed (false, NoGroup); /* EMIT SIGNAL */
	return true;
}

} // namespace SORREL
