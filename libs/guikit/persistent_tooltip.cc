/*
 * Shows a small popup window under a target widget after the pointer has rested on it, and keeps
 * it up while the target is dragged. Entering starts a timer whose expiry calls show; leaving
 * stops the timer and hides the popup unless a drag is on. A button 1 press on a draggable target
 * shows it at once, and the release hides it if the pointer has left by then. The handlers return
 * false, so the target still receives its events.
 */
#include "guikit/persistent_tooltip.h"

#include <algorithm>

#include <glibmm/main.h>

namespace Guikit {

PersistentTooltip::PersistentTooltip (Gtk::Widget* target, bool draggable, int margin_y)
	: _target (target)
	, _window (0)
	, _label (0)
	, _draggable (draggable)
	, _margin_y (margin_y)
	, _maybe_dragging (false)
	, _inside (false)
{
	_target->add_events (Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::BUTTON_PRESS_MASK |
			     Gdk::BUTTON_RELEASE_MASK);
	// The false argument connects ahead of the widget's own handler, which could otherwise end the
	// emission by returning true, as a button does on a press.
	_target->signal_enter_notify_event ().connect (sigc::mem_fun (*this, &PersistentTooltip::enter), false);
	_target->signal_leave_notify_event ().connect (sigc::mem_fun (*this, &PersistentTooltip::leave), false);
	_target->signal_button_press_event ().connect (sigc::mem_fun (*this, &PersistentTooltip::press), false);
	_target->signal_button_release_event ().connect (sigc::mem_fun (*this, &PersistentTooltip::release), false);
}

PersistentTooltip::~PersistentTooltip ()
{
	_timeout.disconnect ();
	// The managed label goes with its window.
	delete _window;
}

void
PersistentTooltip::set_tip (std::string const& t)
{
	_tip = t;
	// Before the first show there is no label; show then builds it from _tip.
	if (_label) {
		_label->set_text (t);
	}
}

bool
PersistentTooltip::enter (GdkEventCrossing*)
{
	_inside = true;
	// Dropping the old timer first means repeated enters leave just one pending.
	_timeout.disconnect ();
	_timeout = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &PersistentTooltip::timeout), delay_ms);
	return false;
}

bool
PersistentTooltip::leave (GdkEventCrossing*)
{
	_inside = false;
	_timeout.disconnect ();
	if (!dragging ()) {
		hide ();
	}
	return false;
}

bool
PersistentTooltip::press (GdkEventButton* ev)
{
	if (ev->button == 1 && _draggable) {
		_maybe_dragging = true;
		show ();
	}
	return false;
}

bool
PersistentTooltip::release (GdkEventButton* ev)
{
	if (ev->button == 1) {
		_maybe_dragging = false;
		if (!_inside) {
			hide ();
		}
	}
	return false;
}

bool
PersistentTooltip::timeout ()
{
	show ();
	// False removes the timer source, so it fires once per enter.
	return false;
}

void
PersistentTooltip::show ()
{
	// An unrealized target has no window to measure from.
	if (_tip.empty () || !_target->get_window ()) {
		return;
	}
	if (!_window) {
		_window = new Gtk::Window (Gtk::WINDOW_POPUP);
		_window->set_name ("ContrastingPopup");
		_window->set_type_hint (Gdk::WINDOW_TYPE_HINT_TOOLTIP);
		_window->set_border_width (4);
		_label = Gtk::manage (new Gtk::Label (_tip));
		_label->show ();
		_window->add (*_label);
	}
	// Moved before it is shown, so it does not appear at its former place.
	place ();
	_window->show ();
}

void
PersistentTooltip::hide ()
{
	if (_window) {
		_window->hide ();
	}
}

void
PersistentTooltip::place ()
{
	int x, y;
	_target->get_window ()->get_origin (x, y);
	// A widget without its own window reports its parent's, so its offset in there is added.
	if (!_target->get_has_window ()) {
		x += _target->get_allocation ().get_x ();
		y += _target->get_allocation ().get_y ();
	}
	int w, h;
	_window->get_size (w, h);
	/* centred under the target, kept on the screen */
	int const sw = _target->get_screen ()->get_width ();
	// With a 100 wide tip on a 1000 wide screen, a 40 wide target at 10 gives -20, raised to 0;
	// one at 980 gives 950, cut to 900. A tip wider than the screen starts at 0.
	x = std::max (0, std::min (x + (_target->get_allocation ().get_width () - w) / 2, sw - w));
	y += _target->get_allocation ().get_height () + _margin_y;
	_window->move (x, y);
}

} // namespace Guikit
