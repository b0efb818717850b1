#include "guikit/window_proxy.h"

#include "guikit/activatable.h"
#include "guikit/utils.h"
#include "kiln/xml++.h"

namespace Guikit {

WindowProxy::WindowProxy (std::string const& name, std::string const& menu_name)
	: _name (name)
	, _menu_name (menu_name)
	, _window (0)
	, _visible (false)
	, _x_off (-1)
	, _y_off (-1)
	, _width (-1)
	, _height (-1)
	, _state_mask (StateMask (Position | Size))
	, _visibility (GDK_VISIBILITY_UNOBSCURED)
{
}

WindowProxy::WindowProxy (std::string const& name, std::string const& menu_name, XMLNode const& node)
	: WindowProxy (name, menu_name)
{
	set_state (node, 0);
}

WindowProxy::~WindowProxy ()
{
	disconnect_window ();
	delete _window;
	_window = 0;
}

void
WindowProxy::disconnect_window ()
{
	_delete_connection.disconnect ();
	_configure_connection.disconnect ();
	_map_connection.disconnect ();
	_unmap_connection.disconnect ();
	_visibility_connection.disconnect ();
	_visibility = GDK_VISIBILITY_UNOBSCURED;
}

int
WindowProxy::set_state (XMLNode const& node, int)
{
	XMLNode const* child = 0;
	if (node.name () == "Window" && node.has_property_with_value ("name", _name)) {
		child = &node;
	} else {
		for (XMLNode const* c : node.children ()) {
			if (c->name () == "Window" && c->has_property_with_value ("name", _name)) {
				child = c;
				break;
			}
		}
	}
	if (!child) {
		return 0;
	}
	child->get_property ("visible", _visible);
	child->get_property ("x-off", _x_off);
	child->get_property ("y-off", _y_off);
	child->get_property ("x-size", _width);
	child->get_property ("y-size", _height);
	if (_window) {
		set_pos_and_size ();
	}
	return 0;
}

XMLNode&
WindowProxy::get_state ()
{
	if (_window) {
		/* what the window shows now, not what it showed when built */
		_visible = _window->get_visible ();
		save_pos_and_size ();
	}
	XMLNode* node = new XMLNode ("Window");
	node->set_property ("name", _name);
	node->set_property ("visible", _visible);
	node->set_property ("x-off", _x_off);
	node->set_property ("y-off", _y_off);
	node->set_property ("x-size", _width);
	node->set_property ("y-size", _height);
	return *node;
}

void
WindowProxy::save_pos_and_size ()
{
	if (_window && _window->get_realized ()) {
		_window->get_position (_x_off, _y_off);
		_window->get_size (_width, _height);
	}
}

void
WindowProxy::set_pos_and_size ()
{
	if (!_window) {
		return;
	}
	if ((_state_mask & Size) && _width > 0 && _height > 0) {
		_window->set_default_size (_width, _height);
		_window->resize (_width, _height);
	}
	if ((_state_mask & Position) && _x_off >= 0 && _y_off >= 0) {
		_window->move (_x_off, _y_off);
	}
}

void
WindowProxy::setup ()
{
	if (!_window) {
		return;
	}
	disconnect_window ();
	_delete_connection =
		_window->signal_delete_event ().connect (sigc::mem_fun (*this, &WindowProxy::delete_event_handler));
	_configure_connection = _window->signal_configure_event ().connect (
		sigc::mem_fun (*this, &WindowProxy::configure_handler), false);
	_map_connection = _window->signal_map ().connect (sigc::mem_fun (*this, &WindowProxy::window_mapped));
	_unmap_connection = _window->signal_unmap ().connect (sigc::mem_fun (*this, &WindowProxy::window_unmapped));
	/* a window handed over may be realized already: its GDK window takes the mask then */
	_window->add_events (Gdk::VISIBILITY_NOTIFY_MASK);
	if (Glib::RefPtr<Gdk::Window> gw = _window->get_window ()) {
		gw->set_events (gw->get_events () | Gdk::VISIBILITY_NOTIFY_MASK);
	}
	_visibility_connection = _window->signal_visibility_notify_event ().connect (
		sigc::mem_fun (*this, &WindowProxy::visibility_handler));
	/* a saved place or size from another screen still lands on this one */
	keep_on_screen (*_window);
	set_pos_and_size ();
}

void
WindowProxy::window_mapped ()
{
	_visible = true;
	signal_map ();
}

bool
WindowProxy::visibility_handler (GdkEventVisibility* ev)
{
	_visibility = ev->state;
	return false;
}

void
WindowProxy::window_unmapped ()
{
	/* the server reports afresh when the window is mapped again */
	_visibility = GDK_VISIBILITY_UNOBSCURED;
	_visible = false;
	signal_unmap ();
}

bool
WindowProxy::delete_event_handler (GdkEventAny*)
{
	/* closing hides: the window is kept for the next time */
	save_pos_and_size ();
	_window->hide ();
	return true;
}

bool
WindowProxy::configure_handler (GdkEventConfigure*)
{
	save_pos_and_size ();
	return false;
}

void
WindowProxy::present ()
{
	Gtk::Window* win = get (true);
	if (win) {
		win->show_all ();
		win->present ();
	}
}

void
WindowProxy::show_all ()
{
	if (Gtk::Window* win = get (false)) {
		win->show_all ();
	}
}

void
WindowProxy::hide ()
{
	if (Gtk::Window* win = get (false)) {
		save_pos_and_size ();
		win->hide ();
	}
}

void
WindowProxy::toggle ()
{
	Gtk::Window* win = get (false);
	/* a covered window is brought into view rather than hidden */
	if (win && fully_visible ()) {
		hide ();
	} else {
		present ();
	}
}

void
WindowProxy::set_state_mask (StateMask sm)
{
	/* the saved state itself is kept whole: it is still written back */
	_state_mask = sm;
}

bool
WindowProxy::fully_visible () const
{
	if (!_window || !_window->get_visible () || !_window->get_mapped ()) {
		return false;
	}
	return !VisibilityTracker::use_window_manager_visibility () || _visibility == GDK_VISIBILITY_UNOBSCURED;
}

void
WindowProxy::drop_window ()
{
	if (_window) {
		disconnect_window ();
		delete _window;
		_window = 0;
	}
}

void
WindowProxy::use_window (Gtk::Window& win)
{
	drop_window ();
	_window = &win;
	setup ();
}

void
WindowProxy::release_window ()
{
	disconnect_window ();
	_window = 0;
}

} // namespace Guikit
