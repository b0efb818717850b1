/* ReturnUI: the editor of a return, embeddable (the inspector's pane) or
 * in its own window (ReturnUIWindow): the return's fader and meter and
 * the routing grid of the ports it takes its signal from.
 *
 * GUI thread only. The return's metering is on while an editor lives;
 * the meters refresh on the shared super-rapid timer. */
#pragma once

#include <boost/shared_ptr.hpp>
#include <gtkmm/box.h>

#include "kiln/signals.h"
#include "sorrel/io.h"

#include "config/sorrel_window.h"
#include "strip/gain_meter.h"

namespace SORREL {
class Return;
class Session;
} // namespace SORREL

class IOSelector;

class ReturnUI : public Gtk::HBox
{
public:
	ReturnUI (Gtk::Window* parent, boost::shared_ptr<SORREL::Return>, SORREL::Session*);
	~ReturnUI ();

	boost::shared_ptr<SORREL::Return> retrn () const { return _return; }
	GainMeter& gpm () { return _gpm; }
	IOSelector* io () const { return _io; }

	void update () {}
	void fast_update ();
	void ins_changed (SORREL::IOChange, void*);

private:
	boost::shared_ptr<SORREL::Return> _return;
	GainMeter _gpm;
	Gtk::VBox _vbox;
	Gtk::VBox _hbox;
	IOSelector* _io;
	sigc::connection _fast_screen_update_connection;
	Kiln::ScopedConnectionList _input_connections;
};

class ReturnUIWindow : public SorrelWindow
{
public:
	ReturnUIWindow (boost::shared_ptr<SORREL::Return>, SORREL::Session*);
	~ReturnUIWindow ();

	ReturnUI* ui () const { return _ui; }

private:
	ReturnUI* _ui;
	Gtk::HBox _hpacker;
};
