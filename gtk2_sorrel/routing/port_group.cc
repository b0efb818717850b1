/*
 * Collects the ports that a routing grid can offer and sorts them into named groups of bundles. A
 * PortGroup owns one record per bundle, with its IO and colour, and signals when that set changes;
 * a PortGroupList holds the groups, relays their signals and can hold them back during a rebuild.
 * gather does the rebuild: routes and their processors first, then sidechains, session bundles and
 * the program's own special ports, and last whatever the engine still lists that no group offers
 * yet. That order matters, since the last step relies on the groups already being filled.
 */
#include "routing/port_group.h"

#include <algorithm>
#include <cctype>
#include <locale>

#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "sorrel/async_midi_port.h"
#include "sorrel/audioengine.h"
#include "sorrel/auditioner.h"
#include "sorrel/control_protocol_manager.h"
#include "sorrel/io.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/port_engine.h"
#include "sorrel/port_insert.h"
#include "sorrel/return.h"
#include "sorrel/route.h"
#include "sorrel/send.h"
#include "sorrel/session.h"
#include "sorrel/session_audition.h"
#include "sorrel/session_bundles.h"
#include "sorrel/session_ports.h"
#include "sorrel/session_routes.h"
#include "sorrel/track.h"

#include "config/i18n.h"
#include "config/program_name.h"
#include "lanes/axis_view.h"
#include "lanes/public_editor.h"

using namespace SORREL;
using boost::shared_ptr;

PortGroup::BundleRecord::BundleRecord (shared_ptr<Bundle> b, shared_ptr<IO> iop, Gdk::Color c, bool has_c)
	: bundle (b)
	, io (iop)
	, colour (c)
	, has_colour (has_c)
{
}

PortGroup::PortGroup (std::string const& n)
	: name (n)
{
}

// The records are raw pointers made in add_bundle_internal and owned by the group, so every path
// that drops one (here, remove_bundle, clear, remove_duplicates) must delete it.
PortGroup::~PortGroup ()
{
	for (BundleRecord* br : _bundles) {
		delete br;
	}
}

void
PortGroup::add_bundle (shared_ptr<Bundle> b, bool allow_dups)
{
	add_bundle_internal (b, shared_ptr<IO> (), false, Gdk::Color (), allow_dups);
}

void
PortGroup::add_bundle (shared_ptr<Bundle> b, shared_ptr<IO> io)
{
	add_bundle_internal (b, io, false, Gdk::Color (), false);
}

void
PortGroup::add_bundle (shared_ptr<Bundle> b, shared_ptr<IO> io, Gdk::Color c)
{
	add_bundle_internal (b, io, true, c, false);
}

void
PortGroup::add_bundle_internal (shared_ptr<Bundle> b, shared_ptr<IO> io, bool has_colour, Gdk::Color colour,
				bool allow_dups)
{
	if (!b) {
		return;
	}
	if (!allow_dups) {
		for (BundleRecord const* br : _bundles) {
			// Duplicates are judged by ports, not by name or pointer. The first bundle added wins,
			// with its IO and colour, so the order in which gather adds bundles decides which one
			// is shown.
			if (b->has_same_ports (br->bundle)) {
				return;
			}
		}
	}

	BundleRecord* br = new BundleRecord (b, io, colour, has_colour);
	// The connection is stored inside the record, which therefore has to exist before the signal
	// is connected.
	b->Changed.connect (
		br->changed_connection, invalidator (*this), [this] (Bundle::Change c) { bundle_changed (c); },
		Guikit::UI::instance ());
	_bundles.push_back (br);
	Changed (); /* EMIT SIGNAL */
}

// Matches by pointer, unlike the duplicate test on adding. It returns right after the erase
// because the iterator is no longer valid; a bundle added twice with allow_dups loses just its
// first record.
void
PortGroup::remove_bundle (shared_ptr<Bundle> b)
{
	for (BundleList::iterator i = _bundles.begin (); i != _bundles.end (); ++i) {
		if ((*i)->bundle == b) {
			delete *i;
			_bundles.erase (i);
			Changed (); /* EMIT SIGNAL */
			return;
		}
	}
}

