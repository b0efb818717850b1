/* RouteUI: the route's routing windows and disconnection. */
#include "lanes/route_ui.h"

#include "sorrel/io.h"
#include "sorrel/route.h"
#include "sorrel/send.h"

#include "config/application_hooks.h"
#include "config/sorrel_window.h"

namespace {

void
show_selector (std::unique_ptr<SorrelWindow>& w, SORREL::Session* s, boost::shared_ptr<SORREL::IO> io)
{
	if (!w) {
		ApplicationHooks* ui = ApplicationHooks::instance ();
		if (!s || !io || !ui) {
			return;
		}
		w.reset (ui->new_io_selector (s, io));
		if (!w) {
			return;
		}
	}
	if (w->get_visible ()) {
		w->get_toplevel ()->get_window ()->raise ();
	} else {
		w->present ();
	}
}

} // namespace

void
RouteUI::edit_input_configuration ()
{
	show_selector (_input_selector, _session, _route ? _route->input () : boost::shared_ptr<SORREL::IO> ());
}

void
RouteUI::edit_output_configuration ()
{
	boost::shared_ptr<SORREL::IO> io = _route ? _route->output () : boost::shared_ptr<SORREL::IO> ();
	/* a shown send with outputs of its own is edited there; an aux send
	 * has none, so the route's outputs stay the ones edited */
	boost::shared_ptr<SORREL::Send> send = boost::dynamic_pointer_cast<SORREL::Send> (current_delivery);
	if (send && !boost::dynamic_pointer_cast<SORREL::InternalSend> (send) && send->output ()) {
		io = send->output ();
	}
	show_selector (_output_selector, _session, io);
}

void
RouteUI::disconnect_input ()
{
	if (_route) {
		_route->input ()->disconnect (this);
	}
}

void
RouteUI::disconnect_output ()
{
	if (_route) {
		_route->output ()->disconnect (this);
	}
}

bool
RouteUI::has_audio_outputs () const
{
	return _route && _route->output ()->n_ports ().n_audio () > 0;
}
