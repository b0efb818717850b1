/* SessionRoutes: the session's routes, owned by the session
 * (Session::routes ()): the route list and the master bus, the lookups
 * by name and id, the routes' names and track numbers, the group
 * gestures on their controls, MIDI panic and step entry, and the
 * signals of routes coming and going. The process thread reads the list
 * through get_routes (), an inline RCU read (no lock). */

#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include <boost/shared_ptr.hpp>

#include <kiln/controllable.h>
#include <kiln/signals.h>

#include "sorrel/presentation_info.h"
#include "sorrel/rcu.h"
#include "sorrel/types.h"

namespace Kiln {
class ID;
}

namespace SORREL {

class Route;
class Session;

class SessionRoutes
{
public:
	explicit SessionRoutes (Session&);
	~SessionRoutes ();

	SessionRoutes (SessionRoutes const&) = delete;
	SessionRoutes& operator= (SessionRoutes const&) = delete;

	typedef SerializedRCUManager<RouteList> RouteListHolder;
	boost::shared_ptr<RouteList> get_routes () const { return _routes.reader (); }
	RouteList get_routelist (bool sorted = false, PresentationInfo::Flag f = PresentationInfo::MixerRoutes) const;
	StripableList get_stripables () const;
	/* appends the routes and VCAs whose presentation flags match */
	void get_stripables (StripableList&, PresentationInfo::Flag) const;
	/* Gives every route and VCA but the master an order of its own, in
	 * their present sort order, moving only those that share a number
	 * with one before them or with the master; true when any moved. */
	bool ensure_stripable_sort_order ();
	uint32_t nroutes () const;
	boost::shared_ptr<Route> master_out () const { return _master_out; }
	boost::shared_ptr<Route> route_by_name (std::string const&) const;
	boost::shared_ptr<Route> route_by_id (Kiln::ID const&) const;
	/* The mix bus with 0-based index n, or null. */
	boost::shared_ptr<Route> get_marten (uint32_t n) const;
	/* Sets the assignment of every track and plain bus to one bus (0 the
	 * master bus, 1 to 12 a mix bus) to v. */
	void set_all_chan_bussing (int bus, float v);

	/* A name not yet used by a route: base itself when free, else
	 * "base N" with the first free N. */
	std::string unique_route_name (std::string const& base, bool definitely_add_number = false) const;
	/* not a route's name, nor that of a send's or insert's ports */
	bool io_name_is_legal (std::string const&) const;
	/* the names of the routes the session makes for itself, which no
	 * track or bus may take */
	static bool route_name_internal (std::string const&);

	template <class T>
	void foreach_route (T* object, void (T::*method) (Route&), bool sort = true)
	{
		RouteList rl = snapshot_routes (sort);
		for (auto& r : rl) {
			(object->*method) (*r);
		}
	}
	template <class T, class A>
	void foreach_route (T* object, void (T::*method) (Route&, A), A arg, bool sort = true)
	{
		RouteList rl = snapshot_routes (sort);
		for (auto& r : rl) {
			(object->*method) (*r, arg);
		}
	}
	RouteList snapshot_routes (bool sort) const;

	/* Sets every control of the list to the value (the GUI's group
	 * gestures: mute, solo, record of several routes at once). */
	void set_controls (boost::shared_ptr<ControlList> controls, double value,
			   Kiln::Controllable::GroupControlDisposition gcd);

	/* Any non-audio thread: every MIDI track sends its panic in the next
	 * process cycle. */
	void midi_panic ();

	/* The routes' track numbers, in presentation order (Route::track_number);
	 * the session renumbers on every route added or removed and every
	 * change of the order. The digits of the highest, at least 1. */
	void reassign_track_numbers ();
	uint32_t track_number_decimals () const { return _track_number_decimals; }

	/* the routes that came, in the order they were added */
	Kiln::Signal1<void, RouteList&> RouteAdded;
	Kiln::Signal0<void> RouteRemoved;
	/* a port of a route's input or output was connected or disconnected
	 * through the engine; in the thread that made the change */
	Kiln::Signal0<void> RoutesReconnected;
	/* the first MIDI track began step entry (true), the last ended it (false) */
	Kiln::Signal1<void, bool> StepEditStatusChange;
	void step_edit_status_change (bool);
	/* the MIDI tracks of the list take their input or not; with
	 * flip_others every other MIDI track of the session the opposite */
	void set_exclusive_input_active (boost::shared_ptr<RouteList> rl, bool onoff, bool flip_others = false);

private:
	/* the session makes, loads and removes the routes */
	friend class Session;
	friend class SessionClick;

	Session& _session;
	RouteListHolder _routes;
	boost::shared_ptr<Route> _master_out;
	Kiln::ScopedConnection _order_connection;
	Kiln::ScopedConnectionList _number_connections;
	uint32_t _track_number_decimals = 1;
	std::atomic<int> _step_editors { 0 };
};

} // namespace SORREL