void
PortGroup::clear ()
{
	for (BundleRecord* br : _bundles) {
		delete br;
	}
	_bundles.clear ();
	Changed (); /* EMIT SIGNAL */
}

// Returns the first bundle, or null for an empty group; it does not check that there is just one.
shared_ptr<Bundle>
PortGroup::only_bundle ()
{
	return _bundles.empty () ? shared_ptr<Bundle> () : _bundles.front ()->bundle;
}

ChanCount
PortGroup::total_channels () const
{
	ChanCount n;
	for (BundleRecord const* br : _bundles) {
		n = n + br->bundle->nchannels ();
	}
	return n;
}

// Null has three causes: the bundle is not in this group, it was added without an IO, or its IO
// has since been destroyed, as the record holds it weakly.
shared_ptr<IO>
PortGroup::io_from_bundle (shared_ptr<Bundle> b) const
{
	for (BundleRecord const* br : _bundles) {
		if (br->bundle == b) {
			return br->io.lock ();
		}
	}
	return shared_ptr<IO> ();
}

bool
PortGroup::has_port (std::string const& p) const
{
	for (BundleRecord const* br : _bundles) {
		if (br->bundle->offers_port_alone (p)) {
			return true;
		}
	}
	return false;
}

namespace {

/* a's count is at least b's for each type, and not equal for all */
bool
larger (ChanCount const& a, ChanCount const& b)
{
	// A partial order: 2 audio + 0 MIDI and 1 audio + 1 MIDI are not larger than each other in
	// either direction. Since a bundle is never larger than itself, remove_duplicates needs no
	// test for comparing a record with itself.
	return a.n_audio () >= b.n_audio () && a.n_midi () >= b.n_midi () && a != b;
}

// Channel order is ignored, but each channel's port list must match exactly: {c},{a} is held by
// {a},{b},{c}. A small bundle without channels counts as held.
bool
holds_all_channels (Bundle const& big, Bundle const& small)
{
	uint32_t const nb = big.n_total ();
	uint32_t const ns = small.n_total ();
	for (uint32_t k = 0; k < ns; ++k) {
		std::vector<std::string> const want = small.channel_ports (k);
		bool found = false;
		for (uint32_t l = 0; l < nb && !found; ++l) {
			found = big.channel_ports (l) == want;
		}
		if (!found) {
			return false;
		}
	}
	return true;
}

} // namespace

// Drops each bundle whose channels all appear in a larger one, such as a stereo pair inside an
// eight-channel bundle. In a chain A within B within C, A may go because of B and B because of C,
// yet C still covers both. No Changed is emitted, so a caller whose group is already being
// listened to must signal for itself.
void
PortGroup::remove_duplicates ()
{
	BundleList::iterator i = _bundles.begin ();
	while (i != _bundles.end ()) {
		// Taken before the erase, which invalidates i; this relies on BundleList keeping its other
		// iterators valid when one element is erased.
		BundleList::iterator const next = std::next (i);
		ChanCount const ci = (*i)->bundle->nchannels ();
		bool remove = false;
		for (BundleRecord const* j : _bundles) {
			if (larger (j->bundle->nchannels (), ci) && holds_all_channels (*j->bundle, *(*i)->bundle)) {
				remove = true;
				break;
			}
		}
		if (remove) {
			delete *i;
			_bundles.erase (i);
		}
		i = next;
	}
}

void
PortGroup::bundle_changed (Bundle::Change c)
{
	BundleChanged (c); /* EMIT SIGNAL */
}

/* ---------------------------------------------------------------------- */

PortGroupList::PortGroupList ()
	: _signals_suspended (false)
	, _pending_change (false)
	, _pending_bundle_change ((Bundle::Change) 0)
{
}

PortGroupList::~PortGroupList ()
{
	/* nothing held back is told on the way out */
}

