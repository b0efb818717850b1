/* Engine helpers on lists of routes and controls.
 *
 * Non-audio threads (they allocate). */
#pragma once

#include "sorrel/automation_control.h"
#include "sorrel/stripable.h"
#include "sorrel/types.h"

namespace SORREL {

/* The control the getter gives for each route, in order, skipping routes
 * that have none; an empty list (never null) for a null route list. */
template <class C>
boost::shared_ptr<ControlList>
route_list_to_control_list (boost::shared_ptr<RouteList> routes, boost::shared_ptr<C> (Stripable::*getter) () const)
{
	boost::shared_ptr<ControlList> cl (new ControlList);
	if (!routes) {
		return cl;
	}
	for (auto const& r : *routes) {
		boost::shared_ptr<C> c = ((*r).*getter) ();
		if (c) {
			cl->push_back (c);
		}
	}
	return cl;
}

} // namespace SORREL
