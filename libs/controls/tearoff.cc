/*
 * Shows contents in a box beside a grip, and moves them to a separate window when the grip is
 * pressed and back when that window is closed. _torn_off says which of the two holds the contents,
 * and both moves return early when there is nothing to change. The last size and position are kept
 * in fields, so they outlast hiding the window and can be saved and restored.
 */
#include "controls/tearoff.h"

#include <cairomm/context.h>
#include <gdkmm/window.h>

#include "kiln/xml++.h"

namespace SorrelWidgets {

TearOff::TearOff (Gtk::Widget& contents, bool allow_resize)
	: _contents (contents)
	, _window (Gtk::WINDOW_TOPLEVEL)
{
	/* the grip's look is drawn by its expose: a few ridges */
	_grip.set_size_request (8, -1);
	_grip.add_events (Gdk::BUTTON_PRESS_MASK);
	// The false connects ahead of the default handler, so a true return stops the press there.
	_grip.signal_button_press_event ().connect (sigc::mem_fun (*this, &TearOff::grip_pressed), false);
	_grip.signal_expose_event ().connect (sigc::mem_fun (*this, &TearOff::grip_exposed), false);
	pack_start (_grip, false, false);
	pack_start (_contents, true, true);
	_grip.show ();
	_contents.show ();

	_window.set_type_hint (Gdk::WINDOW_TYPE_HINT_TOOLBAR);
	_window.set_resizable (allow_resize);
	_window.signal_delete_event ().connect (sigc::mem_fun (*this, &TearOff::window_deleted), false);
}

TearOff::~TearOff ()
{
	/* the contents are the owner's: out of us, not destroyed with us */
	if (_torn_off && _contents.get_parent () == &_window) {
		_window.remove ();
	} else if (_contents.get_parent () == this) {
		remove (_contents);
	}
}

bool
TearOff::grip_pressed (GdkEventButton* ev)
{
	// A double click also sends GDK_2BUTTON_PRESS, which is left alone here.
	if (ev->button == 1 && ev->type == GDK_BUTTON_PRESS) {
		tear_it_off ();
		return true;
	}
	return false;
}

bool
TearOff::grip_exposed (GdkEventExpose*)
{
	Glib::RefPtr<Gdk::Window> win = _grip.get_window ();
	if (!win) {
		return false;
	}
	Gtk::Allocation const a = _grip.get_allocation ();
	Cairo::RefPtr<Cairo::Context> cr = win->create_cairo_context ();
	cr->set_source_rgba (1, 1, 1, 0.3);
	cr->set_line_width (1);
	// At the requested width of 8 this gives x = 2 and 5, two ridges. The half pixel centres each
	// 1-wide line on a pixel column, which keeps it sharp.
	for (int x = 2; x < a.get_width () - 1; x += 3) {
		cr->move_to (a.get_x () + x + 0.5, a.get_y () + 4);
		cr->line_to (a.get_x () + x + 0.5, a.get_y () + a.get_height () - 4);
	}
	cr->stroke ();
	return true;
}

void
TearOff::tear_it_off ()
{
	if (_torn_off) {
		return;
	}
	remove (_contents);
	_window.add (_contents);
	// Size and position are used only once known; otherwise the toolkit and window manager choose.
	if (_width > 0 && _height > 0) {
		_window.set_default_size (_width, _height);
	}
	if (_x >= 0 && _y >= 0) {
		_window.move (_x, _y);
	}
	_window.show ();
	_grip.hide ();
	// Set before the signal, so that a Detach handler already sees the new state and may call
	// put_it_back().
	_torn_off = true;
	Detach (); /* EMIT SIGNAL */
}

void
TearOff::put_it_back ()
{
	if (!_torn_off) {
		return;
	}
	// Must come before the hide, since geometry is taken only from a visible window.
	remember_geometry ();
	_window.remove ();
	pack_start (_contents, true, true);
	_window.hide ();
	_grip.show ();
	_torn_off = false;
	Attach (); /* EMIT SIGNAL */
}

bool
TearOff::window_deleted (GdkEventAny*)
{
	put_it_back ();
	// True stops GTK's own handling of the close; the window is kept for the next tear-off.
	return true;
}

void
TearOff::hide_visible ()
{
	// The contents stay in the hidden window and _torn_off stays true, so tear_it_off() does
	// nothing until put_it_back() has run.
	if (_torn_off && _window.get_visible ()) {
		remember_geometry ();
		_window.hide ();
	}
}

void
TearOff::remember_geometry ()
{
	if (_window.get_visible ()) {
		_window.get_position (_x, _y);
		_window.get_size (_width, _height);
	}
}

void
TearOff::add_state (XMLNode& node) const
{
	// Works on copies because saving is const: live geometry goes into the node, not into the
	// fields.
	int x = _x, y = _y, w = _width, h = _height;
	if (_torn_off && _window.get_visible ()) {
		Gtk::Window& win = const_cast<Gtk::Window&> (_window);
		win.get_position (x, y);
		win.get_size (w, h);
	}
	node.set_property ("tornoff", _torn_off);
	node.set_property ("width", w);
	node.set_property ("height", h);
	node.set_property ("xpos", x);
	node.set_property ("ypos", y);
}

void
TearOff::set_state (XMLNode const& node)
{
	bool torn = false;
	/* a missing or unreadable value keeps what the tear-off has */
	node.get_property ("width", _width);
	node.get_property ("height", _height);
	node.get_property ("xpos", _x);
	node.get_property ("ypos", _y);
	// Geometry is read first because tear_it_off() applies it. If already torn off, the window is
	// not moved. A node without "tornoff" leaves torn false and puts the contents back.
	if (node.get_property ("tornoff", torn) && torn) {
		tear_it_off ();
	} else if (!torn) {
		put_it_back ();
	}
}

} // namespace SorrelWidgets