void
PortGroupList::add_group (shared_ptr<PortGroup> g)
{
	_groups.push_back (g);
	g->Changed.connect (
		_changed_connections, invalidator (*this), [this] () { emit_changed (); }, Guikit::UI::instance ());
	g->BundleChanged.connect (
		_bundle_changed_connections, invalidator (*this),
		[this] (Bundle::Change c) { emit_bundle_changed (c); }, Guikit::UI::instance ());
	emit_changed ();
}

void
PortGroupList::add_group_if_not_empty (shared_ptr<PortGroup> g)
{
	if (!g->bundles ().empty ()) {
		add_group (g);
	}
}

// Rebuilds a cache on every call and returns a reference to it, so the next call changes what an
// earlier caller holds. The records still belong to the groups and must not be deleted through
// this list.
PortGroup::BundleList const&
PortGroupList::bundles () const
{
	_bundles.clear ();
	for (auto const& g : _groups) {
		_bundles.insert (_bundles.end (), g->bundles ().begin (), g->bundles ().end ());
	}
	return _bundles;
}

void
PortGroupList::clear ()
{
	_groups.clear ();
	_bundle_changed_connections.drop_connections ();
	emit_changed ();
}

// Signals once on its own account whether or not a group held the bundle, in addition to what the
// groups themselves send.
void
PortGroupList::remove_bundle (shared_ptr<Bundle> b)
{
	for (auto const& g : _groups) {
		g->remove_bundle (b);
	}
	emit_changed ();
}

ChanCount
PortGroupList::total_channels () const
{
	ChanCount n;
	for (auto const& g : _groups) {
		n = n + g->total_channels ();
	}
	return n;
}

shared_ptr<IO>
PortGroupList::io_from_bundle (shared_ptr<Bundle> b) const
{
	for (auto const& g : _groups) {
		if (shared_ptr<IO> io = g->io_from_bundle (b)) {
			return io;
		}
	}
	return shared_ptr<IO> ();
}

// While suspended, any number of changes leaves one flag: a gather that ends with three groups
// asks for five emissions (one from clear, three from add_group, one at its end) and listeners get
// one.
void
PortGroupList::emit_changed ()
{
	if (_signals_suspended) {
		_pending_change = true;
	} else {
		Changed (); /* EMIT SIGNAL */
	}
}

void
PortGroupList::emit_bundle_changed (Bundle::Change c)
{
	if (_signals_suspended) {
		_pending_bundle_change = c;
	} else {
		BundleChanged (c); /* EMIT SIGNAL */
	}
}

// A flag, not a counter: after two suspends, a single resume lets signals through again.
void
PortGroupList::suspend_signals ()
{
	_signals_suspended = true;
}

void
PortGroupList::resume_signals ()
{
	if (_pending_change) {
		Changed (); /* EMIT SIGNAL */
		_pending_change = false;
	}
	if (_pending_bundle_change != 0) {
		BundleChanged (_pending_bundle_change); /* EMIT SIGNAL */
		_pending_bundle_change = (Bundle::Change) 0;
	}
	_signals_suspended = false;
}

/* ---------------------------------------------------------------------- */

namespace {

/* one route to show and its IOs, the main one first */
struct RouteIOs {
	RouteIOs (shared_ptr<Route> r, shared_ptr<IO> i)
		: route (r)
	{
		ios.push_back (i);
	}
	shared_ptr<Route> route;
	std::list<shared_ptr<IO>> ios;
};

struct RouteIOsComparator {
	bool operator() (RouteIOs const& a, RouteIOs const& b) const
	{
		return (uint32_t) a.route->presentation_info ().order () <
		       (uint32_t) b.route->presentation_info ().order ();
	}
};

std::string
lowered (std::string s)
{
	std::locale const loc;
	for (char& c : s) {
		c = std::tolower (c, loc);
	}
	return s;
}

} // namespace

