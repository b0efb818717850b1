/*
 * Manages the insert's side chain from the panel: switching it on or off, adding and removing its
 * ports, and choosing what feeds them. refill_sidechain_table rebuilds a table with a row per
 * port, whose button opens the source menu or the routing window. An audio port is fed through
 * port connections, for which add_send_from can create a send, while a MIDI port takes a route
 * directly as its source. Edits made here run inside config_change, and changed connections queue
 * a refresh through queue_idle_update.
 */
#include "processors/plugin_pin_widget.h"

#include <algorithm>
#include <cstdint>

#include <gtkmm/menuitem.h>
#include <gtkmm/separatormenuitem.h>

#include <glibmm/markup.h>

#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/file_utils.h"
#include "sorrel/audioengine.h"
#include "sorrel/automation_control.h"
#include "sorrel/io.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/port.h"
#include "sorrel/port_manager.h"
#include "sorrel/route.h"
#include "sorrel/send.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"

#include "config/i18n.h"
#include "config/program_name.h"
#include "config/utils.h"
#include "routing/io_selector.h"

using namespace SORREL;

namespace {

/* the engine's own answer first: the window may live without the
 * application (the notice of a stopped engine otherwise) */
bool
engine_running ()
{
	AudioEngine* e = AudioEngine::instance ();
	return (e && e->running ()) || SORREL_UI_UTILS::engine_is_running ();
}

} // namespace

void
PluginPinWidget::toggle_sidechain ()
{
	config_change (_ ("change sidechain"), [&] () {
		/* a new side chain has one audio port fed by nothing: its row in the
		 * side-chain table chooses what feeds it */
		boost::shared_ptr<Route> r = own_route ();
		// With no route the test fails at once, so the dialog appears for that as well as for a
		// change the route turns down.
		if (!r || !r->add_remove_sidechain (_insert, !_insert->has_sidechain ())) {
			error_message_dialog (_ ("Failed to toggle sidechain."));
		}
	});
}

void
PluginPinWidget::refill_sidechain_table ()
{
	for (Gtk::Widget* w : _sidechain_table.get_children ()) {
		_sidechain_table.remove (*w);
	}
	// The boxes of these controls are out of the table by now, so the controls can go. resize then
	// shrinks the grid to one cell, and attach grows it again as rows are added.
	_sidechain_controls.clear ();
	_sidechain_table.resize (1, 1);
	const ChanCount n = _insert->n_sidechain_ports ();
	const bool can_remove = n.n_audio () + n.n_midi () > 1;
	uint32_t row = 0;
	for (uint32_t p = 0; p < n.n_midi (); ++p) {
		row += add_port_to_table (true, p, row, can_remove);
	}
	for (uint32_t p = 0; p < n.n_audio (); ++p) {
		row += add_port_to_table (false, p, row, can_remove);
	}
	_sidechain_table.show_all ();
}

// Shortens a port name for display. A pretty name from the engine wins and is cut at the first
// slash; without a slash find gives npos and the whole name stays. Otherwise system:capture_3
// becomes 3, system:midi_capture_2 becomes M 2, and the program's own ports lose their prefix;
// strip also cuts those at the slash, so Bass/out 1 becomes Bass. Other names pass unchanged.
std::string
PluginPinWidget::port_label (std::string const& port_name, bool strip)
{
	const std::string prefix = Kiln::downcase (PROGRAM_NAME) + ":";
	if (AudioEngine* e = AudioEngine::instance ()) {
		const std::string pretty = e->get_pretty_name_by_name (port_name);
		if (!pretty.empty ()) {
			return pretty.substr (0, pretty.find ('/'));
		}
	}
	const std::string capture = "system:capture_", midi_capture = "system:midi_capture_";
	if (port_name.compare (0, capture.size (), capture) == 0) {
		return port_name.substr (capture.size ());
	}
	if (port_name.compare (0, midi_capture.size (), midi_capture) == 0) {
		return "M " + port_name.substr (midi_capture.size ());
	}
	if (port_name.compare (0, prefix.size (), prefix) == 0) {
		const std::string rest = port_name.substr (prefix.size ());
		return strip ? rest.substr (0, rest.find ('/')) : rest;
	}
	return port_name;
}

