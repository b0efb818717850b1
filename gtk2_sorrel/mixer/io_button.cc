/*
 * Works out the text and tooltip of a strip's input or output button and fills the menu that
 * reconnects that input or output. set_route() binds the button and subscribes to engine, IO, name
 * and bundle changes; each notice ends in refresh(), which redraws through update() unless a hook
 * takes over. update() copies ports and connections into a plain source struct, and make_label()
 * or make_monitor_label() turns that into strings. A press passes press_allowed(), then
 * fill_menu() builds the entries afresh, and a chosen bundle goes to bundle_chosen(). PortOwners
 * is a cache shared by all buttons, mapping port names to routes so that a label need not ask
 * every route.
 */
#include "mixer/io_button.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>
#include <unordered_set>

#include <gtkmm/menuitem.h>
#include <gtkmm/separatormenuitem.h>

#include "guikit/gtk_ui.h"
#include "guikit/utils.h"
#include "kiln/compose.h"
#include "sorrel/async_midi_port.h"
#include "sorrel/audioengine.h"
#include "sorrel/bundle.h"
#include "sorrel/io.h"
#include "sorrel/midi_port.h"
#include "sorrel/midi_track.h"
#include "sorrel/port.h"
#include "sorrel/port_engine.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_bundles.h"
#include "sorrel/session_ports.h"
#include "sorrel/session_record.h"
#include "sorrel/session_routes.h"

#include "config/i18n.h"
#include "config/sorrel_message_dialog.h"
#include "config/utils.h"
#include "lanes/route_ui.h"

using boost::shared_ptr;
using SORREL::Bundle;
using SORREL::DataType;

namespace {

// The order matters: guess_main_type() falls back to the first of these types that has a port, so
// audio wins over MIDI, and the menus list their entries in the same order.
DataType const main_types[] = { DataType::AUDIO, DataType::MIDI };

// "Drums/audio_out 1" gives "audio_out 1"; a name without a slash comes back whole.
std::string
short_port_name (std::string const& n)
{
	std::string::size_type const s = n.find ('/');
	return s == std::string::npos ? n : n.substr (s + 1);
}

// "synth:out_1" gives "synth". Without a colon find() returns npos, and substr() then yields the
// whole name.
std::string
client_of (std::string const& n)
{
	return n.substr (0, n.find (':'));
}

/* every port of the main type to the physical port it is connected to:
 * its pretty name, or what follows the marker in its full name */
std::string
physical_label (IOButton::LabelSource const& src, DataType main)
{
	if (!src.physical_ports) {
		return std::string ();
	}
	std::vector<std::pair<std::string, std::string>> const phys = src.physical_ports (main);
	// With an empty pretty name, an input fed from "system:capture_3" shows "3", the part behind
	// the marker.
	std::string const marker = src.input ? "capture_" : "playback_";
	std::string label;
	for (IOButton::PortInfo const& p : src.ports) {
		if (p.type != main) {
			continue;
		}
		std::string piece;
		// The first physical port found among the connections decides. The caller has already made
		// sure that each port of the main type has exactly one connection, so there is no second
		// candidate to lose.
		for (auto const& ph : phys) {
			if (std::find (p.connections.begin (), p.connections.end (), ph.first) ==
			    p.connections.end ()) {
				continue;
			}
			piece = ph.second;
			std::string::size_type const m = ph.first.find (marker);
			if (piece.empty () && m != std::string::npos) {
				piece = ph.first.substr (m + marker.size ());
			}
			break;
		}
		// One port without a physical partner voids the whole label, so that make_label() goes on
		// to the client's name instead of showing half a list.
		if (piece.empty ()) {
			return std::string ();
		}
		label += (label.empty () ? "" : "/") + piece;
	}
	return label;
}

/* the one client that every port of the main type goes to, each to a
 * port of its own */
std::string
client_label (IOButton::LabelSource const& src, DataType main)
{
	std::vector<std::string> seen;
	for (IOButton::PortInfo const& p : src.ports) {
		if (p.type != main) {
			continue;
		}
		// front() needs a connection to be there: make_label() calls this only when each port of
		// the main type has exactly one.
		std::string const& c = p.connections.front ();
		// Two ports on the same target are refused as well. "synth:in_1" and "synth:in_2" give
		// "synth", but "synth:in_1" twice gives an empty string and the label falls back to a
		// count.
		if (std::find (seen.begin (), seen.end (), c) != seen.end ()) {
			return std::string ();
		}
		if (!seen.empty () && client_of (c) != client_of (seen.front ())) {
			return std::string ();
		}
		seen.push_back (c);
	}
	return seen.empty () ? std::string () : client_of (seen.front ());
}

/* every MIDI port of the bundle takes that one port and no other */
bool
only_from (Bundle const& b, SORREL::AudioEngine& e, std::string const& source)
{
	// Stays false for a bundle without MIDI ports, so that an empty check does not pass for a
	// match.
	bool any = false;
	for (uint32_t c = 0; c < b.n_total (); ++c) {
		if (b.channel_type (c) != DataType (DataType::MIDI)) {
			continue;
		}
		for (std::string const& p : b.channel_ports (c)) {
			std::vector<std::string> has;
			e.get_connections (p, has);
			if (has.size () != 1 || has.front () != source) {
				return false;
			}
			any = true;
		}
	}
	return any;
}

void
add_separator (Gtk::Menu& m)
{
	m.append (*Gtk::manage (new Gtk::SeparatorMenuItem ()));
}

// The menu owns the item through Gtk::manage, so clearing the menu's items also releases the slot
// and whatever it captured. With mnemonic set, an underscore in the text marks an access key
// instead of being shown.
void
add_item (Gtk::Menu& m, std::string const& text, sigc::slot<void> const& s, bool mnemonic = true)
{
	Gtk::MenuItem* i = Gtk::manage (new Gtk::MenuItem (text, mnemonic));
	i->signal_activate ().connect (s);
	m.append (*i);
}

bool
by_name (shared_ptr<SORREL::Route> const& a, shared_ptr<SORREL::Route> const& b)
{
	return a->name () < b->name ();
}

/* the session's bundles as the menus list them: the user's first */
template <typename Add>
void
for_each_bundle_users_first (SORREL::Session& s, Add add)
{
	shared_ptr<SORREL::SessionBundles::BundleList> bl = s.bundles ().list ();
	// Two passes over the same list keep the session's order within each group. Coming first also
	// lets a user's bundle win when add_bundle_item() meets a later one with the same ports.
	for (bool users : { true, false }) {
		for (auto const& b : *bl) {
			if ((bool) boost::dynamic_pointer_cast<SORREL::UserBundle> (b) == users) {
				add (b);
			}
		}
	}
}

/* Whose input or output each port of the session's routes is, so that a
 * label asks only the routes its connections lead to, not every route.
 * Made again once routes come or go or a route's ports or names change.
 * GUI thread; the notices may come from any thread. */
class PortOwners
{
public:
	static PortOwners& instance ()
	{
		static PortOwners p;
		return p;
	}