// With inputs true the list offers ports that receive, otherwise ports that send. A type of NIL
// means audio and MIDI together. Groups are filled while still local and join the list at the end,
// so the bundles added on the way raise no signal from the list. A null session leaves the list
// empty.
void
PortGroupList::gather (Session* session, DataType type, bool inputs, bool allow_dups, bool use_session_bundles)
{
	clear ();
	if (!session) {
		return;
	}

	shared_ptr<PortGroup> bus (new PortGroup (string_compose (_ ("%1 Busses"), PROGRAM_NAME)));
	shared_ptr<PortGroup> track (new PortGroup (string_compose (_ ("%1 Tracks"), PROGRAM_NAME)));
	shared_ptr<PortGroup> sidechain (new PortGroup (string_compose (_ ("%1 Sidechains"), PROGRAM_NAME)));
	shared_ptr<PortGroup> hardware (new PortGroup (_ ("Hardware")));
	shared_ptr<PortGroup> program (new PortGroup (string_compose (_ ("%1 Misc"), PROGRAM_NAME)));
	shared_ptr<PortGroup> other (new PortGroup (_ ("Other")));

	/* each route's main IO, then its processors' IOs in processor order */
	std::list<RouteIOs> route_ios;
	shared_ptr<RouteList> routes = session->routes ().get_routes ();
	for (shared_ptr<Route> const& r : *routes) {
		// The monitor bus is left out as a destination only; its outputs are still listed among
		// the senders.
		if (inputs && r->is_monitor ()) {
			continue;
		}
		shared_ptr<IO> io = inputs ? r->input () : r->output ();
		if (!io) {
			continue;
		}
		RouteIOs rio (r, io);
		// Seeded with the main IO so that a processor sharing it does not list it a second time.
		std::set<shared_ptr<IO>> used_io { io };
		r->foreach_processor ([&] (boost::weak_ptr<Processor> p) {
			maybe_add_processor_to_list (p, &rio.ios, inputs, used_io);
		});
		route_ios.push_back (rio);
	}
	/* stable: routes of one order keep the session's order */
	route_ios.sort (RouteIOsComparator ());

	PublicEditor* editor = PublicEditor::instance ();
	for (RouteIOs const& rio : route_ios) {
		AxisView* lane = editor ? editor->axis_view_by_stripable (rio.route) : nullptr;
		shared_ptr<PortGroup> g = rio.route->is_track () ? track : bus;
		for (shared_ptr<IO> const& io : rio.ios) {
			shared_ptr<Bundle> b = io->bundle ();
			// For AUDIO, a bundle with 0 audio and 1 MIDI channels is skipped; NIL lets every
			// bundle through.
			if (type.symbol () != DataType::NIL && b->nchannels ().get (type) == 0) {
				continue;
			}
			if (lane) {
				g->add_bundle (b, io, lane->color ());
			} else {
				g->add_bundle (b, io);
			}
		}
		if (!inputs) {
			continue;
		}
		/* a key input is offered whatever the type shown */
		for (uint32_t n = 0;; ++n) {
			// The plugin count is not asked for: the first null from nth_plugin ends the loop.
			shared_ptr<Processor> p = rio.route->nth_plugin (n);
			if (!p) {
				break;
			}
			shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p);
			shared_ptr<IO> sc = pi && pi->has_sidechain () ? pi->sidechain_input () : shared_ptr<IO> ();
			if (!sc) {
				continue;
			}
			if (lane) {
				sidechain->add_bundle (sc->bundle (), sc, lane->color ());
			} else {
				sidechain->add_bundle (sc->bundle (), sc);
			}
		}
	}

	shared_ptr<SessionBundles::BundleList> bl = session->bundles ().list ();
	// User bundles go in before the session's other bundles, so without allow_dups a user bundle
	// wins over one with the same ports.
	for (shared_ptr<Bundle> const& b : *bl) {
		if (boost::dynamic_pointer_cast<UserBundle> (b) && b->ports_are_inputs () == inputs) {
			hardware->add_bundle (b, allow_dups);
		}
	}
	if (use_session_bundles) {
		for (shared_ptr<Bundle> const& b : *bl) {
			if (!boost::dynamic_pointer_cast<UserBundle> (b) && b->ports_are_inputs () == inputs) {
				hardware->add_bundle (b, allow_dups);
			}
		}
	}
	if (!inputs && (type.symbol () == DataType::AUDIO || type.symbol () == DataType::NIL)) {
		/* an auditioner the engine could not make has no ports */
		shared_ptr<Auditioner> a = session->audition ().the_auditioner ();
		if (a && a->output () && a->output ()->bundle ()->nchannels () != ChanCount::ZERO) {
			program->add_bundle (a->output ()->bundle (), a->output ());
		}
		if (shared_ptr<IO> click = session->ports ().click_io ()) {
			program->add_bundle (click->bundle (), click);
		}
		if (shared_ptr<AudioPort> ltc = session->ports ().ltc_output_port ()) {
			shared_ptr<Bundle> b (new Bundle (_ ("LTC Out"), false));
			b->add_channel (_ ("LTC Out"), DataType::AUDIO, ltc->full_name ());
			program->add_bundle (b);
		}
	}
	if (type.symbol () == DataType::MIDI || type.symbol () == DataType::NIL) {
		for (ControlProtocolInfo const* cpi : ControlProtocolManager::instance ().control_protocol_info ()) {
			// A protocol that is known but has no running instance has no bundles to offer.
			if (!cpi->protocol) {
				continue;
			}
			for (shared_ptr<Bundle> const& b : cpi->protocol->bundles ()) {
				if (b && b->ports_are_inputs () == inputs) {
					program->add_bundle (b);
				}
			}
		}
	}
	if (!inputs && (type.symbol () == DataType::MIDI || type.symbol () == DataType::NIL)) {
		if (shared_ptr<AsyncMidiPort> vk = session->ports ().vkbd_output_port ()) {
			shared_ptr<Bundle> b (new Bundle (_ ("Virtual MIDI"), false));
			b->add_channel (_ ("Virtual Keyboard"), DataType::MIDI, vk->full_name ());
			program->add_bundle (b);
		}
	}
	if (type.symbol () == DataType::MIDI || type.symbol () == DataType::NIL) {
		// Gathers the sync ports of the chosen direction into one bundle. Ports that do not exist
		// are passed over, and the bundle is added only if it gained a channel.
		shared_ptr<Bundle> sync (new Bundle (_ ("Sync"), inputs));
		std::pair<char const*, shared_ptr<Port>> const in[] = { { _ ("MMC in"),
									  session->ports ().mmc_input_port () } };
		std::pair<char const*, shared_ptr<Port>> const out[] = {
			{ _ ("MTC out"), session->ports ().mtc_output_port () },
			{ _ ("MIDI clock out"), session->ports ().midi_clock_output_port () },
			{ _ ("MMC out"), session->ports ().mmc_output_port () },
		};
		auto add = [&sync] (std::pair<char const*, shared_ptr<Port>> const& c) {
			if (c.second) {
				sync->add_channel (c.first, DataType::MIDI, c.second->full_name ());
			}
		};
		if (inputs) {
			std::for_each (std::begin (in), std::end (in), add);
		} else {
			std::for_each (std::begin (out), std::end (out), add);
		}
		if (sync->nchannels ().n_total () > 0) {
			program->add_bundle (sync);
		}
	}

	AudioEngine* engine = AudioEngine::instance ();
	PortEngine* pe = engine ? engine->port_engine () : nullptr;
	std::vector<std::string> ports;
	if (engine) {
		PortFlags const f = inputs ? IsInput : IsOutput;
		// NIL is not passed to the engine; audio and MIDI are queried one after the other into the
		// same vector, so audio ports come first.
		if (type.symbol () == DataType::NIL) {
			engine->get_ports (std::string (), DataType::AUDIO, f, ports);
			engine->get_ports (std::string (), DataType::MIDI, f, ports);
		} else {
			engine->get_ports (std::string (), type, f, ports);
		}
	}

	std::string const lpn = lowered (PROGRAM_NAME);
	std::string const own_prefix = lpn + ":";
	std::string const lmonitor = lowered (_ ("Monitor"));
	std::vector<std::string> physical[DataType::num_types];
	std::vector<std::string> own[DataType::num_types];
	std::vector<std::string> rest[DataType::num_types];
	shared_ptr<PortGroup> const all[] = { bus, track, sidechain, hardware, program, other };

	for (std::string const& p : ports) {
		// Leaves just the ports that the groups above do not already offer, which is why the
		// engine's list is handled after them.
		if (std::any_of (std::begin (all), std::end (all),
				 [&p] (shared_ptr<PortGroup> const& g) { return g->has_port (p); })) {
			continue;
		}
		if (p.find ("Midi-Through") != std::string::npos || p.find ("Midi Through") != std::string::npos) {
			continue;
		}
		std::string const lp = lowered (p);
		// Both words must occur, in any letter case: a port with "monitor" in its name but not the
		// program's name stays. The word itself is translated, so the match follows the interface
		// language.
		if (lp.find (lmonitor) != std::string::npos && lp.find (lpn) != std::string::npos) {
			continue;
		}
		PortEngine::PortHandle h = pe ? pe->get_port_by_name (p) : nullptr;
		if (!h) {
			continue;
		}
		DataType const t = pe->port_data_type (h);
		// t indexes the three arrays, which are read back for AUDIO and MIDI alone, so a port
		// without a type is dropped here.
		if (t.symbol () == DataType::NIL) {
			continue;
		}
		PortFlags const flags = pe->get_port_flags (h);
		// Our own prefix is tested before the physical flag, so a port carrying both counts as
		// ours. The comparison uses p as it stands, not the lowered name.
		if (port_has_prefix (p, own_prefix)) {
			if (p.find (_ ("Scene ")) == std::string::npos) {
				own[t].push_back (p);
			}
		} else if (flags & IsPhysical) {
			physical[t].push_back (p);
		} else {
			rest[t].push_back (p);
		}
	}

	DataType const types[] = { DataType::AUDIO, DataType::MIDI };
	for (DataType t : types) {
		if (!physical[t].empty ()) {
			hardware->add_bundle (make_bundle_from_ports (physical[t], t, inputs));
		}
	}
	for (DataType t : types) {
		if (!own[t].empty ()) {
			program->add_bundle (make_bundle_from_ports (own[t], t, inputs, lpn));
		}
	}
	for (DataType t : types) {
		std::string prev;
		std::vector<std::string> run;
		// Splits the ports into runs with the same text up to the first colon: a:1, a:2, b:1 gives
		// one bundle for a and one for b. Only neighbours are joined, so a later a:3 would start a
		// third bundle; ports without a colon share the empty prefix.
		for (std::string const& p : rest[t]) {
			std::string::size_type const colon = p.find (':');
			std::string const prefix =
				colon == std::string::npos ? std::string () : p.substr (0, colon + 1);
			if (prefix != prev && !run.empty ()) {
				other->add_bundle (make_bundle_from_ports (run, t, inputs));
				run.clear ();
			}
			prev = prefix;
			run.push_back (p);
		}
		// The loop closes a run only when the prefix changes, so the last one is still open here.
		if (!run.empty ()) {
			other->add_bundle (make_bundle_from_ports (run, t, inputs));
		}
	}

	if (!allow_dups) {
		// The hardware group mixes session bundles with bundles built from all physical ports, so
		// smaller ones may repeat part of a larger one. Done before the group joins the list, when
		// nobody needs to be told.
		hardware->remove_duplicates ();
	}

	// This order is the order in which bundles () returns the groups' bundles and io_from_bundle
	// searches them.
	add_group_if_not_empty (other);
	add_group_if_not_empty (bus);
	add_group_if_not_empty (track);
	add_group_if_not_empty (sidechain);
	add_group_if_not_empty (program);
	add_group_if_not_empty (hardware);

	emit_changed ();
}

