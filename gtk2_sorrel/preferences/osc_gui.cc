/*
 * Shows the settings of the OSC surface in a table and writes the user's changes straight to the
 * surface. After a change of the port or the network switch, show_status reads everything back, so
 * the controls show what the surface holds and not what was asked for. The counter _ignore marks
 * those writes to the widgets, so that the handlers do not take them for the user's.
 */
#include "preferences/osc_gui.h"

#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "surfaces/osc_control_protocol.h"

#include "config/i18n.h"

using SorrelSurfaces::OSCControlProtocol;

OSCGUI::OSCGUI (OSCControlProtocol& s)
	: Gtk::VBox (false, 6)
	, _surface (s)
	, _table (5, 2)
	, _port_adjustment (s.port (), 0, 65535, 1, 100)
	, _reply_adjustment (s.reply_port (), 0, 65535, 1, 100)
	, _port (_port_adjustment)
	, _reply_port (_reply_adjustment)
	, _network (_ ("Other computers on the network may control the program"))
{
	set_border_width (6);
	_table.set_row_spacings (4);
	_table.set_col_spacings (6);
	Gtk::AttachOptions const ef = Gtk::EXPAND | Gtk::FILL;
	struct Row {
		char const* label;
		Gtk::Widget* widget;
	} const rows[] = {
		{ _ ("UDP port (0: any free one):"), &_port },
		{ _ ("Status:"), &_status },
		{ _ ("Network:"), &_network },
		{ _ ("Reply to port (0: the sender's):"), &_reply_port },
		{ _ ("Clients told of changes:"), &_clients },
	};
	int n = 0;
	for (Row const& r : rows) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label (r.label));
		l->set_alignment (1.0, 0.0);
		_table.attach (*l, 0, 1, n, n + 1, Gtk::FILL, Gtk::FILL);
		_table.attach (*r.widget, 1, 2, n, n + 1, ef, Gtk::FILL);
		++n;
	}
	_status.set_alignment (0.0, 0.5);
	_status.set_selectable (true);
	_status.set_line_wrap (true);
	_clients.set_alignment (0.0, 0.0);
	_clients.set_selectable (true);
	pack_start (_table, false, false);
	_port.set_numeric (true);
	_reply_port.set_numeric (true);

	// Filled before the handlers are connected, so opening the editor does not set anything on the
	// surface.
	show_status ();
	_port.signal_value_changed ().connect (sigc::mem_fun (*this, &OSCGUI::port_changed));
	_reply_port.signal_value_changed ().connect (sigc::mem_fun (*this, &OSCGUI::reply_port_changed));
	_network.signal_toggled ().connect (sigc::mem_fun (*this, &OSCGUI::network_changed));
	_surface.StatusChanged.connect (
		_connections, MISSING_INVALIDATOR, [this] () { show_status (); }, Guikit::UI::instance ());
	show_all ();
}

OSCGUI::~OSCGUI ()
{
	// The StatusChanged handler holds a bare pointer to this object, so it is cut off before the
	// widgets it writes to are destroyed.
	_connections.drop_connections ();
}

void
OSCGUI::port_changed ()
{
	if (_ignore) {
		return;
	}
	std::string why;
	/* a port that cannot be had is shown as the status */
	_surface.set_port (_port.get_value_as_int (), why);
	show_status ();
}

void
OSCGUI::network_changed ()
{
	if (_ignore) {
		return;
	}
	std::string why;
	_surface.set_network (_network.get_active (), why);
	show_status ();
}

// No refresh follows, since the status text does not mention the reply port.
void
OSCGUI::reply_port_changed ()
{
	if (!_ignore) {
		_surface.set_reply_port (_reply_port.get_value_as_int ());
	}
}

void
OSCGUI::show_status ()
{
	// set_value and set_active emit the same signals as the user's own changes. Without the
	// counter, port_changed would set the port again and call back into this method.
	++_ignore;
	_port.set_value (_surface.port ());
	_reply_port.set_value (_surface.reply_port ());
	_network.set_active (_surface.network ());
	--_ignore;
	std::string const url = _surface.url ();
	if (url.empty ()) {
		_status.set_text (string_compose (_ ("Not listening: %1"), _surface.error ()));
	} else if (_surface.network ()) {
		_status.set_text (string_compose (_ ("Listening at %1, open to the network: any computer that reaches "
						     "the port can control the program"),
						  url));
	} else {
		_status.set_text (string_compose (_ ("Listening at %1, on this computer only"), url));
	}
	std::string c;
	for (std::string const& u : _surface.clients ()) {
		// The newline goes before every client but the first, so two clients make two lines with
		// no empty one at the end.
		c += (c.empty () ? "" : "\n") + u;
	}
	_clients.set_text (c.empty () ? std::string (_ ("none")) : c);
}