	/* the routes with one of the ports on their outputs (or inputs), in
	 * the session's order */
	std::vector<shared_ptr<SORREL::Route>> owners (SORREL::Session& s, std::vector<std::string> const& ports,
						       bool outputs)
	{
		// A rebuild is put off until somebody asks, so a burst of route or port changes costs one
		// pass over the routes, not one for each notice.
		if (&s != _session.load () || _stale.load ()) {
			rebuild (s);
		}
		std::vector<std::pair<size_t, shared_ptr<SORREL::Route>>> found;
		for (std::string const& p : ports) {
			auto i = _by_port.find (p);
			if (i == _by_port.end () && !_not_routes.count (p) && s.engine ().find_port (p)) {
				/* one of ours that came without a notice: look once more */
				rebuild (s);
				i = _by_port.find (p);
				if (i == _by_port.end ()) {
					// Remembered so that the next question about this port does not start another
					// rebuild. The set is emptied by each rebuild, since a later change may give
					// the port to a route.
					_not_routes.insert (p);
				}
			}
			if (i == _by_port.end () || i->second.output != outputs) {
				continue;
			}
			if (shared_ptr<SORREL::Route> r = i->second.route.lock ()) {
				found.push_back (std::make_pair (i->second.index, r));
			}
		}
		// Sorting by the route's index restores the session's order and puts repeats side by side,
		// which the loop below relies on: a stereo connection to one route is found twice with the
		// same index and returned once.
		std::sort (found.begin (), found.end (),
			   [] (auto const& a, auto const& b) { return a.first < b.first; });
		std::vector<shared_ptr<SORREL::Route>> v;
		for (auto const& f : found) {
			if (v.empty () || v.back () != f.second) {
				v.push_back (f.second);
			}
		}
		return v;
	}

private:
	struct Owner {
		size_t index;
		boost::weak_ptr<SORREL::Route> route;
		bool output;
	};

	// Replaces the whole map and all subscriptions. The old connections go first, otherwise routes
	// of the earlier session could still mark the new map as stale.
	void rebuild (SORREL::Session& s)
	{
		_connections.drop_connections ();
		_by_port.clear ();
		_not_routes.clear ();
		_session.store (&s);
		// Cleared before the subscriptions and the scan, not after. A notice that arrives from
		// another thread while the routes are being read then sets the flag again and forces a new
		// pass, instead of being wiped out at the end.
		_stale.store (false);
		auto stale = [this] () { _stale.store (true); };
		s.routes ().RouteAdded.connect_same_thread (_connections, [stale] (SORREL::RouteList&) { stale (); });
		s.routes ().RouteRemoved.connect_same_thread (_connections, stale);
		// Forgetting the pointer as well keeps a later session that happens to get the same
		// address from being taken for this one.
		s.DropReferences.connect_same_thread (_connections, [this] () {
			_stale.store (true);
			_session.store (nullptr);
		});
		size_t index = 0;
		for (shared_ptr<SORREL::Route> const& r : *s.routes ().get_routes ()) {
			r->NameChanged.connect_same_thread (_connections, stale);
			for (shared_ptr<SORREL::IO> const& io : { r->input (), r->output () }) {
				if (!io) {
					continue;
				}
				io->changed.connect_same_thread (_connections, [this] (SORREL::IOChange c, void*) {
					// Only a change of the ports themselves alters who owns what; a mere
					// connection change leaves the map valid.
					if (c.type & SORREL::IOChange::ConfigurationChanged) {
						_stale.store (true);
					}
				});
				io->NameChanged.connect_same_thread (_connections, stale);
				for (SORREL::Port* p : io->ports ()) {
					// Keyed by the full name, since that is compared with the connection names the
					// engine reports. The index is the route's place in the session's list.
					_by_port[p->full_name ()] = Owner { index, r, io == r->output () };
				}
			}
			/* a MIDI track's MIDI output stands beside its output IO */
			if (SORREL::MidiTrack const* t = dynamic_cast<SORREL::MidiTrack const*> (r.get ())) {
				_by_port[t->midi_output ().full_name ()] = Owner { index, r, true };
			}
			++index;
		}
	}

