/* RouteUI: the route operations the mixer strip's route menu offers. */

#include <map>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>

#include "controls/prompter.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/xml++.h"
#include "sorrel/audio_track.h"
#include "sorrel/filename_extensions.h"
#include "sorrel/io.h"
#include "sorrel/panner_shell.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/port.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/session_route_groups.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/sorrel.h"
#include "sorrel/track.h"

#include "config/application_hooks.h"
#include "config/delete_when_idle.h"
#include "config/i18n.h"
#include "config/sorrel_message_dialog.h"
#include "config/utils.h"
#include "lanes/group_tabs.h"
#include "lanes/public_editor.h"
#include "lanes/route_pin_window_proxy.h"
#include "lanes/route_ui.h"

using namespace SORREL;

// Carries out the commands of the route menu: renaming, saving as a template, denormal protection,
// the pin window, duplication and fan-out. The short handlers check what they need and then pass
// the work to the route, the application hooks or the pin window proxy. fan_out does its work
// here: it counts the instrument's output ports per output bus, finds or makes one route per bus,
// connects the ports to them and may put those routes in a group. maybe_add_route_print_mgr has to
// run before manage_pins can show anything, because manage_pins only presents a proxy that already
// exists.
void
RouteUI::route_rename ()
{
	if (!_route) {
		return;
	}
	SorrelWidgets::Prompter name_prompter (true);
	name_prompter.set_title (is_track () ? _ ("Rename Track") : _ ("Rename Bus"));
	name_prompter.set_prompt (_ ("New name:"));
	name_prompter.set_name ("RouteRenameWindow");
	name_prompter.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	name_prompter.add_button (_ ("Rename"), Gtk::RESPONSE_ACCEPT);
	name_prompter.set_response_sensitive (Gtk::RESPONSE_ACCEPT, false);
	name_prompter.set_initial_text (_route->name ());
	name_prompter.show_all ();

	/* a colon question answered with "Re-edit" asks again */
	while (name_prompter.run () == Gtk::RESPONSE_ACCEPT) {
		std::string result;
		name_prompter.get_result (result);
		// An empty or unchanged name counts as a cancel: the dialog closes and the route is not
		// touched.
		if (result.empty () || result == _route->name ()) {
			return;
		}
		if (verify_new_route_name (result)) {
			_route->set_name (result);
			return;
		}
	}
}

void
RouteUI::save_as_template ()
{
	if (!_route) {
		return;
	}
	if (ApplicationHooks* ui = ApplicationHooks::instance ()) {
		ui->save_route_template (_route);
	}
}

void
RouteUI::toggle_denormal_protection ()
{
	// The comparison stops an echo: when the item is merely brought into line with the route, both
	// values agree and nothing is written back.
	if (_route && denormal_menu_item && denormal_menu_item->get_active () != _route->denormal_protection ()) {
		_route->set_denormal_protection (denormal_menu_item->get_active ());
	}
}

void
RouteUI::maybe_add_route_print_mgr ()
{
	/* one per route: another view of it may have made it */
	if (!_route || RoutePinWindowProxy::find (_route)) {
		return;
	}
	RoutePinWindowProxy* wp = new RoutePinWindowProxy (RoutePinWindowProxy::proxy_name (*_route), _route);
	// Session first, then the saved state, and registration last, so the window manager receives a
	// proxy that is already set up. Without a session or a "UI" node the proxy keeps its defaults.
	wp->set_session (_session);
	if (XMLNode* ui_xml = _session ? _session->extra_xml ("UI") : 0) {
		wp->set_state (*ui_xml, 0);
	}
	WM::Manager::instance ().register_window (wp);
}

void
RouteUI::manage_pins ()
{
	if (RoutePinWindowProxy* wp = RoutePinWindowProxy::find (_route)) {
		wp->get (true);
		wp->present ();
	}
}

void
RouteUI::duplicate_selected_routes ()
{
	if (ApplicationHooks* ui = ApplicationHooks::instance ()) {
		ui->start_duplicate_routes ();
	}
}

