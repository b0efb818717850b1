/* OSCGUI: the settings editor of the OSC surface, shown by the
 * preferences' "Show Protocol Settings": the UDP port it listens on (0:
 * any free one) and where it stands, whether other computers reach it
 * (off: this computer only), the port replies go to, and the clients
 * that are told of changes.
 *
 * The GUI thread; the surface's changes reach it through the GUI loop. */
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/table.h>

#include <kiln/scoped_connections.h>

namespace SorrelSurfaces {
class OSCControlProtocol;
}

class OSCGUI : public Gtk::VBox
{
public:
	explicit OSCGUI (SorrelSurfaces::OSCControlProtocol&);
	~OSCGUI () override;

	/* for tests */
	Gtk::SpinButton& port_spin () { return _port; }
	Gtk::SpinButton& reply_port_spin () { return _reply_port; }
	Gtk::CheckButton& network_button () { return _network; }
	Gtk::Label& status () { return _status; }
	Gtk::Label& clients () { return _clients; }

private:
	void port_changed ();
	void reply_port_changed ();
	void network_changed ();
	void show_status ();

	SorrelSurfaces::OSCControlProtocol& _surface;
	Gtk::Table _table;
	Gtk::Adjustment _port_adjustment;
	Gtk::Adjustment _reply_adjustment;
	Gtk::SpinButton _port;
	Gtk::SpinButton _reply_port;
	Gtk::CheckButton _network;
	Gtk::Label _status;
	Gtk::Label _clients;
	int _ignore = 0;
	Kiln::ScopedConnectionList _connections;
};
