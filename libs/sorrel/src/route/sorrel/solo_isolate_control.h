/* SoloIsolateControl: a route's solo isolate switch. An isolated route is
 * never muted by other routes' solos, and neither is any route it feeds
 * (the session counts the isolated routes upstream of each route).
 *
 * Non-audio threads. */
#pragma once

#include "sorrel/route_automation_control.h"

namespace SORREL {

class SoloIsolateControl : public RouteAutomationControl
{
public:
	explicit SoloIsolateControl (boost::weak_ptr<Route>);

	bool self_solo_isolated () const { return get_value () > 0.5; }
	uint32_t solo_isolated_by_upstream () const { return _solo_isolated_by_upstream; }
	/* by itself or because a route feeding it is */
	bool solo_isolated () const { return self_solo_isolated () || solo_isolated_by_upstream (); }

	/* the session's bookkeeping: true (and Changed emitted) when the
	 * count differs from before */
	bool set_solo_isolated_by_upstream (uint32_t);

private:
	std::atomic<uint32_t> _solo_isolated_by_upstream { 0 };
};

} // namespace SORREL