	// Atomic because the notices write these two directly in the thread that emits them. The
	// containers below are touched only by owners() and rebuild(), which stay in the GUI thread.
	std::atomic<SORREL::Session*> _session { nullptr };
	std::atomic<bool> _stale { true };
	std::unordered_map<std::string, Owner> _by_port;
	/* ours, and no route's port when last looked */
	std::unordered_set<std::string> _not_routes;
	Kiln::ScopedConnectionList _connections;
};

} // namespace

// The type that the label and the output menu go by. With favor_connected, the connected port with
// the lowest type number decides: an unconnected audio port beside a connected MIDI port gives
// MIDI. If nothing is connected, the first entry of main_types that has a port is taken, and audio
// when there is no port at all.
DataType
IOButton::guess_main_type (std::vector<PortInfo> const& ports, bool favor_connected)
{
	if (favor_connected) {
		// NIL is the starting value to beat, so this relies on its number being higher than those
		// of the real types. If it is still there after the loop, no port is connected.
		DataType lowest = DataType::NIL;
		for (PortInfo const& p : ports) {
			if (!p.connections.empty () && (uint32_t) p.type < (uint32_t) lowest) {
				lowest = p.type;
			}
		}
		if (lowest.symbol () != DataType::NIL) {
			return lowest;
		}
	}
	for (DataType t : main_types) {
		for (PortInfo const& p : ports) {
			if (p.type == t) {
				return t;
			}
		}
	}
	return DataType::AUDIO;
}

// Tries the most telling name first: a route or user bundle, then physical ports, then a single
// client, and last a bare count. Physical and client names are tried only when each port of the
// main type has one connection, as they could not describe a fan-out. For example, two audio ports
// with two connections each and no matching route or bundle show "*4*".
IOButton::Label
IOButton::make_label (LabelSource const& src)
{
	DataType const main = src.audio_decides ? DataType (DataType::AUDIO) : guess_main_type (src.ports, true);
	// The tooltip is set as markup, so names must be escaped before they are added; a "<" or "&"
	// in a route's name would otherwise break it.
	std::string tooltip = string_compose (src.input ? _ ("<b>INPUT</b> to %1") : _ ("<b>OUTPUT</b> from %1"),
					      Guikit::markup_escape_text (src.route_name));
	std::string const arrow = Guikit::markup_escape_text (src.input ? " <- " : " -> ");
	uint32_t total = 0;
	uint32_t main_count = 0;
	bool each_one = true;
	for (PortInfo const& p : src.ports) {
		for (size_t i = 0; i < p.connections.size (); ++i) {
			// The first connection of a port opens a new line with the port's name, later ones
			// follow after a comma. A port without connections gets no line.
			tooltip += i ? std::string (", ")
				     : "\n" + Guikit::markup_escape_text (short_port_name (p.name)) + arrow;
			tooltip += Guikit::markup_escape_text (p.connections[i]);
		}
		total += (uint32_t) p.connections.size ();
		if (p.type == main) {
			main_count += (uint32_t) p.connections.size ();
			if (p.connections.size () != 1) {
				each_one = false;
			}
		}
	}
	if (total == 0) {
		tooltip += "\n" + std::string (_ ("Disconnected"));
	}

	std::string label;
	// Looks at the main type alone: an output whose only connection is of another type shows a
	// dash followed by the circled plus added below.
	if (main_count == 0) {
		label = "-";
	} else {
		if (src.connected_route_or_bundle) {
			label = src.connected_route_or_bundle (main);
		}
		if (label.empty () && each_one) {
			label = physical_label (src, main);
		}
		if (label.empty () && each_one) {
			label = client_label (src, main);
		}
		if (label.empty ()) {
			label = "*" + std::to_string (total) + "*";
		}
	}
	// The circled plus tells that ports of another type are connected too. Two audio connections
	// and one MIDI connection make total 3 against main_count 2.
	if (total > main_count) {
		label += "\u2295";
	}
	if (src.audio_decides) {
		return Label { label, tooltip };
	}
	return Label { (src.input ? "In: " : "Out: ") + label, tooltip };
}

