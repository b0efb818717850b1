/* SendUI: the editor of an external or aux send, embeddable (the
 * inspector's pane) or in its own window (SendUIWindow): the send's
 * fader and meter, its panner and the routing grid of its output ports
 * (none for an aux send, which feeds a bus of the session).
 *
 * GUI thread only. The send's metering is on while an editor lives; the
 * meters refresh on the shared super-rapid timer. */
#pragma once

#include <boost/shared_ptr.hpp>
#include <gtkmm/box.h>

#include "kiln/signals.h"
#include "sorrel/io.h"

#include "config/sorrel_window.h"
#include "strip/gain_meter.h"
#include "strip/panner_ui.h"

namespace SORREL {
class Send;
class Session;
} // namespace SORREL

class IOSelector;

class SendUI : public Gtk::HBox
{
public:
	SendUI (Gtk::Window* parent, boost::shared_ptr<SORREL::Send>, SORREL::Session*);
	~SendUI ();

	boost::shared_ptr<SORREL::Send> send () const { return _send; }
	GainMeter& gpm () { return _gpm; }
	PannerUI& panners () { return _panners; }
	/* the output's grid, none for an aux send */
	IOSelector* io () const { return _io; }

	void update () {}
	void fast_update ();
	void outs_changed (SORREL::IOChange, void*);

private:
	boost::shared_ptr<SORREL::Send> _send;
	GainMeter _gpm;
	PannerUI _panners;
	Gtk::VBox _vbox;
	Gtk::VBox _hbox;
	IOSelector* _io;
	sigc::connection _fast_screen_update_connection;
	Kiln::ScopedConnectionList _send_connections;
};

class SendUIWindow : public SorrelWindow
{
public:
	SendUIWindow (boost::shared_ptr<SORREL::Send>, SORREL::Session*);
	~SendUIWindow ();

	SendUI* ui () const { return _ui; }

private:
	SendUI* _ui;
	Gtk::HBox _hpacker;
};