// Spreads the instrument's audio outputs over one route per output bus. Everything that can be
// refused is checked before the first change to the route: a missing instrument, a port count that
// differs from the route's outputs, or fewer than two buses.
void
RouteUI::fan_out (bool to_busses, bool group)
{
	if (!_route || !_session || !SORREL_UI_UTILS::engine_is_running ()) {
		return;
	}
	boost::shared_ptr<PluginInsert> pi = _route->the_instrument ();
	if (!pi || !pi->plugin (0)) {
		return;
	}
	// Held until the function returns by whatever path, so one suspension covers all the routes
	// made below. It is only created when there is an editor.
	std::unique_ptr<RedisplaySuspension> suspended;
	if (PublicEditor::instance ()) {
		suspended.reset (new RedisplaySuspension);
	}
	boost::shared_ptr<Plugin> plugin = pi->plugin (0);
	uint32_t const n = plugin->n_audio_outputs ();
	uint32_t const m = _route->output ()->n_ports ().n_audio ();
	// Port p of the plugin is later connected through output p of the route, so the two counts
	// have to be equal.
	if (n != m) {
		SorrelMessageDialog msg (
			string_compose (
				_ ("The Plugin's number of audio outputs ports (%1) does not match the Tracks's "
				   "number of audio outputs (%2). Cannot fan out."),
				n, m),
			false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, true);
		msg.run ();
		return;
	}
	std::vector<std::string> port_bus (n);
	std::vector<uint32_t> port_channel (n);
	std::map<std::string, uint32_t> busnames;
	// Names the target of each port and counts the ports per target. On a route "Drums", four
	// ports in groups Kick, Kick, Snare, Snare give "Kick(Drums)" and "Snare(Drums)" with a count
	// of 2 each. The count becomes the input width of the new route.
	for (uint32_t p = 0; p < n; ++p) {
		Plugin::IOPortDescription const d = plugin->describe_io_port (false, p);
		port_bus[p] = d.group_name + "(" + _route->name () + ")";
		port_channel[p] = d.group_channel;
		++busnames[port_bus[p]];
	}
	if (busnames.size () < 2) {
		SorrelMessageDialog msg (_ ("Instrument has only 1 output bus. Nothing to fan out."), false,
					 Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, true);
		msg.run ();
		return;
	}
	// New routes get at least two outputs, and more if the master is wider: a master with 6 audio
	// inputs gives 6, one with 1 input still gives 2.
	int outputs = 2;
	if (boost::shared_ptr<Route> master = _session->routes ().master_out ()) {
		outputs = std::max (outputs, (int) master->input ()->n_ports ().n_audio ());
	}

	/* a track widened to the instrument's outputs still plays only those
	 * that fit its channels; each output gets a channel of its own, the
	 * one its port sends out */
	if (pi->output_streams ().n_audio () < n && !pi->custom_mapping ()) {
		_route->plugin_preset_output (pi, ChanCount (DataType::AUDIO, n));
	}
	_route->output ()->disconnect (this);
	if (boost::shared_ptr<PannerShell> ps = _route->panner_shell ()) {
		ps->set_bypassed (true);
	}
	if (boost::shared_ptr<AutomationControl> ma = _route->master_assign_control ()) {
		ma->start_touch (_session->transport ().audible_sample ());
		ma->set_value (0.0, Kiln::Controllable::NoGroup);
	}

	RouteList to_group;
	RouteList made;
	for (uint32_t p = 0; p < n; ++p) {
		std::string const& bn = port_bus[p];
		// The first port of a bus makes the route and later ports of the same bus find it here by
		// name. A route left from an earlier fan-out is found the same way and reused.
		boost::shared_ptr<Route> r = _session->routes ().route_by_name (bn);
		if (!r) {
			RouteList rl;
			try {
				if (to_busses) {
					rl = _session->routes ().new_audio_route ((int) busnames[bn], outputs, 0, 1, bn,
										  PresentationInfo::AudioBus,
										  PresentationInfo::max_order);
				} else {
					for (boost::shared_ptr<AudioTrack> const& t :
					     _session->routes ().new_audio_track ((int) busnames[bn], outputs, 0, 1, bn,
										  PresentationInfo::max_order,
										  Normal)) {
						rl.push_back (t);
					}
				}
			} catch (...) {
				// An exception and an empty result are handled alike by the check below.
				rl.clear ();
			}
			if (rl.empty ()) {
				Kiln::error << string_compose (_ ("Fan out: \"%1\" could not be made."), bn) << endmsg;
				// Only routes made in this call are in the list, so a reused route is not removed.
				for (boost::shared_ptr<Route> const& gone : made) {
					_session->routes ().remove_route (gone);
				}
				return;
			}
			r = rl.front ();
			// Done only for a track just made; a track found by name keeps its monitoring setting.
			if (!to_busses) {
				if (boost::shared_ptr<MonitorControl> mc = r->monitoring_control ()) {
					mc->set_value (1.0, Kiln::Controllable::NoGroup);
				}
			}
			/* the session makes routes of at most two channels: a
			 * wider group gets an input for each of its ports */
			while (r->input ()->n_ports ().n_audio () < busnames[bn] &&
			       r->input ()->add_port (std::string (), this, DataType::AUDIO) == 0) {
			}
			// Clears the connections the new input already has. It must come before the connect
			// below and run once per new route, or it would drop ports of the same bus that were
			// already connected.
			r->input ()->disconnect (this);
			made.push_back (r);
		}
		to_group.push_back (r);
		// The channel inside the group picks the input: if port 3 is channel 1 of its group,
		// output 3 goes to audio input 1. A port whose channel has no such input stays
		// unconnected.
		if (boost::shared_ptr<AudioPort> in = r->input ()->audio (port_channel[p])) {
			_route->output ()->connect (p, in->full_name ());
		}
	}

	if (group) {
		// The group carries the instrument's name, so a repeated fan-out adds to the existing
		// group. Gain sharing is switched off only when the group is new, while the colour is set
		// each time.
		RouteGroup* rg = _session->groups ().route_group_by_name (pi->name ());
		if (!rg) {
			rg = new RouteGroup (*_session, pi->name ());
			_session->groups ().add_route_group (rg);
			rg->set_gain (false);
		}
		GroupTabs::set_group_color (rg, _route->presentation_info ().color ());
		for (boost::shared_ptr<Route> const& r : to_group) {
			rg->add (r);
		}
	}
}