uint32_t
PluginPinWidget::add_port_to_table (bool midi, uint32_t port, uint32_t row, bool can_remove)
{
	const DataType type = midi ? DataType::MIDI : DataType::AUDIO;
	const PluginInsert::SidechainFeed feed = _insert->sidechain_port_source (type, port);
	const boost::shared_ptr<IO> io = _insert->sidechain_input ();
	/* an audio port is a port of the side chain's input, fed by what is
	 * connected to it; a MIDI port only by its source route */
	const boost::shared_ptr<AudioPort> p = !midi && io ? io->audio (port) : boost::shared_ptr<AudioPort> ();
	std::vector<std::string> connections;
	if (p) {
		p->get_connections (connections);
	}
	std::string tooltip = p ? std::string (Glib::Markup::escape_text (p->full_name ()))
				: string_compose (midi ? _ ("MIDI side chain %1") : _ ("Side chain %1"), port + 1);
	std::string text;
	// Stays true while the connections share one stripped label, so Bass/out 1 and Bass/out 2
	// count as the single source Bass. It decides whether sends are searched for at the end.
	bool single_source = true;
	for (std::string const& c : connections) {
		if (text.empty ()) {
			text = port_label (c, true);
		} else if (port_label (c, true) != text) {
			text = "...";
			single_source = false;
			break;
		}
	}
	if (connections.size () == 1) {
		tooltip += " &lt;- ";
		text = port_label (connections.front (), false);
	} else if (connections.size () > 1) {
		tooltip += " &lt;- ";
	} else if (feed.source) {
		/* fed by a route's channels in the engine */
		text = feed.source->name ();
		// Channels count from 0 but are shown from 1: channel 0 of Bass reads Bass 1.
		if (!midi && feed.channel != PluginInsert::all_channels) {
			text += " " + std::to_string (feed.channel + 1);
		}
		tooltip += " &lt;- " + Glib::Markup::escape_text (text);
		single_source = false;
	} else {
		text = "-";
		single_source = false;
	}
	// Runs after the tooltip has taken the route's name, so underscores survive there.
	std::replace (text.begin (), text.end (), '_', ' ');
	for (std::string const& c : connections) {
		tooltip += Glib::Markup::escape_text (c) + " ";
	}
	SorrelWidgets::SorrelButton* b = Gtk::manage (new SorrelWidgets::SorrelButton (text));
	b->set_name ("pinrouting sidechain");
	/* a long source name must not widen the panel */
	b->set_text_ellipsize (Pango::ELLIPSIZE_MIDDLE);
	b->set_layout_ellipsize_width (108 * PANGO_SCALE);
	b->set_tooltip_markup (tooltip);
	// midi and port are captured by value, as the handler outlives this call. Returning false lets
	// the button's own handling go on.
	b->signal_button_press_event ().connect (
		[this, midi, port] (GdkEventButton* ev) {
			/* any press while recording says why nothing happens */
			if (engine_running () && !refused_while_recording () && ev->button == 1) {
				popup_port_menu (midi, port, 1, ev->time);
			}
			return false;
		},
		false);
	b->signal_button_release_event ().connect (
		[this] (GdkEventButton* ev) {
			if (!refused_while_recording () && ev->button == 3) {
				connect_sidechain ();
			}
			return false;
		},
		false);
	_sidechain_table.attach (*b, 0, 1, row, row + 1, Gtk::EXPAND | Gtk::FILL, Gtk::SHRINK);
	SorrelWidgets::SorrelButton* rm = Gtk::manage (new SorrelWidgets::SorrelButton ("-"));
	rm->set_name ("pinrouting sidechain");
	if (can_remove) {
		rm->signal_clicked.connect ([this, type, port] () {
			config_change (_ ("change sidechain"), [&] () {
				if (!refused_while_recording () && !_insert->remove_sidechain_port (type, port)) {
					error_message_dialog (_ ("Failed to remove sidechain port."));
				}
			});
		});
	} else {
		rm->set_sensitive (false);
	}
	_sidechain_table.attach (*rm, 1, 2, row, row + 1, Gtk::FILL, Gtk::SHRINK);
	uint32_t rows = 1;
	if (!single_source || !p) {
		return rows;
	}
	/* a send of another route feeding it: its level, adjustable here */
	const std::string name = p->full_name ();
	boost::shared_ptr<RouteList> routes = _insert->session ().routes ().get_routes ();
	for (boost::shared_ptr<Route> const& r : *routes) {
		for (boost::shared_ptr<Processor> const& proc : r->processors ()) {
			boost::shared_ptr<Send> send = boost::dynamic_pointer_cast<Send> (proc);
			if (!send || !send->output () || !send->output ()->connected_to (name) ||
			    !send->gain_control ()) {
				continue;
			}
			_sidechain_controls.emplace_back (new Control (send->gain_control (), _ ("Send"), _session));
			++row;
			++rows;
			_sidechain_table.attach (_sidechain_controls.back ()->box (), 0, 2, row, row + 1,
						 Gtk::EXPAND | Gtk::FILL, Gtk::SHRINK);
			break;
		}
	}
	// Tells the caller how far to advance. With the port at row 2 and two sends, the faders take
	// rows 3 and 4 and 3 is returned, so the next port starts at row 5.
	return rows;
}