// Looks at audio ports only and sorts each connection into one of three groups: the program's own,
// the system's, or another client's. A name is shown only if each audio port has one connection
// and a single group accounts for all of them; anything mixed shows the count. No "Out:" goes in
// front.
IOButton::Label
IOButton::make_monitor_label (MonitorLabelSource const& src)
{
	static std::string const system = "system:";
	auto begins = [] (std::string const& s, std::string const& with) {
		// An empty prefix matches nothing, so an unset program prefix or a track prefix not yet
		// found cannot claim a connection.
		return !with.empty () && s.compare (0, with.size (), with) == 0;
	};
	std::string tooltip = string_compose (_ ("<b>OUTPUT</b> from %1"), Guikit::markup_escape_text (src.route_name));
	uint32_t total = 0;
	uint32_t tracks = 0;
	uint32_t systems = 0;
	uint32_t others = 0;
	bool each_one = true;
	std::string track_prefix;
	std::string client_prefix;
	std::string system_list;
	for (PortInfo const& p : src.ports) {
		if (p.type != DataType (DataType::AUDIO)) {
			continue;
		}
		for (size_t i = 0; i < p.connections.size (); ++i) {
			std::string const& c = p.connections[i];
			std::string const pretty =
				begins (c, system) && src.pretty_name ? src.pretty_name (c) : std::string ();
			std::string const shown = pretty.empty () ? c : pretty;
			tooltip += i ? std::string (", ")
				     : "\n" + Guikit::markup_escape_text (short_port_name (p.name)) +
						   Guikit::markup_escape_text (" -> ");
			tooltip += Guikit::markup_escape_text (shown);

			if (begins (c, src.program_prefix)) {
				// The first connection with a slash fixes the route to compare with. With "app:"
				// as program prefix, "app:Drums/in 1" gives "app:Drums/"; a later "app:Bass/in 1"
				// is not counted, so tracks stays below total and no route's name is shown.
				if (track_prefix.empty () && c.find ('/') != std::string::npos) {
					track_prefix = c.substr (0, c.find ('/') + 1);
				}
				if (track_prefix.empty () || begins (c, track_prefix)) {
					++tracks;
				}
			} else if (!pretty.empty () || begins (c, system)) {
				/* "system:playback_" is 16 long; a shorter system name
				 * shows what follows "system:" */
				std::string const piece =
					!pretty.empty () ? pretty : c.substr (c.size () > 16 ? 16 : system.size ());
				system_list += (system_list.empty () ? "" : "/") + piece;
				++systems;
			} else {
				// The first foreign connection sets the client. The colon is kept in the prefix so
				// that "synth2:in" is not counted as a port of "synth:".
				if (client_prefix.empty ()) {
					std::string::size_type const colon = c.find (':');
					client_prefix = colon == std::string::npos ? c : c.substr (0, colon + 1);
				}
				if (begins (c, client_prefix)) {
					++others;
				}
			}
			++total;
		}
		if (p.connections.size () != 1) {
			each_one = false;
		}
	}
	if (total == 0) {
		tooltip += "\n" + std::string (_ ("Disconnected"));
	}

	std::string label;
	if (each_one && total > 0) {
		if (tracks == total && track_prefix.find ('/') != std::string::npos) {
			// Takes off the slash and then the program's prefix: "app:Drums/" becomes "app:Drums"
			// and then "Drums".
			std::string t = track_prefix.substr (0, track_prefix.size () - 1);
			if (begins (t, src.program_prefix)) {
				t = t.substr (src.program_prefix.size ());
			}
			label = t;
		} else if (systems == total) {
			label = system_list;
		} else if (others == total) {
			label = client_prefix.substr (0, client_prefix.size () - 1);
		}
	}
	if (label.empty ()) {
		label = total == 0 ? std::string ("-") : "*" + std::to_string (total) + "*";
	}
	return Label { label, tooltip };
}

// Ports and connections are copied at once, while the two lookups are callbacks that run only if
// make_label() needs them. They hold the session by plain pointer, so the result must not outlive
// the session.
IOButton::LabelSource
IOButton::label_source (SORREL::Session& s, SORREL::Route const& r, bool input)
{
	LabelSource src;
	src.input = input;
	src.route_name = r.name ();
	shared_ptr<SORREL::IO> io = input ? r.input () : r.output ();
	for (SORREL::Port* p : io->ports ()) {
		PortInfo pi { p->name (), p->type (), {} };
		p->get_connections (pi.connections);
		src.ports.push_back (pi);
	}
	SORREL::Session* sp = &s;
	src.connected_route_or_bundle = [sp, io, input] (DataType t) -> std::string {
		shared_ptr<Bundle> mine = io->bundle ();
		SORREL::AudioEngine& e = sp->engine ();
		/* a route's bundle takes every channel of the type: the routes
		 * the first such port goes to are the only ones to ask */
		std::vector<std::string> first;
		for (uint32_t c = 0; c < mine->n_total (); ++c) {
			if (t.symbol () == DataType::NIL || mine->channel_type (c) == t) {
				for (std::string const& p : mine->channel_ports (c)) {
					e.get_connections (p, first);
				}
				break;
			}
		}
		// The last argument is the side to look for, which is the opposite of ours: an input is
		// fed by outputs, so input being true asks for owners of output ports.
		for (auto const& o : PortOwners::instance ().owners (*sp, first, input)) {
			SORREL::MidiTrack const* mt = dynamic_cast<SORREL::MidiTrack const*> (o.get ());
			// That MIDI output is not part of the track's output IO, so comparing bundles below
			// would not find it; it is checked by port name instead.
			if (input && mt && t == DataType (DataType::MIDI) &&
			    only_from (*mine, e, mt->midi_output ().full_name ())) {
				return o->name ();
			}
			shared_ptr<Bundle> b = input ? o->output ()->bundle () : o->input ()->bundle ();
			if (mine->connected_to (b, e, t, true)) {
				return o->name ();
			}
		}
		shared_ptr<SORREL::SessionBundles::BundleList> bundles = sp->bundles ().list ();
		// Reached only when no route matched, so a route's name takes precedence over a user
		// bundle with the same ports.
		for (auto const& b : *bundles) {
			if (boost::dynamic_pointer_cast<SORREL::UserBundle> (b) && mine->connected_to (b, e, t, true)) {
				return b->name ();
			}
		}
		return std::string ();
	};
	src.physical_ports = [sp, input] (DataType t) {
		SORREL::AudioEngine& e = sp->engine ();
		std::vector<std::string> names;
		if (input) {
			e.get_physical_inputs (t, names);
		} else {
			e.get_physical_outputs (t, names);
		}
		std::vector<std::pair<std::string, std::string>> v;
		for (std::string const& n : names) {
			// The full name is what connections are matched against; the pretty name is what gets
			// shown, if there is one.
			v.push_back (std::make_pair (n, e.get_pretty_name_by_name (n)));
		}
		return v;
	};
	return src;
}

