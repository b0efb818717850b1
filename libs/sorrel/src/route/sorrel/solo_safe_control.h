/* SoloSafeControl: a route's solo safe (solo lock) switch: while it is on,
 * the route's solo stays as it is, also when all solos are cancelled.
 *
 * Non-audio threads. */
#pragma once

#include "sorrel/route_automation_control.h"

namespace SORREL {

class SoloSafeControl : public RouteAutomationControl
{
public:
	explicit SoloSafeControl (boost::weak_ptr<Route>);

	bool solo_safe () const { return get_value () > 0.5; }
};

} // namespace SORREL
