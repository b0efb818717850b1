/* SessionRouteGroups: the session's route groups, their order and the
 * signals about them and their members, owned by the session
 * (Session::groups (), the list groups ().list ()). GUI thread. */

#pragma once

#include <list>
#include <memory>
#include <string>

#include <boost/weak_ptr.hpp>

#include <kiln/signals.h>

namespace SORREL {

class Route;
class RouteGroup;
class Session;

class SessionRouteGroups
{
public:
	explicit SessionRouteGroups (Session&);
	~SessionRouteGroups ();

	SessionRouteGroups (SessionRouteGroups const&) = delete;
	SessionRouteGroups& operator= (SessionRouteGroups const&) = delete;

	/* Route groups, owned by the session once added, in the order added
	 * (saved as "RouteGroups"). Removing one deletes it; its routes stay. */
	void add_route_group (RouteGroup*);
	void remove_route_group (RouteGroup*);
	RouteGroup* route_group_by_name (std::string const&) const;
	std::list<RouteGroup*> list () const;
	Kiln::Signal1<void, RouteGroup*> RouteGroupAdded;
	Kiln::Signal0<void> RouteGroupRemoved;
	/* any group's name, flags, colour or master changed (not its members) */
	Kiln::Signal1<void, RouteGroup*> RouteGroupPropertyChanged;
	/* a route joined or left a group */
	Kiln::Signal2<void, RouteGroup*, boost::weak_ptr<Route>> RouteAddedToRouteGroup;
	Kiln::Signal2<void, RouteGroup*, boost::weak_ptr<Route>> RouteRemovedFromRouteGroup;
	/* mixer: the groups in this order; groups left out keep their
	 * places after the given ones, groups not the session's are ignored */
	void reorder_route_groups (std::list<RouteGroup*> const&);
	Kiln::Signal0<void> RouteGroupsReordered;

private:
	friend class Session;
	friend class SessionLoader;

	Session& _session;
	std::list<std::unique_ptr<RouteGroup>> _route_groups;
};

} // namespace SORREL