void
PluginPinWidget::add_sidechain_port (bool midi)
{
	config_change (_ ("change sidechain"), [&] () {
		if (!refused_while_recording () &&
		    !_insert->add_sidechain_port (midi ? DataType::MIDI : DataType::AUDIO)) {
			error_message_dialog (_ ("Failed to add sidechain port."));
		}
	});
}

// True if a send of r is connected to one of the ports of the side chain's input, not just the
// port whose menu is open, so popup_port_menu leaves out a route that feeds a neighbouring port.
bool
PluginPinWidget::sends_to_sidechain (Route const& r) const
{
	const boost::shared_ptr<IO> io = _insert->sidechain_input ();
	if (!io) {
		return false;
	}
	for (boost::shared_ptr<Processor> const& proc : r.processors ()) {
		boost::shared_ptr<Send> send = boost::dynamic_pointer_cast<Send> (proc);
		if (!send || !send->output ()) {
			continue;
		}
		for (Port* p : io->ports ()) {
			if (send->output ()->connected_to (p->full_name ())) {
				return true;
			}
		}
	}
	return false;
}

bool
PluginPinWidget::popup_port_menu (bool midi, uint32_t port, guint button, guint32 time)
{
	const DataType type = midi ? DataType::MIDI : DataType::AUDIO;
	_input_menu.items ().clear ();
	auto append = [this] (Gtk::MenuItem* item) {
		_input_menu.append (*Gtk::manage (item));
		item->show ();
	};
	const boost::shared_ptr<Route> own = own_route ();
	const boost::shared_ptr<Route> source = _insert->sidechain_port_source (type, port).source;
	const boost::shared_ptr<IO> io = _insert->sidechain_input ();
	const boost::shared_ptr<AudioPort> p = !midi && io ? io->audio (port) : boost::shared_ptr<AudioPort> ();
	// The port may go while the menu is open, so the handlers hold weak pointers and lock them
	// when chosen. For a MIDI port p is null and the lock yields nothing, which leaves only the
	// source route to clear.
	const boost::weak_ptr<Port> wp (p);
	if (source || (p && p->connected ())) {
		Gtk::MenuItem* d = new Gtk::MenuItem (_ ("Disconnect"));
		d->signal_activate ().connect ([this, type, port, wp] () {
			if (refused_while_recording ()) {
				return;
			}
			config_change (_ ("change sidechain"), [&] () {
				if (boost::shared_ptr<Port> p = wp.lock ()) {
					p->disconnect_all ();
				}
				if (_insert->sidechain_port_source (type, port).source) {
					_insert->set_sidechain_port_source (type, port, boost::shared_ptr<Route> (), 0);
				}
			});
		});
		append (d);
		append (new Gtk::SeparatorMenuItem);
	}
	uint32_t added = 0;
	RouteList routes = _insert->session ().routes ().get_routelist (true, PresentationInfo::MixerRoutes);
	// own is tested first because later tests dereference it; with no own route no source is
	// offered. Leaving out the routes that own feeds avoids a loop back into this insert.
	for (boost::shared_ptr<Route> const& r : routes) {
		/* not its own route, one it feeds, one feeding this side chain
		 * already, nor one without what the port takes */
		if (!own || r == own || own->feeds (*r) || r == source || sends_to_sidechain (*r) ||
		    (midi ? !r->takes_midi () : r->n_buffers () == 0)) {
			continue;
		}
		// The false turns mnemonics off, so an underscore in a route's name is shown as it is.
		Gtk::MenuItem* item = new Gtk::MenuItem (r->name (), false);
		boost::weak_ptr<Route> wr (r);
		if (midi) {
			/* a send carries no MIDI: the port takes the route's own */
			item->signal_activate ().connect ([this, wr, type, port] () {
				config_change (_ ("change sidechain"), [&] () {
					const boost::shared_ptr<Route> r = wr.lock ();
					const boost::shared_ptr<Route> own = own_route ();
					// A route that has gone since the menu opened is passed over in silence; the
					// dialog is for a source the insert does not accept.
					if (r && own && !refused_while_recording () &&
					    !_insert->set_sidechain_port_source (
						    type, port, r, PluginInsert::all_channels, own.get ())) {
						error_message_dialog (_ ("Failed to toggle sidechain."));
					}
				});
			});
		} else {
			item->signal_activate ().connect ([this, wp, wr] () { add_send_from (wp, wr); });
		}
		append (item);
		++added;
	}
	if (added > 0) {
		append (new Gtk::SeparatorMenuItem);
	}
	Gtk::MenuItem* grid = new Gtk::MenuItem (_ ("Routing Grid"));
	grid->signal_activate ().connect ([this] () { connect_sidechain (); });
	append (grid);
	_input_menu.popup (button, time);
	return true;
}