IOButton::IOButton (bool input)
	: _input (input)
{
	set_name ("mixer strip button");
	set_text (input ? "In: -" : "Out: -");
}

IOButton::~IOButton ()
{
	_connections.drop_connections ();
}

shared_ptr<SORREL::IO>
IOButton::io () const
{
	if (!_route) {
		return shared_ptr<SORREL::IO> ();
	}
	return _input ? _route->input () : _route->output ();
}

// Binds the button to a route, or to none. The old subscriptions go first so that no notice about
// the former route redraws the new one, and an empty route returns before anything is read from
// it. The handlers are queued to the GUI event loop, because the signals may be emitted elsewhere.
void
IOButton::set_route (shared_ptr<SORREL::Route> r, RouteUI* ui)
{
	_connections.drop_connections ();
	_menu_bundles.clear ();
	_route = r;
	_route_ui = ui;
	_session = r ? &r->session () : nullptr;
	if (!r) {
		set_text (_owner != StripOwner ? _ ("Output") : _input ? "In: -" : "Out: -");
		set_tooltip_text (std::string ());
		return;
	}
	Kiln::EventLoop* gui = Guikit::UI::instance ();
	// The engine reports changes on all ports, so the handler must filter out those that do not
	// concern this IO.
	_session->engine ().PortConnectedOrDisconnected.connect (
		_connections, invalidator (*this),
		[this] (std::string a, std::string b, bool) { port_connected_or_disconnected (a, b); }, gui);
	io ()->changed.connect (
		_connections, invalidator (*this), [this] (SORREL::IOChange, void*) { io_changed (); }, gui);
	/* names that the label and the tooltip show */
	_route->NameChanged.connect (
		_connections, invalidator (*this), [this] () { refresh (); }, gui);
	_session->bundles ().BundleAddedOrRemoved.connect (
		_connections, invalidator (*this), [this] () { refresh (); }, gui);
	update ();
}

void
IOButton::update ()
{
	if (!_route || !_session) {
		return;
	}
	Label l;
	if (_owner == MonitorOwner) {
		MonitorLabelSource src;
		src.route_name = _route->name ();
		for (SORREL::Port* p : _route->output ()->ports ()) {
			PortInfo pi { p->name (), p->type (), {} };
			p->get_connections (pi.connections);
			src.ports.push_back (pi);
		}
		SORREL::AudioEngine* e = &_session->engine ();
		src.pretty_name = [e] (std::string const& n) { return e->get_pretty_name_by_name (n); };
		src.program_prefix = RouteUI::program_port_prefix;
		l = make_monitor_label (src);
	} else {
		LabelSource src = label_source (*_session, *_route, _input);
		// Must be set before the label is made: a foldback button goes by its audio ports even if
		// only MIDI is connected, and shows no "Out:" in front.
		src.audio_decides = _owner == FoldbackOwner;
		l = make_label (src);
	}
	set_text (l.text);
	set_tooltip_markup (l.tooltip);
}

// A hook replaces the redraw instead of adding to it: whoever sets _refresh has to call update()
// there if the text is to change. set_route() calls update() directly and does not go through the
// hook.
void
IOButton::refresh ()
{
	if (_refresh) {
		_refresh ();
	} else {
		update ();
	}
}

void
IOButton::io_changed ()
{
	refresh ();
}

void
IOButton::port_connected_or_disconnected (std::string const& a, std::string const& b)
{
	shared_ptr<SORREL::IO> i = io ();
	if (!i) {
		return;
	}
	/* no names: the back end told of changes made elsewhere */
	if ((a.empty () && b.empty ()) || i->has_port (a) || i->has_port (b)) {
		io_changed ();
	}
}

bool
IOButton::on_button_press_event (GdkEventButton* ev)
{
	if (_owner == MonitorOwner && !_session) {
		SorrelMessageDialog msg (_ ("No session - no I/O changes are possible"), false, Gtk::MESSAGE_INFO,
					 Gtk::BUTTONS_OK, true);
		msg.run ();
		return true;
	}
	if (!_route) {
		return SorrelButton::on_button_press_event (ev);
	}
	if (!press_allowed ()) {
		return true;
	}
	if (ev->button == 3) {
		/* the release opens the routing window */
		return false;
	}
	// A double click also arrives as a press event of another type; it is swallowed here so that
	// the menu is not built and opened a second time.
	if (ev->button != 1 || ev->type != GDK_BUTTON_PRESS) {
		return true;
	}
	fill_menu ();
	if (_owner == MonitorOwner) {
		_menu.popup (1, ev->time);
		return true;
	}
	Guikit::anchored_menu_popup (&_menu, this, std::string (), 1, ev->time);
	return true;
}

