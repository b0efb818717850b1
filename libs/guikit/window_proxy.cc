#include "guikit/window_proxy.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include "guikit/activatable.h"
#include "guikit/utils.h"
#include "kiln/xml++.h"

namespace Guikit {

namespace {

/* Whether a viewable window stacked above the window's frame overlaps it.
 * The stacking order is asked of the server at the time of the call: the
 * server's visibility events would come late, and would also count the
 * parts beyond the screen's edge as covered. */
bool
covered (Gtk::Window& win)
{
	Glib::RefPtr<Gdk::Window> gw = win.get_window ();
	if (!gw) {
		return false;
	}
	Display* dpy = GDK_WINDOW_XDISPLAY (gw->gobj ());
	::Window top = GDK_WINDOW_XID (gw->gobj ());
	gdk_error_trap_push ();
	bool result = false;
	::Window root = 0, parent = 0, *kids = 0;
	unsigned int n = 0;
	/* up to the child of the root that holds it: a window manager's frame */
	for (;;) {
		if (!XQueryTree (dpy, top, &root, &parent, &kids, &n)) {
			parent = 0;
		}
		if (kids) {
			XFree (kids);
			kids = 0;
		}
		if (!parent || parent == root) {
			break;
		}
		top = parent;
	}
	XWindowAttributes a;
	if (parent && XGetWindowAttributes (dpy, top, &a) && XQueryTree (dpy, root, &root, &parent, &kids, &n)) {
		int const x0 = a.x, y0 = a.y, x1 = a.x + a.width + 2 * a.border_width,
			  y1 = a.y + a.height + 2 * a.border_width;
		bool above = false;
		/* the root's children come bottom to top */
		for (unsigned int i = 0; i < n && !result; ++i) {
			if (kids[i] == top) {
				above = true;
				continue;
			}
			XWindowAttributes b;
			if (!above || !XGetWindowAttributes (dpy, kids[i], &b) || b.map_state != IsViewable) {
				continue;
			}
			int const bx1 = b.x + b.width + 2 * b.border_width, by1 = b.y + b.height + 2 * b.border_width;
			result = b.x < x1 && x0 < bx1 && b.y < y1 && y0 < by1;
		}
		if (kids) {
			XFree (kids);
		}
	}
	gdk_error_trap_pop ();
	return result;
}

} // namespace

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

void
WindowProxy::window_unmapped ()
{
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
	/* a hidden window's configure (its content changed while away) says
	 * nothing of where the user put it */
	if (_window->get_mapped ()) {
		save_pos_and_size ();
	}
	return false;
}

void
WindowProxy::present ()
{
	bool const was_built = _window != nullptr;
	Gtk::Window* win = get (true);
	if (win) {
		/* back where it was hidden: what it holds may have been rebuilt
		 * meanwhile, and a window that changes size unshown loses its place */
		if (was_built && !win->get_visible ()) {
			set_pos_and_size ();
		}
		/* not show_all: what the window keeps hidden stays hidden */
		win->show ();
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
	return !VisibilityTracker::use_window_manager_visibility () || !covered (*_window);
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
