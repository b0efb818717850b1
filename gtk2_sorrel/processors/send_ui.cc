/*
 * Builds the editor of a send from a gain meter, a panner and, if the send has an output, an
 * IOSelector. After construction two paths drive it: the output's changed signal leads to
 * outs_changed, and a timer leads to fast_update. The constructor turns the send's metering on and
 * the destructor turns it off. SendUIWindow puts one such editor into a window of its own.
 */
#include "processors/send_ui.h"

#include "guikit/gtk_ui.h"
#include "kiln/event_loop.h"
#include "sorrel/amp.h"
#include "sorrel/panner_shell.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/send.h"

#include "config/i18n.h"
#include "config/timers.h"
#include "routing/io_selector.h"

using namespace SORREL;

SendUI::SendUI (Gtk::Window* parent, boost::shared_ptr<Send> s, Session* session)
	: _send (s)
	, _gpm (session, 250)
	, _panners (session)
	, _io (0)
{
	set_homogeneous (false);
	set_spacing (0);

	_panners.set_width (Wide);
	_panners.set_available_panners (
		PannerManager::instance ().get_available_panners (_send->pans_required (), _send->pan_outs ()));
	_panners.set_panner (_send->panner_shell (), _send->panner ());

	_send->set_metering (true);
	if (_send->output ()) {
		_send->output ()->changed.connect (
			_send_connections, invalidator (*this),
			[this] (IOChange c, void* src) { outs_changed (c, src); }, Guikit::UI::instance ());
	}

	_gpm.setup_meters ();
	_gpm.set_fader_name ("SendUIFader");
	_gpm.set_controls (boost::shared_ptr<Route> (), _send->peak_meter (), _send->amp (), _send->gain_control ());

	if (_send->output ()) {
		// Gtk::manage leaves its deletion to the box it is packed into below, so the destructor
		// does not delete _io.
		_io = Gtk::manage (new IOSelector (parent, session, _send->output ()));
	}

	set_name ("SendUIFrame");
	_vbox.set_spacing (5);
	_vbox.set_border_width (5);
	_hbox.pack_start (_gpm, true, true);
	_vbox.pack_start (_hbox, false, false);
	_vbox.pack_start (_panners, false, false);
	pack_start (_vbox, false, false);
	if (_io) {
		pack_start (*_io, true, true);
		_io->show ();
	}
	_gpm.show_all ();
	_panners.show_all ();
	_vbox.show ();
	_hbox.show ();

	_fast_screen_update_connection = Timers::super_rapid_connect (sigc::mem_fun (*this, &SendUI::fast_update));
}

SendUI::~SendUI ()
{
	_send->set_metering (false);
	_fast_screen_update_connection.disconnect ();
}

void
SendUI::outs_changed (IOChange change, void*)
{
	if (!(change.type & IOChange::ConfigurationChanged)) {
		return;
	}
	// Both counts are read anew, since the list of panners on offer depends on the pair.
	uint32_t const in = _send->pans_required ();
	uint32_t const out = _send->pan_outs ();
	if (!_panners.is_bound ()) {
		_panners.set_panner (_send->panner_shell (), _send->panner ());
	}
	_panners.set_available_panners (PannerManager::instance ().get_available_panners (in, out));
	_panners.setup_pan ();
	_panners.show_all ();
	_gpm.setup_meters ();
}

void
SendUI::fast_update ()
{
	// The timer keeps running while the editor is hidden, when there is nothing on the screen to
	// refresh.
	if (!get_mapped ()) {
		return;
	}
	if (Config->get_meter_falloff () > 0.0f) {
		_gpm.update_meters ();
	}
}

SendUIWindow::SendUIWindow (boost::shared_ptr<Send> s, Session* session)
	: SorrelWindow (std::string (_ ("Send ")) + s->name ())
	, _ui (new SendUI (this, s, session))
{
	set_name ("SendUIWindow");
	_hpacker.set_spacing (0);
	_hpacker.pack_start (*_ui, true, true);
	add (_hpacker);
	_ui->show ();
	_hpacker.show ();
}

SendUIWindow::~SendUIWindow ()
{
	// _ui is not managed by Gtk, so the window owns it. This body runs before _hpacker is
	// destroyed, so the editor leaves a box that still exists.
	delete _ui;
}
