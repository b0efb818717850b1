#include "lanes/route_ui.h"

#include "guikit/gtk_ui.h"
#include "kiln/event_loop.h"
#include "sorrel/session.h"
#include "sorrel/track.h"

RouteUI::RouteUI (SORREL::Session* s)
{
	if (s) {
		SessionHandlePtr::set_session (s);
	}
}

RouteUI::~RouteUI ()
{
	_route_connections.drop_connections ();
}

void
RouteUI::init ()
{
	_self_delete = true;
}

void
RouteUI::set_route (boost::shared_ptr<SORREL::Route> r)
{
	_route_connections.drop_connections ();
	_route = r;
	if (!_route) {
		return;
	}
	if (session () != &_route->session ()) {
		SessionHandlePtr::set_session (&_route->session ());
	}
	Guikit::UI* gui = Guikit::UI::instance ();
	_route->PresentationInfoChanged.connect (
		_route_connections, invalidator (*this),
		[this] () {
			route_property_changed (Kiln::PropertyChange ());
			route_color_changed ();
		},
		gui);
	_route->NameChanged.connect (
		_route_connections, invalidator (*this),
		[this] () { route_property_changed (Kiln::PropertyChange ()); }, gui);
	_route->session ().RouteRemoved.connect (
		_route_connections, invalidator (*this), [this] () { route_going_away (); }, gui);
}

bool
RouteUI::is_track () const
{
	return (bool) track ();
}

boost::shared_ptr<SORREL::Track>
RouteUI::track () const
{
	return boost::dynamic_pointer_cast<SORREL::Track> (_route);
}

void
RouteUI::set_color (uint32_t c)
{
	if (_route) {
		_route->presentation_info ().set_color (c);
		_route->PresentationInfoChanged ();
	}
}

Gdk::Color
RouteUI::route_color () const
{
	Gdk::Color c;
	if (_route) {
		uint32_t const rgba = _route->presentation_info ().color ();
		c.set_rgb_p (((rgba >> 24) & 0xff) / 255.0, ((rgba >> 16) & 0xff) / 255.0,
			     ((rgba >> 8) & 0xff) / 255.0);
	}
	return c;
}

void
RouteUI::route_going_away ()
{
	if (!_route || !session ()) {
		return;
	}
	boost::shared_ptr<SORREL::RouteList> rl = session ()->get_routes ();
	for (auto const& r : *rl) {
		if (r == _route) {
			return;
		}
	}
	_route_connections.drop_connections ();
	if (_self_delete) {
		self_delete ();
	} else {
		/* the view stays and keeps showing its last state */
		_route.reset ();
	}
}

void
RouteUI::self_delete ()
{
	delete this;
}

void
RouteUI::session_going_away ()
{
	_route_connections.drop_connections ();
	_route.reset ();
	SessionHandlePtr::session_going_away ();
}
