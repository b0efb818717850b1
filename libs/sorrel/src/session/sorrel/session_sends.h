/* SessionSends: the session's aux sends and the busses that return them,
 * owned by the session (Session::sends ()). */

#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

#include "sorrel/types.h"

namespace SORREL {

class InternalSend;
class Route;
class Session;

class SessionSends
{
public:
	explicit SessionSends (Session&);
	~SessionSends ();

	SessionSends (SessionSends const&) = delete;
	SessionSends& operator= (SessionSends const&) = delete;

	/* The busses that take sends (every route but the tracks, the monitor
	 * bus and the auditioner), in the session's order. */
	RouteList get_routes_with_internal_returns () const;
	/* An aux send from `sender` into `target` at the index-th place of
	 * the sender's shown processors; none when refused (a track as the
	 * target, a send there already, the sender itself). */
	boost::shared_ptr<InternalSend> add_internal_send (boost::shared_ptr<Route> target, int index,
							   boost::shared_ptr<Route> sender);
	/* a send or insert came or went: the process graph follows */
	void io_processors_changed ();
	/* a send to be removed once disconnected, one of whose ports is a or
	 * b, leaves its route when its ports are connected to nothing */
	void remove_disconnected_sends (std::string const& a, std::string const& b);

private:
	Session& _session;
};

} // namespace SORREL