void
PluginPinWidget::add_send_from (boost::weak_ptr<Port> wp, boost::weak_ptr<Route> wr)
{
	config_change (_ ("change sidechain"), [&] () {
		if (refused_while_recording ()) {
			return;
		}
		const boost::shared_ptr<Port> p = wp.lock ();
		const boost::shared_ptr<Route> r = wr.lock ();
		const boost::shared_ptr<IO> io = _insert->sidechain_input ();
		if (!p || !r || !io || !io->has_port (p->full_name ())) {
			return;
		}
		Session& s = _insert->session ();
		std::string name;
		// Counts up until the session accepts a name: if send 1 and send 2 are taken, the third
		// pass settles on send 3.
		for (int n = 1; name.empty (); ++n) {
			const std::string c = string_compose ("%1 %2", _ ("send"), n);
			if (s.routes ().io_name_is_legal (c)) {
				name = c;
			}
		}
		boost::shared_ptr<Send> send = Send::create_external (s, r, name);
		// Port registration can fail, so it comes before disconnect_all: on the early return the
		// port still has its present connections and the route has no new processor.
		try {
			/* the IO changes its ports between cycles itself */
			send->ensure_io (r->n_buffers ());
		} catch (PortManager::PortRegistrationFailure const& e) {
			Kiln::error << string_compose (_ ("Cannot set up new send: %1"), e.what ()) << endmsg;
			return;
		}
		// Reuses the number that ends the name: in send 3 the last non-digit is the space at 4, so
		// substr gives 3 and a send from Bass is labelled SC Bass (3).
		const std::string::size_type k = name.find_last_not_of ("0123456789");
		if (k != std::string::npos) {
			send->output ()->set_pretty_name (
				string_compose (_ ("SC %1 (%2)"), r->name (), name.substr (k + 1)));
		}
		// The new send replaces whatever was connected to the port. Each of its outputs of the
		// port's type is joined, so a route with two audio buffers makes two connections to the
		// one port.
		p->disconnect_all ();
		for (Port* o : send->output ()->ports ()) {
			if (o->type () == p->type ()) {
				p->connect (o->full_name ());
			}
		}
		/* it goes again when the port lets go of it */
		send->set_remove_on_disconnect (true);
		/* before the fader: first in the route's chain */
		r->add_processor (send, 0);
		queue_idle_update ();
	});
}

// The window is built on first use and kept; later calls raise it if it is visible and present it
// otherwise.
void
PluginPinWidget::connect_sidechain ()
{
	if (!_sidechain_io_window) {
		_sidechain_io_window.reset (
			new IOSelectorWindow (&_insert->session (), _insert->sidechain_input (), false));
	}
	if (_sidechain_io_window->get_visible ()) {
		_sidechain_io_window->get_toplevel ()->get_window ()->raise ();
	} else {
		_sidechain_io_window->present ();
	}
}

// Either name may be empty and is skipped then; one end on the side chain's input is enough to
// queue a refresh.
void
PluginPinWidget::port_connected_or_disconnected (std::string const& a, std::string const& b)
{
	const boost::shared_ptr<IO> io = _insert->sidechain_input ();
	if (io && ((!a.empty () && io->has_port (a)) || (!b.empty () && io->has_port (b)))) {
		queue_idle_update ();
	}
}
