/* ProcessorWindowProxy: the one window proxy of a route's processor that
 * has an editor window (plug-in inserts, port inserts, returns and sends
 * other than aux sends). It builds the editor on
 * first use, keeps it while hidden, remembers whether the plug-in's own
 * editor or the generic one was asked for, and saves that with the
 * window's place and visibility in the session's "UI" node under the name
 * "P-<route id>-<processor id>", so that whichever box lists the
 * processor after a reload finds it.
 *
 * A proxy lives as long as its processor stays in its route: when the
 * route lets the processor go, the proxy deletes its window, leaves the
 * window registry and deletes itself. A box's destruction leaves it.
 *
 * PluginPinWindowProxy: the same for a plug-in insert's pin window, saved
 * as "PM-<route id>-<processor id>"; it keeps no state of its own.
 *
 * GUI thread only. */
#pragma once

#include <map>
#include <string>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "kiln/scoped_connections.h"

#include "config/window_manager.h"

namespace SORREL {
class PluginInsert;
class Processor;
class Route;
} // namespace SORREL

/* What both proxies share: the route and processor they stand for, a
 * registry to be found in, and their end when the route lets go. */
class RouteProcessorProxy : public WM::ProxyBase
{
protected:
	typedef std::map<SORREL::Processor const*, RouteProcessorProxy*> Registry;

	RouteProcessorProxy (std::string const& name, boost::weak_ptr<SORREL::Route>,
			     boost::weak_ptr<SORREL::Processor>, Registry&);
	~RouteProcessorProxy ();

	/* only while the entry's processor is the one asked for, so that a
	 * reused address finds nothing */
	static RouteProcessorProxy* find_in (Registry&, boost::shared_ptr<SORREL::Processor> const&);

	boost::weak_ptr<SORREL::Route> _route;
	boost::weak_ptr<SORREL::Processor> _processor;

private:
	Registry& _registry;
	Kiln::ScopedConnectionList _route_connections;

	void route_changed ();
	void processor_going_away ();
};

class ProcessorWindowProxy : public RouteProcessorProxy
{
public:
	ProcessorWindowProxy (std::string const& name, boost::weak_ptr<SORREL::Route>,
			      boost::weak_ptr<SORREL::Processor>);

	/* "P-%1-%2": the route's id and the processor's */
	static std::string proxy_name (SORREL::Route const&, SORREL::Processor const&);
	/* the processor's proxy, or none */
	static ProcessorWindowProxy* find (boost::shared_ptr<SORREL::Processor> const&);
	/* processors of the kinds that get a proxy */
	static bool wants_proxy (boost::shared_ptr<SORREL::Processor> const&);

	SORREL::SessionHandlePtr* session_handle () override { return 0; }
	Gtk::Window* get (bool create = false) override;
	int set_state (XMLNode const&, int) override;
	XMLNode& get_state () override;

	/* false: toggle; true: make sure it shows */
	void show_the_right_window (bool show_only);
	void set_custom_ui_mode (bool custom) { _wants_custom = custom; }
	bool built_custom () const { return _built_custom; }

private:
	bool _built_custom;
	bool _wants_custom;
	Kiln::ScopedConnectionList _ui_request_connections;

	void drop_if_wrong_kind ();
	/* the editor of the processor's kind, or none; may throw */
	Gtk::Window* build_window (boost::shared_ptr<SORREL::Processor> const&,
				   boost::shared_ptr<SORREL::Route> const&) const;
};

class PluginPinWindowProxy : public RouteProcessorProxy
{
public:
	PluginPinWindowProxy (std::string const& name, boost::weak_ptr<SORREL::Route>,
			      boost::weak_ptr<SORREL::Processor>);

	/* "PM-%1-%2": the route's id and the processor's */
	static std::string proxy_name (SORREL::Route const&, SORREL::Processor const&);
	/* the insert's proxy, or none */
	static PluginPinWindowProxy* find (boost::shared_ptr<SORREL::Processor> const&);

	SORREL::SessionHandlePtr* session_handle () override;
	Gtk::Window* get (bool create = false) override;
};