bool
IOButton::on_button_release_event (GdkEventButton* ev)
{
	if (_route && _route_ui && ev->button == 3) {
		if (_input) {
			_route_ui->edit_input_configuration ();
		} else {
			_route_ui->edit_output_configuration ();
		}
	} else if (_route && _routing_grid && ev->button == 3) {
		_routing_grid ();
	}
	SorrelButton::on_button_release_event (ev);
	return false;
}

// Besides deciding, this empties the input menu, and build_input_menu() relies on that: it only
// appends. Call this before fill_menu(), as the press handler and build_menu() do, or the entries
// pile up. Outside the monitor section it needs a route to be set.
bool
IOButton::press_allowed ()
{
	if (_input) {
		_menu.set_name ("SorrelContextMenu");
		_menu.items ().clear ();
	}
	if (_owner == MonitorOwner) {
		/* the section asks for a session only, which it has by now */
		return true;
	}
	if (!SORREL_UI_UTILS::engine_is_running ()) {
		return false;
	}
	/* while recording, an armed track keeps its input */
	shared_ptr<SORREL::AutomationControl> rec =
		_route->is_track () ? _route->rec_enable_control () : shared_ptr<SORREL::AutomationControl> ();
	// Refuses only if all of this holds: an input button, recording in progress, and a track whose
	// record-enable control exists and is on. Outputs can be changed while recording.
	return !(_input && _session->record ().actively_recording () && rec && rec->get_value () != 0);
}

void
IOButton::fill_menu ()
{
	if (_input) {
		build_input_menu ();
	} else if (_owner == MonitorOwner) {
		build_monitor_output_menu ();
	} else {
		build_output_menu ();
	}
	_menu.show_all ();
}

// Does what a left press does, without popping the menu up. False means that nothing was built,
// because there is no route or a change is not allowed now.
bool
IOButton::build_menu ()
{
	if (!_route || !press_allowed ()) {
		return false;
	}
	fill_menu ();
	return true;
}

void
IOButton::build_input_menu ()
{
	add_item (_menu, _ ("Disconnect"), [this] () {
		if (_route_ui) {
			_route_ui->disconnect_input ();
		}
	});
	add_separator (_menu);
	// The count with just "Disconnect" and its separator, which is 2. If it is unchanged after the
	// sources have been offered, the separator is removed again, as another one follows directly.
	size_t const fixed = _menu.items ().size ();
	_menu_bundles.clear ();

	for_each_bundle_users_first (*_session,
				     [this] (shared_ptr<Bundle> const& b) { maybe_add_bundle_to_input_menu (b); });
	// A copy, because sorting the list in place would reorder the one that the session hands out.
	SORREL::RouteList routes (*_session->routes ().get_routes ());
	routes.sort (by_name);
	for (auto const& r : routes) {
		maybe_add_bundle_to_input_menu (r->output ()->bundle ());
	}
	add_ports_to_input_menu ();
	if (_menu.items ().size () == fixed) {
		_menu.items ().pop_back ();
	}

	add_separator (_menu);
	bool added = false;
	for (DataType t : main_types) {
		if (_route->input ()->can_add_port (t)) {
			add_item (_menu,
				  string_compose (_ ("Add %1 port"),
						  t.symbol () == DataType::AUDIO ? _ ("audio") : _ ("MIDI")),
				  [this, t] () { _route->input ()->add_port (std::string (), this, t); });
			added = true;
		}
	}
	if (added) {
		add_separator (_menu);
	}
	add_item (_menu, _ ("Routing Grid"), [this] () {
		if (_route_ui) {
			_route_ui->edit_input_configuration ();
		}
	});
}

void
IOButton::build_output_menu ()
{
	_menu.set_name ("SorrelContextMenu");
	_menu.items ().clear ();
	_menu_bundles.clear ();
	add_item (_menu, _ ("Disconnect"), [this] () {
		if (_route_ui) {
			_route_ui->disconnect_output ();
		} else if (shared_ptr<SORREL::IO> i = io ()) {
			/* the monitor section's button has no route view */
			i->disconnect (this);
		}
	});
	add_separator (_menu);
	size_t const fixed = _menu.items ().size ();

	// A foldback bus is offered the session's bundles only, neither the master nor other routes,
	// and is matched by its audio channels.
	bool const bundles_only = _owner == FoldbackOwner;
	DataType const main = bundles_only ? DataType (DataType::AUDIO)
					   : guess_main_type (label_source (*_session, *_route, false).ports, true);
	if (!bundles_only) {
		// Offered first so that it heads the list; if its input turns up again further down,
		// add_bundle_item() drops the repeat.
		if (shared_ptr<SORREL::Route> m = _session->routes ().master_out ()) {
			maybe_add_bundle_to_output_menu (m->input ()->bundle (), main);
		}
		SORREL::RouteList routes =
			_session->routes ().get_routelist (false, SORREL::PresentationInfo::MixerRoutes);
		routes.sort (by_name);
		for (auto const& r : routes) {
			maybe_add_bundle_to_output_menu (r->input ()->bundle (), main);
		}
	}
	for_each_bundle_users_first (*_session,
				     [&] (shared_ptr<Bundle> const& b) { maybe_add_bundle_to_output_menu (b, main); });
	if (_menu.items ().size () == fixed) {
		_menu.items ().pop_back ();
	}
	add_separator (_menu);
	add_item (_menu, _ ("Routing Grid"), [this] () {
		if (_route_ui) {
			_route_ui->edit_output_configuration ();
		} else if (_routing_grid) {
			_routing_grid ();
		}
	});
}