// Appends the IO a processor has in the wanted direction. A port insert has both, a send only an
// output and a return only an input; other processors add nothing. The set remembers what was
// added, so an IO shared by two processors appears once.
void
PortGroupList::maybe_add_processor_to_list (boost::weak_ptr<Processor> wp, std::list<shared_ptr<IO>>* route_ios,
					    bool inputs, std::set<shared_ptr<IO>>& used_io)
{
	shared_ptr<Processor> p = wp.lock ();
	if (!p) {
		return;
	}
	shared_ptr<IO> io;
	if (shared_ptr<PortInsert> pi = boost::dynamic_pointer_cast<PortInsert> (p)) {
		io = inputs ? pi->input () : pi->output ();
	} else if (shared_ptr<Send> s = boost::dynamic_pointer_cast<Send> (p)) {
		io = inputs ? shared_ptr<IO> () : s->output ();
	} else if (shared_ptr<Return> r = boost::dynamic_pointer_cast<Return> (p)) {
		io = inputs ? r->input () : shared_ptr<IO> ();
	}
	if (io && used_io.insert (io).second) {
		route_ios->push_back (io);
	}
}

// Makes one channel per port. For system:in_1 and system:in_2 the shared prefix is "system:", so
// the bundle is named "system" and the channels "in_1" and "in_2". A given bundle_name replaces
// the derived name but not the shortening of the channels; with neither a name nor a prefix the
// bundle stays unnamed.
shared_ptr<Bundle>
PortGroupList::make_bundle_from_ports (std::vector<std::string> const& ports, DataType type, bool inputs,
				       std::string const& bundle_name) const
{
	shared_ptr<Bundle> b (new Bundle ("", inputs));
	std::string const pre = common_prefix (ports);
	if (!bundle_name.empty ()) {
		b->set_name (bundle_name);
	} else if (!pre.empty ()) {
		b->set_name (pre.substr (0, pre.length () - 1));
	}
	AudioEngine* engine = AudioEngine::instance ();
	for (uint32_t i = 0; i < ports.size (); ++i) {
		std::string n = ports[i].substr (pre.length ());
		std::string const pretty = engine ? engine->get_pretty_name_by_name (ports[i]) : std::string ();
		// A pretty name known to the engine takes the place of the shortened port name.
		if (!pretty.empty ()) {
			n = pretty;
		}
		b->add_channel (n, type);
		// Index i fits because the bundle starts empty and each pass adds exactly one channel.
		b->set_port (i, ports[i]);
	}
	return b;
}

