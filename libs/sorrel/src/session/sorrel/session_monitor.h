/* SessionMonitor: the session's monitor bus, made and removed with
 * "use-monitor-bus", owned by the session (Session::monitor ()). */

#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>

namespace SORREL {

class Route;
class Session;

class SessionMonitor
{
public:
	explicit SessionMonitor (Session&);

	SessionMonitor (SessionMonitor const&) = delete;
	SessionMonitor& operator= (SessionMonitor const&) = delete;

	/* The monitor bus, or null: made while "use-monitor-bus" is on (with
	 * the master's channel count, connected where the master was) and
	 * removed when it goes off (the master gets the connections back);
	 * a session saved with one loads with it. It hears the master, or,
	 * while routes are listened to (AFL or PFL), those routes alone. */
	boost::shared_ptr<Route> monitor_out () const { return _monitor_out; }
	void add_monitor_section ();
	void remove_monitor_section ();

private:
	friend class Session;
	/* adding and removing routes sets the monitor bus */
	friend class SessionRoutes;

	Session& _session;
	boost::shared_ptr<Route> _monitor_out;
	/* the master's connections the monitor bus took over */
	std::vector<std::pair<uint32_t, std::string>> _master_connections_moved;
};

} // namespace SORREL
