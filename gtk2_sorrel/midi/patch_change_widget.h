/* PatchChangeWidget: channel, bank and program choosers for a route with
 * an instrument; a choice goes to the instrument at once as a bank select
 * (controllers 0 and 32) and a program change on the chosen channel.
 * The programs are named from the instrument's MIDI note-name document
 * when it has one, else from the patch-name documents of the instrument
 * model chosen for the route, else only numbered; a change of either
 * renames them.
 *
 * PatchChangeGridDialog: the route's patch selector window around it.
 *
 * GUI thread only.
 */
#pragma once

#include <boost/shared_ptr.hpp>
#include <gtkmm/box.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/spinbutton.h>

#include "kiln/scoped_connections.h"

#include "config/sorrel_dialog.h"

namespace SORREL {
class Route;
}

class PatchChangeWidget : public Gtk::VBox
{
public:
	explicit PatchChangeWidget (boost::shared_ptr<SORREL::Route>);

	/* rebuilds the program choices from the current name document */
	void refresh ();

	/* 1 to 16, 0 to 16383, 0 to 127 */
	Gtk::SpinButton& channel () { return _channel; }
	Gtk::SpinButton& bank () { return _bank; }
	Gtk::ComboBoxText& program () { return _program; }

private:
	boost::shared_ptr<SORREL::Route> _route;
	Gtk::Adjustment _channel_adj;
	Gtk::Adjustment _bank_adj;
	Gtk::SpinButton _channel;
	Gtk::SpinButton _bank;
	Gtk::ComboBoxText _program;
	bool _ignore = false;
	Kiln::ScopedConnectionList _names_connections;

	void send_patch ();
};

class PatchChangeGridDialog : public SorrelDialog
{
public:
	explicit PatchChangeGridDialog (boost::shared_ptr<SORREL::Route>);

	PatchChangeWidget& widget () { return _widget; }
	void refresh () { _widget.refresh (); }

private:
	boost::shared_ptr<SORREL::Route> _route;
	PatchChangeWidget _widget;
	Kiln::ScopedConnection _route_connection;

	void set_title_from_route ();
};