void
IOButton::build_monitor_output_menu ()
{
	_menu.set_name ("SorrelContextMenu");
	_menu.items ().clear ();
	_menu_bundles.clear ();
	add_item (_menu, _ ("Disconnect"), [this] () {
		if (shared_ptr<SORREL::IO> i = io ()) {
			i->disconnect (this);
		}
	});
	add_separator (_menu);
	size_t const fixed = _menu.items ().size ();

	for_each_bundle_users_first (*_session,
				     [this] (shared_ptr<Bundle> const& b) { maybe_add_bundle_to_monitor_menu (b); });
	SORREL::RouteList routes (*_session->routes ().get_routes ());
	routes.sort (by_name);
	for (auto const& r : routes) {
		maybe_add_bundle_to_monitor_menu (r->input ()->bundle ());
	}
	if (_menu.items ().size () == fixed) {
		_menu.items ().pop_back ();
	}
	add_separator (_menu);
	add_item (_menu, _ ("Routing Grid"), [this] () {
		if (_routing_grid) {
			_routing_grid ();
		}
	});
}

// Stricter than the strip's output menu: the channel counts of all types must agree, not only
// those of the main type. The bus's own input is left out, as choosing it would feed the bus into
// itself.
void
IOButton::maybe_add_bundle_to_monitor_menu (shared_ptr<Bundle> b)
{
	if (!b->ports_are_inputs () || b->nchannels () != _route->output ()->n_ports ()) {
		return;
	}
	if (*b == *_route->input ()->bundle ()) {
		return;
	}
	for (auto const& o : _menu_bundles) {
		if (b->has_same_ports (o)) {
			return;
		}
	}
	_menu_bundles.push_back (b);
	std::string name = b->name ();
	// This entry is added with mnemonics on, where an underscore would vanish and mark an access
	// key, so it is shown as a space.
	std::replace (name.begin (), name.end (), '_', ' ');
	add_item (_menu, name, [this, b] () { bundle_chosen (b); });
}

void
IOButton::add_ports_to_input_menu ()
{
	SORREL::AudioEngine& e = _session->engine ();
	SORREL::PortEngine* pe = e.port_engine ();
	// Without a port engine there are no ports to ask for, and the menu keeps the bundles and
	// routes it already has.
	if (!pe) {
		return;
	}
	SORREL::ChanCount const have = _route->input ()->n_ports ();
	for (DataType t : main_types) {
		uint32_t const n = have.get (t);
		if (n == 0) {
			continue;
		}
		if (t.symbol () == DataType::MIDI && n == 1) {
			add_own_midi_sources_to_input_menu ();
		}
		/* other programs' ports: the device's come as the session's
		 * bundles, a loop-back of the device's own is no source */
		std::vector<std::string> ports;
		// Output ports are asked for because they are what can feed an input.
		e.get_ports (std::string (), t, SORREL::IsOutput, ports);
		std::vector<std::string> theirs;
		for (std::string const& p : ports) {
			if (e.port_is_mine (p) || p.find ("Midi-Through") != std::string::npos ||
			    p.find ("Midi Through") != std::string::npos) {
				continue;
			}
			SORREL::PortEngine::PortHandle h = pe->get_port_by_name (p);
			if (!h || (pe->get_port_flags (h) & SORREL::IsPhysical)) {
				continue;
			}
			theirs.push_back (p);
		}
		// Wraps a run of ports in a temporary bundle and lets the usual checks decide, so a run
		// with the wrong number of channels is dropped there. The channel is named by what follows
		// the colon; without one, npos + 1 wraps to 0 and the whole name is used.
		auto offer = [&] (std::string const& name, std::vector<std::string> const& run) {
			shared_ptr<Bundle> b (new Bundle (name, false));
			for (std::string const& p : run) {
				b->add_channel (p.substr (p.find (':') + 1), t, p);
			}
			maybe_add_bundle_to_input_menu (b);
		};
		if (n == 1) {
			/* one port each, named as the server names it */
			for (std::string const& p : theirs) {
				offer (p, std::vector<std::string> { p });
			}
			continue;
		}
		/* a client's ports together, when it has as many as the input */
		for (size_t i = 0; i < theirs.size ();) {
			size_t j = i;
			while (j < theirs.size () && client_of (theirs[j]) == client_of (theirs[i])) {
				++j;
			}
			offer (client_of (theirs[i]),
			       std::vector<std::string> (theirs.begin () + i, theirs.begin () + j));
			i = j;
		}
	}
}

