/*
 * Builds a return's editor: a gain strip bound to the return's amp, gain control and peak meter,
 * beside a routing grid for its input. The constructor switches metering on and starts the timer
 * that refreshes the meters, and the destructor undoes both. Input changes come through the GUI
 * loop and set the meters up again. The window class only wraps one such editor.
 */
#include "processors/return_ui.h"

#include "guikit/gtk_ui.h"
#include "kiln/event_loop.h"
#include "sorrel/amp.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/return.h"

#include "config/i18n.h"
#include "config/timers.h"
#include "routing/io_selector.h"

using namespace SORREL;

ReturnUI::ReturnUI (Gtk::Window* parent, boost::shared_ptr<Return> r, Session* session)
	: _return (r)
	, _gpm (session, 250)
	, _io (0)
{
	// The route is passed empty: the strip works from the return's own meter, amp and gain
	// control.
	_gpm.set_controls (boost::shared_ptr<Route> (), _return->peak_meter (), _return->amp (),
			   _return->gain_control ());
	_hbox.pack_start (_gpm, true, true);
	set_name ("ReturnUIFrame");
	_vbox.set_spacing (5);
	_vbox.set_border_width (5);
	_vbox.pack_start (_hbox, false, false);
	_io = Gtk::manage (new IOSelector (parent, session, _return->input ()));
	pack_start (_vbox, false, false);
	pack_start (*_io, true, true);
	show_all ();

	_return->set_metering (true);
	_return->input ()->changed.connect (
		_input_connections, invalidator (*this), [this] (IOChange c, void* src) { ins_changed (c, src); },
		Guikit::UI::instance ());
	_gpm.setup_meters ();
	_gpm.set_fader_name ("ReturnUIFader");
	_fast_screen_update_connection = Timers::super_rapid_connect (sigc::mem_fun (*this, &ReturnUI::fast_update));
}

ReturnUI::~ReturnUI ()
{
	_return->set_metering (false);
	_fast_screen_update_connection.disconnect ();
}

void
ReturnUI::ins_changed (IOChange change, void*)
{
	// The type is a bit mask, so a change that lacks this bit leaves the meters as they are.
	if (change.type & IOChange::ConfigurationChanged) {
		_gpm.setup_meters ();
	}
}

void
ReturnUI::fast_update ()
{
	/* unlike a send's, refreshed while hidden too */
	if (Config->get_meter_falloff () > 0.0f) {
		_gpm.update_meters ();
	}
}

ReturnUIWindow::ReturnUIWindow (boost::shared_ptr<Return> r, Session* session)
	: SorrelWindow (std::string (_ ("Return ")) + r->name ())
	, _ui (new ReturnUI (this, r, session))
{
	set_name ("ReturnUIWindow");
	_hpacker.set_spacing (0);
	_hpacker.pack_start (*_ui, true, true);
	add (_hpacker);
	_hpacker.show ();
}

ReturnUIWindow::~ReturnUIWindow ()
{
	// The editor is not managed by its container, so it is deleted here, while the box that holds
	// it still exists.
	delete _ui;
}
