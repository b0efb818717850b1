/*
 * Lets a change to one route's control reach the other routes of its group. set_value either sets
 * the matching control of each member or falls through to actually_set_value, the step that a
 * subclass can override to add its own work.
 */
#include "sorrel/route_automation_control.h"

#include "sorrel/route.h"
#include "sorrel/route_group.h"

namespace SORREL {

RouteAutomationControl::RouteAutomationControl (std::string const& name, ParameterDescriptor const& desc,
						boost::weak_ptr<Route> r)
	: AutomationControl (name, desc)
	, _route (r)
{
}

bool
RouteAutomationControl::group_shares (RouteGroup const& g) const
{
	switch (parameter_type ()) {
	case GainAutomation:
		return g.is_gain ();
	case MuteAutomation:
		return g.is_mute ();
	case SoloAutomation:
	case SoloIsolateAutomation:
	case SoloSafeAutomation:
		return g.is_solo ();
	case RecEnableAutomation:
	case RecSafeAutomation:
		return g.is_recenable ();
	case MonitoringAutomation:
		return g.is_monitoring ();
	default:
		return false;
	}
}

void
RouteAutomationControl::set_value (double v, GroupControlDisposition gcd)
{
	if (!_writable) {
		return;
	}
	boost::shared_ptr<Route> r = route ();
	RouteGroup* g = r ? r->route_group () : nullptr;
	// UseGroup spreads a parameter the group shares, InverseGroup one it does not: in a group
	// sharing gain but not mute, a mute spreads under InverseGroup alone.
	if (g && g->is_active () && (gcd == UseGroup || gcd == InverseGroup) &&
	    (gcd == UseGroup) == group_shares (*g)) {
		bool self = false;
		for (auto const& m : g->route_list ()) {
			if (boost::shared_ptr<AutomationControl> c = m->control_of_type (parameter_type ())) {
				self |= c.get () == this;
				// ForGroup fails the test above, so a member sets itself and does not start
				// another round through the group.
				c->set_value (v, ForGroup);
			}
		}
		// If this control was not among those set, it still has to take the value itself.
		if (self) {
			return;
		}
	}
	actually_set_value (v, gcd);
}

void
RouteAutomationControl::actually_set_value (double v, GroupControlDisposition gcd)
{
	AutomationControl::set_value (v, gcd);
}

ParameterDescriptor
route_switch_descriptor (AutomationType t)
{
	ParameterDescriptor d (t);
	d.lower = 0.f;
	d.upper = 1.f;
	d.normal = 0.f;
	d.toggled = true;
	return d;
}

} // namespace SORREL