std::string
PortGroupList::common_prefix (std::vector<std::string> const& p) const
{
	// The slash is tried first as it usually cuts deeper: x:y/l and x:y/r share "x:y/". For x:a/1
	// and x:b/2 that fails, and the colon gives "x:".
	std::string cp = common_prefix_before (p, "/");
	if (cp.empty ()) {
		cp = common_prefix_before (p, ":");
	}
	return cp;
}

std::string
PortGroupList::common_prefix_before (std::vector<std::string> const& p, std::string const& s) const
{
	if (p.empty ()) {
		return std::string ();
	}
	// find_first_of matches any single character of s, so s is meant to be one separator. The
	// candidate comes from the first port up to and including its first separator, and one port
	// that does not start with it makes the result empty; a later separator is not tried.
	std::string::size_type const f = p[0].find_first_of (s);
	if (f == std::string::npos) {
		return std::string ();
	}
	std::string const candidate = p[0].substr (0, f + 1);
	for (std::string const& n : p) {
		if (n.compare (0, candidate.length (), candidate) != 0) {
			return std::string ();
		}
	}
	return candidate;
}

bool
PortGroupList::port_has_prefix (std::string const& port, std::string const& prefix) const
{
	// A port shorter than the prefix compares as unequal, so no length check is needed.
	return port.compare (0, prefix.length (), prefix) == 0;
}
