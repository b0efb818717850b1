/* RouteGroup: a named set of tracks and busses of one session and the
 * properties its members share (gain, mute, solo, record enable,
 * selection, active state, colour, monitoring, mix-bus assignments).
 * Membership is kept by the routes' ids and saved with the group; a
 * route in a group says so in its own state as well.
 *
 * Non-audio threads (the GUI's). The session owns the groups it was
 * given (SessionRouteGroups::add_route_group); a group made and never added is its
 * maker's to delete. */
#pragma once

#include <cstdint>
#include <string>

#include <kiln/id.h>
#include <kiln/property_basics.h>
#include <kiln/signals.h>
#include <kiln/stateful.h>

#include "sorrel/route_context.h"
#include "sorrel/types.h"

namespace SORREL {

class Session;
class VCA;

namespace Properties {
/* a group's change of name carries the engine's name property */
extern Kiln::PropertyDescriptor<std::string> name;
} // namespace Properties

class RouteGroup : public Kiln::Stateful
{
public:
	RouteGroup (RouteContext&, std::string const& name);
	~RouteGroup () override;

	Session& session () const { return _session.session (); }
	RouteContext& session_context () const { return _session; }
	std::string const& name () const { return _name; }
	void set_name (std::string const&);

	bool is_active () const { return _active; }
	bool is_gain () const { return _gain; }
	bool is_relative () const { return _relative; }
	bool is_mute () const { return _mute; }
	bool is_solo () const { return _solo; }
	bool is_recenable () const { return _recenable; }
	bool is_select () const { return _select; }
	bool is_route_active () const { return _route_active; }
	bool is_color () const { return _color_shared; }
	bool is_monitoring () const { return _monitoring; }
	bool is_marten_assign () const { return _marten_assign; }
	void set_active (bool y) { set (_active, y, "active"); }
	void set_gain (bool y) { set (_gain, y, "gain"); }
	void set_relative (bool y) { set (_relative, y, "relative"); }
	void set_mute (bool y) { set (_mute, y, "mute"); }
	void set_solo (bool y) { set (_solo, y, "solo"); }
	void set_recenable (bool y) { set (_recenable, y, "recenable"); }
	void set_select (bool y) { set (_select, y, "select"); }
	void set_route_active (bool y) { set (_route_active, y, "route-active"); }
	void set_color_shared (bool y) { set (_color_shared, y, "color-shared"); }
	void set_monitoring (bool y) { set (_monitoring, y, "monitoring"); }
	void set_marten_assign (bool y) { set (_marten_assign, y, "marten-assign"); }
	/* hidden: the views leave its members out; saved with the group */
	bool is_hidden () const { return _hidden; }
	void set_hidden (bool y, void* src);

	/* 0: none chosen */
	uint32_t rgba () const { return _rgba; }
	void set_rgba (uint32_t);

	/* Members, in the order they joined. A route is in one group at most:
	 * adding it here takes it out of the one it was in. */
	RouteList route_list () const;
	bool has_route (boost::shared_ptr<Route> const&) const;
	size_t size () const { return _routes.size (); }
	bool empty () const { return _routes.empty (); }
	int add (boost::shared_ptr<Route>);
	int remove (boost::shared_ptr<Route>);

	/* A VCA master of the whole group: every member, and every route that
	 * joins later, is assigned to it; a route leaving the group leaves the
	 * master too. Kept by the master's number with the group's state. */
	bool has_control_master () const { return (bool) _group_master.lock (); }
	boost::shared_ptr<VCA> group_master () const { return _group_master.lock (); }
	/* 0 without a master */
	int32_t group_master_number () const;
	void assign_master (boost::shared_ptr<VCA>);
	/* only when it is the group's master */
	void unassign_master (boost::shared_ptr<VCA>);

	/* A bus the members feed, named after the group: their outputs go
	 * into its inputs instead of the master or, for an aux bus, an
	 * aux send of each member feeds it from before or after the member's
	 * fader. One at most; kept by its id with the group's state. Removing
	 * it removes the bus; members it took from the master go back to it. */
	bool has_subgroup () const { return (bool) subgroup_bus (); }
	boost::shared_ptr<Route> subgroup_bus () const;
	void make_subgroup (bool aux, Placement);
	void destroy_subgroup ();

	/* name, a flag, the colour or the members changed */
	Kiln::Signal0<void> Changed;
	/* the same, saying what: Properties::name for the name, else a
	 * property named after the flag as the state names it ("hidden",
	 * "active", "gain", ...), "rgba" for the colour, "routes" for the members) */
	Kiln::Signal1<void, Kiln::PropertyChange> PropertyChanged;

	XMLNode& get_state () override;
	int set_state (XMLNode const&, int version) override;

private:
	void set (bool& what, bool y, const char* property);
	void changed (Kiln::PropertyChange const&);

	RouteContext& _session;
	std::string _name;
	bool _active = true;
	bool _gain = true;
	bool _relative = true;
	bool _mute = true;
	bool _solo = true;
	bool _recenable = true;
	bool _select = true;
	bool _route_active = true;
	bool _color_shared = true;
	bool _monitoring = true;
	bool _marten_assign = true;
	bool _hidden = false;
	uint32_t _rgba = 0;
	std::list<boost::weak_ptr<Route>> _routes;
	boost::weak_ptr<VCA> _group_master;
	/* the bus may be loaded after the group: found by its id when asked */
	Kiln::ID _subgroup_bus_id { (uint64_t) 0 };
	bool _has_subgroup_bus = false;
};

} // namespace SORREL
