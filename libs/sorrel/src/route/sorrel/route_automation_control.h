/* RouteAutomationControl: a control of a route's own (mute, solo, solo
 * isolate and safe, record enable and safe, monitoring, polarity) that
 * reaches the route's group as its disposition says: UseGroup sets every
 * member of an active group that shares the property, InverseGroup every
 * member of a group that does not share it, and otherwise the route alone.
 * The members are set with ForGroup, which goes no further.
 *
 * Holds its route weakly: a control a view still holds after its route
 * went only sets itself. Non-audio threads, like AutomationControl. */
#pragma once

#include "sorrel/automation_control.h"

namespace SORREL {

class Route;
class RouteGroup;

class RouteAutomationControl : public AutomationControl
{
public:
	RouteAutomationControl (std::string const& name, ParameterDescriptor const&, boost::weak_ptr<Route>);

	void set_value (double v, GroupControlDisposition gcd = NoGroup) override;

	/* whether the group shares what this control sets */
	bool group_shares (RouteGroup const&) const;

protected:
	/* the change for this route alone; by default the plain setter */
	virtual void actually_set_value (double v, GroupControlDisposition gcd);
	boost::shared_ptr<Route> route () const { return _route.lock (); }

	boost::weak_ptr<Route> _route;
};

/* A route's switch whose value is a toggled AutomationControl's and
 * whose type says which group property it follows. */
ParameterDescriptor route_switch_descriptor (AutomationType);

} // namespace SORREL
