/* MixerStrip: which delivery the fader, meter and panner show (the
 * route's main outputs or one of its sends), the program-wide choice of
 * the bus whose sends are shown, and hiding the processors' editors. */
#include "mixer/mixer_strip.h"

#include <gtkmm/window.h>

#include "guikit/gtk_ui.h"
#include "sorrel/amp.h"
#include "sorrel/delivery.h"
#include "sorrel/foldback_send.h"
#include "sorrel/meter.h"
#include "sorrel/panner_shell.h"
#include "sorrel/send.h"

using namespace SORREL;

bool
MixerStrip::showing_send () const
{
	return (bool) boost::dynamic_pointer_cast<Send> (current_delivery);
}

void
MixerStrip::show_send (boost::shared_ptr<Send> send)
{
	drop_send ();
	set_current_delivery (send);

	send->peak_meter ()->set_meter_type (_route->meter_type ());
	send->set_metering (true);
	/* the revert runs in the GUI thread, and never for a strip that went */
	send->DropReferences.connect (
		send_gone_connection, invalidator (*this), [this] () { revert_to_default_display (); },
		Guikit::UI::instance ());

	gpm.set_controls (_route, send->peak_meter (), send->amp (), send->gain_control ());
	gpm.setup_meters (0);

	uint32_t const in = current_delivery->pans_required ();
	uint32_t const out = current_delivery->pan_outs ();
	panner_ui.set_panner (send->panner_shell (), send->panner ());
	panner_ui.set_available_panners (PannerManager::instance ().get_available_panners (in, out));
	panner_ui.setup_pan ();
	panner_ui.set_send_drawing_mode (true);
	panner_ui.show_all ();

	reset_strip_style ();
}

void
MixerStrip::revert_to_default_display ()
{
	if (!_route) {
		return;
	}
	drop_send ();
	set_current_delivery (_route->main_outs ());

	gpm.set_controls (_route, _route->peak_meter (), _route->gain_control ());
	gpm.setup_meters (0);

	boost::shared_ptr<Delivery> const mo = _route->main_outs ();
	panner_ui.set_panner (mo->panner_shell (), mo->panner ());
	update_panner_choices ();
	panner_ui.setup_pan ();
	panner_ui.set_send_drawing_mode (false);
	if (RouteUI::has_audio_outputs ()) {
		panner_ui.show_all ();
	} else {
		panner_ui.hide_all ();
	}

	reset_strip_style ();
}

void
MixerStrip::drop_send ()
{
	if (boost::shared_ptr<Send> s = boost::dynamic_pointer_cast<Send> (current_delivery)) {
		s->set_metering (false);
	}
	send_gone_connection.disconnect ();
	check_rec_enable_sensitivity ();
}

void
MixerStrip::set_current_delivery (boost::shared_ptr<Delivery> d)
{
	current_delivery = d;
	DeliveryChanged (boost::weak_ptr<Delivery> (d)); /* EMIT SIGNAL */
	update_sensitivity ();
}

void
MixerStrip::bus_send_display_changed (boost::shared_ptr<Route> bus)
{
	RouteUI::bus_send_display_changed (bus);
	if (!_route) {
		return;
	}
	if (!bus) {
		revert_to_default_display ();
		return;
	}
	if (boost::shared_ptr<InternalSend> send = _route->internal_send_for (bus)) {
		show_send (send);
	} else if (boost::shared_ptr<FoldbackSend> f = _route->foldback_send_for (*bus)) {
		show_foldback_send (f);
	} else {
		revert_to_default_display ();
	}
}

void
MixerStrip::show_foldback_send (boost::shared_ptr<FoldbackSend> send)
{
	drop_send ();
	set_current_delivery (_route->main_outs ());
	/* the fader sets the send's level; a foldback send has no panner */
	gpm.set_controls (_route, _route->peak_meter (), boost::shared_ptr<Amp> (), send->gain_control ());
	gpm.setup_meters (0);
	panner_ui.hide_all ();
	reset_strip_style ();
}

void
MixerStrip::hide_redirect_editors ()
{
	if (!_route) {
		return;
	}
	/* the route holds its list's reader lock meanwhile */
	_route->foreach_processor ([this] (boost::weak_ptr<Processor> p) { hide_processor_editor (p); });
}

void
MixerStrip::hide_processor_editor (boost::weak_ptr<Processor> w)
{
	boost::shared_ptr<Processor> p = w.lock ();
	if (!p) {
		return;
	}
	/* only a window that was built; none is made for this */
	if (Gtk::Window* w = processor_box.get_processor_ui (p)) {
		w->hide ();
	}
}
