/*
 * Presents a route's bus send levels as automatable controls, while the sends themselves stay with
 * the route. The route is held weakly and asked anew on each call, so once it is gone the list is
 * empty and descriptions fall back to Processor.
 */
#include "sorrel/mix_bus_sends.h"
#include "sorrel/route_context.h"

#include "sorrel/automation_control.h"
#include "sorrel/route.h"

namespace SORREL {

MixBusSends::MixBusSends (RouteContext& s, boost::weak_ptr<Route> owner)
	: Processor (s, "Mix-bus Sends")
	, _owner (owner)
{
	set_display_to_user (false);
}

std::vector<boost::shared_ptr<AutomationControl>>
MixBusSends::automation_controls () const
{
	std::vector<boost::shared_ptr<AutomationControl>> v;
	boost::shared_ptr<Route> r = _owner.lock ();
	if (!r) {
		return v;
	}
	/* a send into a bus that is not there has nothing to automate */
	for (uint32_t i = 0; i < r->n_sends (); ++i) {
		if (r->send_target (i)) {
			v.push_back (r->send_level_control (i));
		}
	}
	return v;
}

std::string
MixBusSends::describe_parameter (Tessera::Parameter const& p) const
{
	boost::shared_ptr<Route> r = _owner.lock ();
	if (!r || p.type () != BusSendLevel) {
		return Processor::describe_parameter (p);
	}
	// The id is the send's index on the route.
	boost::shared_ptr<Route> bus = r->send_target (p.id ());
	return bus ? "Send to " + bus->name () : Processor::describe_parameter (p);
}

} // namespace SORREL
