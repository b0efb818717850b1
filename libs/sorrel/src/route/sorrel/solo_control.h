/* SoloControl: a route's solo switch. Its value is the route's own solo
 * (self-solo); the session's solo bookkeeping adds how many soloed routes
 * lie upstream of the route (feeding it) and downstream (fed by it), so
 * that the route passes their signal on. With "solo-control-is-listen-
 * control" the switch is the route's listen instead (see Session).
 *
 * The master and monitor busses cannot be soloed; a solo-safe route
 * keeps its solo as it is. Non-audio threads. */
#pragma once

#include "sorrel/route_automation_control.h"

namespace SORREL {

class SoloControl : public RouteAutomationControl
{
public:
	explicit SoloControl (boost::weak_ptr<Route>);
	/* a VCA master's, which solos the routes assigned to it */
	struct OfMaster {
	};
	explicit SoloControl (OfMaster);

	bool can_solo () const;

	bool self_soloed () const { return get_value () > 0.5; }
	uint32_t soloed_by_others_upstream () const { return _soloed_by_others_upstream; }
	uint32_t soloed_by_others_downstream () const { return _soloed_by_others_downstream; }
	bool soloed_by_others () const { return soloed_by_others_upstream () || soloed_by_others_downstream (); }
	/* 1 while a VCA master the route is assigned to is soloed, else 0 */
	double get_masters_value () const;
	bool soloed_by_masters () const { return get_masters_value () != 0.0; }
	/* by itself, by others or through its masters */
	bool soloed () const { return self_soloed () || soloed_by_others () || soloed_by_masters (); }

	/* The session's bookkeeping: true (and Changed emitted, not from
	 * the user) when the counts differ from before. */
	bool set_soloed_by_others (uint32_t upstream, uint32_t downstream);

	/* a saved solo comes back also onto a route that is solo safe now */
	int set_state (XMLNode const&, int version) override;

protected:
	/* refused while the route cannot be soloed or is solo safe */
	void actually_set_value (double v, GroupControlDisposition gcd) override;

private:
	bool _restoring = false;
	bool _of_master = false;
	std::atomic<uint32_t> _soloed_by_others_upstream { 0 };
	std::atomic<uint32_t> _soloed_by_others_downstream { 0 };
};

} // namespace SORREL
