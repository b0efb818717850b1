/*
 * Sets a route's gain and, in an active relative gain group, scales the other members by the same
 * ratio. Every other case goes to the base class.
 */
#include "sorrel/gain_control.h"

#include <algorithm>

#include "sorrel/route.h"
#include "sorrel/route_group.h"

namespace SORREL {

GainControl::GainControl (std::string const& name, ParameterDescriptor const& desc, boost::weak_ptr<Route> r)
	: RouteAutomationControl (name, desc, r)
{
}

ControlList
GainControl::grouped_controls () const
{
	ControlList cl;
	boost::shared_ptr<Route> r = route ();
	RouteGroup* g = r ? r->route_group () : nullptr;
	if (!g || !g->is_active () || !g->is_gain ()) {
		return cl;
	}
	for (auto const& m : g->route_list ()) {
		if (m != r && m->gain_control ()) {
			cl.push_back (m->gain_control ());
		}
	}
	return cl;
}

void
GainControl::set_value (double v, GroupControlDisposition gcd)
{
	boost::shared_ptr<Route> r = route ();
	RouteGroup* g = r ? r->route_group () : nullptr;
	const double own = get_value ();
	// A ratio needs a starting gain above zero, so a control at silence cannot lead a relative
	// move and takes the base path too.
	if (!_writable || gcd != UseGroup || !g || !g->is_active () || !g->is_gain () || !g->is_relative () ||
	    own <= 0.0) {
		/* absolute (or alone): the base spreads the same value */
		RouteAutomationControl::set_value (v, gcd);
		return;
	}
	double factor = clamp (v) / own;
	ControlList members = grouped_controls ();
	members.push_back (boost::dynamic_pointer_cast<AutomationControl> (shared_from_this ()));
	/* the loudest member reaching the top holds the others where they are
	 * against each other */
	double loudest = 0.0;
	for (auto const& c : members) {
		loudest = std::max (loudest, c->get_value ());
	}
	// With an upper limit of 2, moving from 0.5 to 1 asks for a factor of 2, but a member at 1.6
	// cuts it to 1.25, so this control ends at 0.625.
	if (factor > 1.0 && loudest > 0.0) {
		factor = std::min (factor, upper () / loudest);
	}
	for (auto const& c : members) {
		// ForGroup sends each member down the base path above, so a member does not spread the
		// change again.
		c->set_value (c.get () == this ? own * factor : c->get_value () * factor, ForGroup);
	}
}

} // namespace SORREL
