/* The session's route groups and VCA masters. */
#include "sorrel/session_route_groups.h"
#include "sorrel/session.h"
#include "sorrel/session_graph.h"
#include "sorrel/session_routes.h"

#include <algorithm>

#include <kiln/error.h>
#include <kiln/xml++.h>

#include "sorrel/audioengine.h"
#include "sorrel/route_group.h"
#include "sorrel/vca_manager.h"

namespace SORREL {

SessionRouteGroups::SessionRouteGroups (Session& s)
	: _session (s)
{
}

SessionRouteGroups::~SessionRouteGroups () = default;

SessionRouteGroups&
Session::groups ()
{
	return *_groups;
}

SessionRouteGroups const&
Session::groups () const
{
	return *_groups;
}

// The list takes ownership of g through a unique_ptr. A null pointer or a group already held is
// ignored, so two owners never delete the same object. SessionRoutes::join_group_and_pins relies
// on this, as it passes the same group once for each route of a batch.
void
SessionRouteGroups::add_route_group (RouteGroup* g)
{
	if (!g || std::any_of (_route_groups.begin (), _route_groups.end (),
			       [g] (std::unique_ptr<RouteGroup> const& x) { return x.get () == g; })) {
		return;
	}
	_route_groups.emplace_back (g);
	_session.set_dirty ();
	RouteGroupAdded (g); /* EMIT SIGNAL */
}

// Erasing the list entry deletes the group, so g must not be used afterwards and the signal
// carries no pointer to it.
void
SessionRouteGroups::remove_route_group (RouteGroup* g)
{
	auto i = std::find_if (_route_groups.begin (), _route_groups.end (),
			       [g] (std::unique_ptr<RouteGroup> const& x) { return x.get () == g; });
	if (i == _route_groups.end ()) {
		return;
	}
	_route_groups.erase (i);
	_session.set_dirty ();
	RouteGroupRemoved (); /* EMIT SIGNAL */
}

// Groups named in order move to the front in that order, and the rest follow as they were: A B C D
// with the order C, A becomes C A B D. An unknown or repeated pointer is skipped, because its
// entry is not in _route_groups at that point.
void
SessionRouteGroups::reorder_route_groups (std::list<RouteGroup*> const& order)
{
	std::list<std::unique_ptr<RouteGroup>> sorted;
	for (RouteGroup* g : order) {
		auto i = std::find_if (_route_groups.begin (), _route_groups.end (),
				       [g] (std::unique_ptr<RouteGroup> const& x) { return x.get () == g; });
		if (i != _route_groups.end ()) {
			sorted.splice (sorted.end (), _route_groups, i);
		}
	}
	_route_groups.splice (_route_groups.begin (), sorted);
	_session.set_dirty ();
	RouteGroupsReordered (); /* EMIT SIGNAL */
}

RouteGroup*
SessionRouteGroups::route_group_by_name (std::string const& n) const
{
	for (auto const& g : _route_groups) {
		if (g->name () == n) {
			return g.get ();
		}
	}
	return nullptr;
}

std::list<RouteGroup*>
SessionRouteGroups::list () const
{
	std::list<RouteGroup*> l;
	for (auto const& g : _route_groups) {
		l.push_back (g.get ());
	}
	return l;
}

// The manager is made on the first call. Code that must not create one tests _vca_manager
// directly, as SessionRoutes::get_stripables does.
VCAManager&
Session::vca_manager ()
{
	if (!_vca_manager) {
		_vca_manager.reset (new VCAManager (*this));
	}
	return *_vca_manager;
}

} // namespace SORREL
