/*
 * Puts one set of transport controls in a window kept above others, passes it the session and
 * relays key presses; unmapping resets the focus if the application hooks still exist.
 */
#include "transport/big_transport_window.h"

#include <gtkmm/box.h>

#include "config/application_hooks.h"
#include "config/i18n.h"
#include "config/utils.h"

BigTransportWindow::BigTransportWindow ()
	: SorrelWindow (_ ("Transport Controls"))
{
	// Without a hooks instance setup() gets a null provider; the session arrives later through
	// set_session().
	transport_ctrl.setup (
		ApplicationHooks::instance () ? ApplicationHooks::instance ()->transport_control_provider () : 0);
	transport_ctrl.map_actions ();
	set_keep_above (true);
	Gtk::VBox* box = Gtk::manage (new Gtk::VBox);
	box->pack_start (transport_ctrl, true, true);
	add (*box);
	box->show_all ();
}

void
BigTransportWindow::set_session (SORREL::Session* s)
{
	SorrelWindow::set_session (s);
	transport_ctrl.set_session (s);
}

bool
BigTransportWindow::on_key_press_event (GdkEventKey* ev)
{
	return SORREL_UI_UTILS::relay_key_press (ev, this);
}

void
BigTransportWindow::on_unmap ()
{
	SorrelWindow::on_unmap ();
	if (ApplicationHooks::instance ()) {
		ApplicationHooks::instance ()->reset_focus (this);
	}
}
