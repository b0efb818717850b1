/* RouteUI: the program-wide choice of the bus whose sends the mixer
 * strips show, and the show-sends button that makes it. */
#include "lanes/route_ui.h"

#include "guikit/keyboard.h"
#include "sorrel/route.h"

#include "config/timers.h"

Kiln::Signal1<void, boost::shared_ptr<SORREL::Route>> RouteUI::BusSendDisplayChanged;
boost::weak_ptr<SORREL::Route> RouteUI::_showing_sends_to;

void
RouteUI::set_showing_sends_to (boost::shared_ptr<SORREL::Route> bus)
{
	_showing_sends_to = bus;
	BusSendDisplayChanged (bus); /* EMIT SIGNAL */
}

void
RouteUI::bus_send_display_changed (boost::shared_ptr<SORREL::Route> bus)
{
	if (!show_sends_button) {
		return;
	}
	if (bus && _route == bus) {
		show_sends_button->set_active (true);
		if (!_send_blink_connection.connected ()) {
			_send_blink_connection = Timers::blink_connect ([this] (bool onoff) { send_blink (onoff); });
		}
	} else {
		show_sends_button->set_active (false);
		_send_blink_connection.disconnect ();
	}
}

void
RouteUI::send_blink (bool onoff)
{
	if (!show_sends_button) {
		return;
	}
	show_sends_button->set_active_state (onoff ? SorrelWidgets::ExplicitActive : SorrelWidgets::Off);
}

bool
RouteUI::show_sends_press (GdkEventButton* ev)
{
	if (ev->type == GDK_2BUTTON_PRESS || ev->type == GDK_3BUTTON_PRESS) {
		return true;
	}
	if (!_route || is_track () || !show_sends_button) {
		return true;
	}
	if (Guikit::Keyboard::is_button2_event (ev) &&
	    Guikit::Keyboard::modifier_state_equals (ev->state, Guikit::Keyboard::PrimaryModifier)) {
		/* left to MIDI learn */
		return false;
	}
	if (Guikit::Keyboard::is_context_menu_event (ev)) {
		/* the context click never changes the choice */
		return true;
	}
	if (_showing_sends_to.lock () == _route) {
		set_showing_sends_to (boost::shared_ptr<SORREL::Route> ());
	} else {
		set_showing_sends_to (_route);
	}
	return true;
}

bool
RouteUI::show_sends_release (GdkEventButton*)
{
	return true;
}
