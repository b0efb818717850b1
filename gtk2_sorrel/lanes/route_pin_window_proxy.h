/* The pin configuration window of one route, built when first asked for;
 * every view of the route shares it, and the window registry saves its
 * place and visibility with the others. It ends, window and all, with
 * its route. */
#pragma once

#include <string>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "kiln/scoped_connections.h"

#include "config/window_manager.h"

namespace SORREL {
class Route;
}

class RoutePinWindowProxy : public WM::ProxyBase
{
public:
	/* "RPM-%1" with the route's id */
	static std::string proxy_name (SORREL::Route const&);
	/* the route's proxy, or none */
	static RoutePinWindowProxy* find (boost::shared_ptr<SORREL::Route> const&);

	RoutePinWindowProxy (std::string const& name, boost::shared_ptr<SORREL::Route>);
	~RoutePinWindowProxy () override;

	SORREL::SessionHandlePtr* session_handle () override;
	/* none once the route has gone */
	Gtk::Window* get (bool create = false) override;

private:
	boost::weak_ptr<SORREL::Route> _route;
	SORREL::Route const* _key;
	Kiln::ScopedConnectionList _route_connections;

	void route_going_away ();
};