void
IOButton::add_own_midi_sources_to_input_menu ()
{
	/* what of ours plays an instrument: the other routes' MIDI outputs
	 * and the on-screen keyboard, not the timecode, clock, machine
	 * control or control surface ports */
	std::vector<std::string> sources;
	SORREL::RouteList routes (*_session->routes ().get_routes ());
	routes.sort (by_name);
	for (auto const& r : routes) {
		// The route's own output is no source for its input; that would be a feedback loop.
		if (r == _route) {
			continue;
		}
		for (SORREL::Port* p : r->output ()->ports ()) {
			if (p->type () == DataType (DataType::MIDI)) {
				sources.push_back (p->name ());
			}
		}
		/* a MIDI track's own output, beside its IO */
		if (shared_ptr<SORREL::MidiTrack> mt = boost::dynamic_pointer_cast<SORREL::MidiTrack> (r)) {
			sources.push_back (mt->midi_output ().name ());
		}
	}
	if (shared_ptr<SORREL::AsyncMidiPort> vk = _session->ports ().vkbd_output_port ()) {
		sources.push_back (vk->name ());
	}
	for (std::string const& s : sources) {
		shared_ptr<Bundle> b (new Bundle (s, false));
		// The entry shows the short name, but the channel needs the engine's full port name.
		b->add_channel (s, DataType::MIDI, _session->engine ().make_port_name_non_relative (s));
		maybe_add_bundle_to_input_menu (b);
	}
}

// True for an input of two audio ports and one MIDI port with a source of one MIDI channel and no
// audio. A pure MIDI input gives false, since there the plain comparison of channel counts already
// fits. Both the menu filter and bundle_chosen() use this test, so what is offered and how it is
// connected stay in step.
bool
IOButton::midi_source_for_audio_and_midi_input (Bundle const& b) const
{
	SORREL::ChanCount const have = _route->input ()->n_ports ();
	SORREL::ChanCount const theirs = b.nchannels ();
	return have.n_midi () > 0 && have.n_audio () > 0 && theirs.n_audio () == 0 &&
	       theirs.n_midi () == have.n_midi ();
}

void
IOButton::maybe_add_bundle_to_input_menu (shared_ptr<Bundle> b)
{
	/* a MIDI track's input has audio ports beside its MIDI one: a MIDI
	 * source fits it on the MIDI port alone */
	if (!b->ports_are_outputs () ||
	    (b->nchannels () != _route->input ()->n_ports () && !midi_source_for_audio_and_midi_input (*b))) {
		return;
	}
	if (*b == *_route->output ()->bundle ()) {
		return;
	}
	add_bundle_item (b);
}

void
IOButton::maybe_add_bundle_to_output_menu (shared_ptr<Bundle> b, DataType t)
{
	if (!b->ports_are_inputs () || *b == *_route->input ()->bundle ()) {
		return;
	}
	if (!_route->is_master ()) {
		/* only the master bus feeds the monitor bus */
		shared_ptr<SORREL::RouteList> routes = _session->routes ().get_routes ();
		for (auto const& r : *routes) {
			if (r->is_monitor () && b->has_same_ports (r->input ()->bundle ())) {
				return;
			}
		}
	}
	SORREL::ChanCount const have = _route->output ()->n_ports ();
	// With a known main type only that type's count must agree: an output of two audio ports and
	// one MIDI port accepts a bundle of two audio channels when the type is audio. NIL demands
	// that all counts agree.
	if (t.symbol () == DataType::NIL ? b->nchannels () != have : b->nchannels ().get (t) != have.get (t)) {
		return;
	}
	add_bundle_item (b);
}

// The first bundle with a given set of ports wins, so the order in which the menu builders offer
// them decides which name is seen. The entry's slot holds the bundle too, which keeps a temporary
// one alive until the menu is emptied.
void
IOButton::add_bundle_item (shared_ptr<Bundle> b)
{
	for (auto const& o : _menu_bundles) {
		if (b->has_same_ports (o)) {
			return;
		}
	}
	_menu_bundles.push_back (b);
	/* the name as it is: an underscore is no mnemonic */
	add_item (
		_menu, b->name (), [this, b] () { bundle_chosen (b); }, false);
}

void
IOButton::bundle_chosen (shared_ptr<Bundle> b)
{
	// Asked for again at the moment of the click, since the menu may outlast the route it was
	// built for.
	shared_ptr<SORREL::IO> i = io ();
	if (!i) {
		return;
	}
	if (_owner == FoldbackOwner && _route_ui && _route_ui->ignore_toggle) {
		return;
	}
	// In the monitor section an entry works as a toggle: choosing a bundle that is already
	// connected takes off that bundle's connections and leaves the others.
	if (_owner == MonitorOwner && i->bundle ()->connected_to (b, _session->engine ())) {
		i->disconnect_ports_from_bundle (b, this);
		return;
	}
	if (_input && midi_source_for_audio_and_midi_input (*b)) {
		/* what feeds the audio ports stays as it is */
		for (SORREL::Port* p : i->ports ()) {
			if (p->type () == DataType (DataType::MIDI)) {
				p->disconnect_all ();
			}
		}
		i->connect_ports_to_bundle (b, false, true, this);
		return;
	}
	/* an output may fit in its main type only */
	i->connect_ports_to_bundle (b, true, !_input, this);
}
