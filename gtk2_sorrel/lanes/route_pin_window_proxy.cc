#include "lanes/route_pin_window_proxy.h"

#include <map>

#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "sorrel/route.h"
#include "sorrel/session.h"

#include "config/application_hooks.h"
#include "config/sorrel_window.h"

namespace {

/* the engine route has no slot for it, so the proxies are found here */
std::map<SORREL::Route const*, RoutePinWindowProxy*>&
proxies ()
{
	static std::map<SORREL::Route const*, RoutePinWindowProxy*> m;
	return m;
}

} // namespace

std::string
RoutePinWindowProxy::proxy_name (SORREL::Route const& r)
{
	return string_compose ("RPM-%1", r.id ().to_s ());
}

RoutePinWindowProxy*
RoutePinWindowProxy::find (boost::shared_ptr<SORREL::Route> const& r)
{
	if (!r) {
		return 0;
	}
	auto i = proxies ().find (r.get ());
	/* a reused address finds nothing */
	if (i == proxies ().end () || i->second->_route.lock () != r) {
		return 0;
	}
	return i->second;
}

RoutePinWindowProxy::RoutePinWindowProxy (std::string const& name, boost::shared_ptr<SORREL::Route> r)
	: WM::ProxyBase (name, std::string ())
	, _route (r)
	, _key (r.get ())
{
	proxies ()[_key] = this;
	Guikit::UI* gui = Guikit::UI::instance ();
	r->DropReferences.connect (
		_route_connections, invalidator (*this), [this] () { route_going_away (); }, gui);
	/* a closing session ends its routes without a word to their holders */
	r->Destroyed.connect (
		_route_connections, invalidator (*this), [this] () { route_going_away (); }, gui);
}

RoutePinWindowProxy::~RoutePinWindowProxy ()
{
	/* the window is deleted by route_going_away, never here */
	release_window ();
	auto i = proxies ().find (_key);
	if (i != proxies ().end () && i->second == this) {
		proxies ().erase (i);
	}
}

SORREL::SessionHandlePtr*
RoutePinWindowProxy::session_handle ()
{
	return dynamic_cast<SorrelWindow*> (_window);
}

Gtk::Window*
RoutePinWindowProxy::get (bool create)
{
	boost::shared_ptr<SORREL::Route> r = _route.lock ();
	if (!r) {
		return 0;
	}
	if (!_window && create) {
		ApplicationHooks* ui = ApplicationHooks::instance ();
		SorrelWindow* w = ui ? ui->new_pin_dialog (r) : 0;
		if (!w) {
			return 0;
		}
		_window = w;
		setup ();
		w->show_all ();
	}
	return _window;
}

void
RoutePinWindowProxy::route_going_away ()
{
	_route_connections.drop_connections ();
	Gtk::Window* w = _window;
	release_window ();
	delete w;
	WM::Manager::instance ().remove (this);
	delete this;
}
