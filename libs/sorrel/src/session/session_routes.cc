/* The session's routes: the list and its lookups, making and removing
 * tracks and busses, their names and track numbers. */
#include "sorrel/session_routes.h"
#include "new_routes.h"
#include "sorrel/core_selection.h"
#include "sorrel/send.h"
#include "sorrel/session.h"
#include "sorrel/session_graph.h"
#include "sorrel/session_latency.h"
#include "sorrel/session_loader.h"
#include "sorrel/session_record.h"
#include "sorrel/session_route_groups.h"
#include "sorrel/session_solo.h"
#include "sorrel/session_state.h"
#include "sorrel/session_transport.h"
#include "sorrel/source_factory.h"

#include <kiln/undo.h>

#include <algorithm>

#include <glibmm/fileutils.h>

#include <kiln/error.h>
#include <kiln/xml++.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/io.h"
#include "sorrel/location.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/port.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/region.h"
#include "sorrel/route_group.h"
#include "sorrel/session_monitor.h"
#include "sorrel/session_playlists.h"
#include "sorrel/tempo.h"
#include "sorrel/vca.h"
#include "sorrel/vca_manager.h"

namespace SORREL {

// The description signal is static and not tied to a session, so the connection is kept in a
// member and the handler answers with an empty string for controls it does not know.
SessionRoutes::SessionRoutes (Session& s)
	: _session (s)
	, _routes (boost::shared_ptr<RouteList> (new RouteList))
{
	Kiln::Controllable::DescribeForUser.connect_same_thread (
		_describe_connection, [this] (boost::weak_ptr<Kiln::Controllable> c) { return describe_control (c); });
}

// Routes are asked first and the first non-empty answer wins, then the VCA faders are compared by
// address. An expired control, or one that nobody here owns, gives an empty string.
std::string
SessionRoutes::describe_control (boost::weak_ptr<Kiln::Controllable> w) const
{
	boost::shared_ptr<Kiln::Controllable> c = w.lock ();
	if (!c) {
		return std::string ();
	}
	for (auto const& r : *_routes.reader ()) {
		std::string const d = r->describe_control (c.get ());
		if (!d.empty ()) {
			return d;
		}
	}
	for (auto const& v : _session.vca_manager ().vcas ()) {
		if (v->gain_control ().get () == c.get ()) {
			return v->name () + ": Fader";
		}
	}
	return std::string ();
}

SessionRoutes::~SessionRoutes () {}

SessionRoutes&
Session::routes ()
{
	return *_routes;
}

SessionRoutes const&
Session::routes () const
{
	return *_routes;
}

// Callers set the presentation orders before they come here, because the track numbers are derived
// from them. The list is published first, then the graph, solo state and numbers are worked out
// from it, and RouteAdded goes out after that, so its listeners find the routes complete. The
// master and monitor pointers are also set here, from the flags of the routes themselves.
void
SessionRoutes::add_routes (RouteList& new_routes)
{
	if (new_routes.empty ()) {
		return;
	}
	{
		// Changes are made to a copy that is then swapped in, so a reader that already holds the
		// old list can go on walking it undisturbed.
		boost::shared_ptr<RouteList> w = _routes.write_copy ();
		w->insert (w->end (), new_routes.begin (), new_routes.end ());
		_routes.update (w);
	}
	for (auto const& r : new_routes) {
		if (r->is_master ()) {
			_master_out = r;
		} else if (r->is_monitor ()) {
			_session._monitor->_monitor_out = r;
		}
		_session._graph->watch_feeds (*r);
		_session._solo->watch_solo (*r);
		watch_track_states (*r);
		// Track numbers follow the presentation order, so a change to one route can shift the
		// numbers of others and all of them are counted again.
		r->PresentationInfoChanged.connect_same_thread (_number_connections,
								[this] () { reassign_track_numbers (); });
	}
	_session._graph->rebuild_process_graph ();
	_session._solo->update_route_solo_state ();
	reassign_track_numbers ();
	_session.set_dirty ();
	RouteAdded (new_routes); /* EMIT SIGNAL */
	// One signal is enough for the batch, so the loop stops at the first monitor route.
	for (auto const& r : new_routes) {
		if (r->is_monitor ()) {
			_session.ButtonLabelsChanged (); /* EMIT SIGNAL */
			break;
		}
	}
}

// Passes changes of a route's record-arm and monitoring controls on to session-wide signals that
// carry no arguments. A route without one of these controls is simply not watched for it.
void
SessionRoutes::watch_track_states (Route& r)
{
	// Builds a handler that drops the arguments of Changed and emits s instead. The handler holds
	// s by reference, so the signal must outlive the connection; both signals used here belong to
	// parts of the session.
	auto tell = [] (Kiln::Signal0<void>& s) {
		return [&s] (bool, Kiln::Controllable::GroupControlDisposition) {
			s (); /* EMIT SIGNAL */
		};
	};
	if (boost::shared_ptr<AutomationControl> c = r.rec_enable_control ()) {
		c->Changed.connect_same_thread (_session._graph->_feed_connections,
						tell (_session._record->RecordArmStateChanged));
	}
	if (boost::shared_ptr<MonitorControl> c = r.monitoring_control ()) {
		c->Changed.connect_same_thread (_session._graph->_feed_connections,
						tell (_session._solo->MonitorChanged));
	}
}

// The master is never removed this way. Latency is updated here and not in take_out, so that
// remove_routes can take out a whole batch and update it once.
void
SessionRoutes::remove_route (boost::shared_ptr<Route> r)
{
	if (!r || r == _master_out) {
		return;
	}
	take_out (r);
	/* its paths are gone, and the latencies they set (the transport
	 * bar's I/O latency among them) */
	_session._latency->update_latency_compensation ();
}

// Takes one route out of everything that refers to it, without the latency update, which is left
// to the caller. The order matters: the route leaves the list first, so the graph rebuilt later no
// longer contains it, and its ports are released only after the readers of the old graph are done.
// The route object stays alive throughout, since r holds it.
void
SessionRoutes::take_out (boost::shared_ptr<Route> r)
{
	{
		boost::shared_ptr<RouteList> w = _routes.write_copy ();
		w->remove (r);
		_routes.update (w);
	}
	if (r == _session._monitor->_monitor_out) {
		_session._monitor->_monitor_out.reset ();
	}
	/* the aux sends that fed it go with it: left behind they would send
	 * to nothing and be saved naming a route that is gone */
	for (boost::shared_ptr<Route> const& other : *_routes.reader ()) {
		// The sends are gathered first and removed in a second loop, so the processors are not
		// changed while they are being walked.
		ProcessorList feeding;
		for (boost::shared_ptr<Processor> const& p : other->processors ()) {
			boost::shared_ptr<InternalSend> send = boost::dynamic_pointer_cast<InternalSend> (p);
			if (send && send->feeds (r)) {
				feeding.push_back (p);
			}
		}
		for (boost::shared_ptr<Processor> const& p : feeding) {
			other->remove_processor (p);
		}
	}
	/* the old list may still be in the process thread's hands */
	_routes.flush ();
	_session._graph->rebuild_process_graph ();
	/* a window, the clipboard or an undo step may hold it on: its ports
	 * go now, once no cycle runs it */
	_session._graph->_process_graph.wait_for_readers ();
	r->release_ports ();
	_session._solo->update_route_solo_state ();
	_session._selection->remove_stripable_by_id (r->id ());
	// Only tracks need this extra step; for a bus the cast gives null.
	if (boost::shared_ptr<Track> t = boost::dynamic_pointer_cast<Track> (r)) {
		t->removed_from_session ();
	}
	reassign_track_numbers ();
	_session.set_dirty ();
	RouteRemoved (); /* EMIT SIGNAL */
	if (r->is_monitor ()) {
		_session.ButtonLabelsChanged (); /* EMIT SIGNAL */
	}
	/* its holders let go */
	r->drop_references ();
}

// Null entries and the master are skipped, and latency is updated once at the end if at least one
// route went. The state is saved for any list that is not empty, even if nothing in it could be
// removed.
void
SessionRoutes::remove_routes (boost::shared_ptr<RouteList> routes)
{
	if (!routes || routes->empty ()) {
		return;
	}
	bool gone = false;
	for (boost::shared_ptr<Route> const& r : *routes) {
		if (r && r != _master_out) {
			take_out (r);
			gone = true;
		}
	}
	if (gone) {
		_session._latency->update_latency_compensation ();
	}
	_session._state->save_state ();
}

// Numbers are counted afresh in presentation order: tracks go up from 1, busses go down from -1,
// and the master, monitor and auditioner get 0. A track, a bus and another track in that order
// become 1, -1 and 2. The sign therefore tells a track from a bus, and the two counts never
// collide.
void
SessionRoutes::reassign_track_numbers ()
{
	int64_t tracks = 0;
	int64_t busses = 0;
	for (auto const& r : snapshot_routes (true)) {
		if (r->is_master () || r->is_monitor () ||
		    (r->presentation_info ().flags () & PresentationInfo::Auditioner)) {
			r->set_track_number (0);
		} else if (r->is_track ()) {
			r->set_track_number (++tracks);
		} else {
			r->set_track_number (-(++busses));
		}
	}
	// Counts the decimal digits of the highest track number: 9 tracks give 1, 10 give 2 and 100
	// give 3. With no tracks the result is still 1.
	uint32_t d = 1;
	for (int64_t n = tracks; n >= 10; n /= 10) {
		++d;
	}
	_track_number_decimals = d;
}

// Touches MIDI tracks only. Those in rl get onoff; the others get the opposite if flip_others is
// set and are left alone otherwise. A null rl counts as an empty choice, so with flip_others every
// MIDI track is set to the opposite of onoff.
void
SessionRoutes::set_exclusive_input_active (boost::shared_ptr<RouteList> rl, bool onoff, bool flip_others)
{
	RouteList const chosen = rl ? *rl : RouteList ();
	boost::shared_ptr<RouteList> all = _routes.reader ();
	for (boost::shared_ptr<Route> const& r : *all) {
		boost::shared_ptr<MidiTrack> mt = boost::dynamic_pointer_cast<MidiTrack> (r);
		if (!mt) {
			continue;
		}
		if (std::find (chosen.begin (), chosen.end (), r) != chosen.end ()) {
			mt->set_input_active (onoff);
		} else if (flip_others) {
			mt->set_input_active (!onoff);
		}
	}
}

// Sorting is done on a private copy, because the list from the reader is shared and must not be
// reordered in place. The copy also holds its routes alive, so callers can walk it while routes
// are added or removed.
RouteList
SessionRoutes::snapshot_routes (bool sort) const
{
	boost::shared_ptr<RouteList> rl = _routes.reader ();
	RouteList copy (*rl);
	if (sort) {
		copy.sort ([] (boost::shared_ptr<Route> const& a, boost::shared_ptr<Route> const& b) {
			return Stripable::Sorter (false) (a, b);
		});
	}
	return copy;
}

RouteList
SessionRoutes::get_routelist (bool sorted, PresentationInfo::Flag f) const
{
	RouteList rl = snapshot_routes (sorted);
	RouteList r;
	for (auto const& x : rl) {
		if (x->presentation_info ().flag_match (f)) {
			r.push_back (x);
		}
	}
	return r;
}

// Gives routes only, in sorted order. VCAs are not included, so ensure_stripable_sort_order adds
// them itself; the overload with flags does include them.
StripableList
SessionRoutes::get_stripables () const
{
	StripableList sl;
	for (auto const& r : snapshot_routes (true)) {
		sl.push_back (r);
	}
	return sl;
}

// Appends to sl without clearing it, the matching routes first and then the matching VCAs. It
// tests _vca_manager instead of calling vca_manager (), so that a mere lookup does not create the
// manager.
void
SessionRoutes::get_stripables (StripableList& sl, PresentationInfo::Flag f) const
{
	for (auto const& r : snapshot_routes (true)) {
		if (r->presentation_info ().flag_match (f)) {
			sl.push_back (r);
		}
	}
	if (!_session._vca_manager) {
		return;
	}
	for (auto const& v : _session._vca_manager->vcas ()) {
		if (v->presentation_info ().flag_match (f)) {
			sl.push_back (v);
		}
	}
}

// Gives routes and VCAs distinct, rising orders while changing as few as it can. Gaps are kept,
// and the master's number is stepped over. With the master at 2 and the others at 1, 1 and 3, the
// first stays at 1, the second would land on 2 and goes to 3, and the third is pushed to 4. The
// result tells whether anything was changed.
bool
SessionRoutes::ensure_stripable_sort_order ()
{
	StripableList sl;
	for (auto const& s : get_stripables ()) {
		if (!s->is_master ()) {
			sl.push_back (s);
		}
	}
	if (_session._vca_manager) {
		for (auto const& v : _session._vca_manager->vcas ()) {
			sl.push_back (v);
		}
	}
	sl.sort (Stripable::Sorter ());
	const PresentationInfo::order_t master =
		_master_out ? _master_out->presentation_info ().order () : PresentationInfo::max_order;
	bool changed = false;
	PresentationInfo::order_t next = 0;
	for (auto const& s : sl) {
		if (s->presentation_info ().order () == PresentationInfo::max_order) {
			continue; /* not placed yet */
		}
		// next is the lowest order still free after the previous stripable, so an order moves only
		// when it would repeat or fall behind.
		PresentationInfo::order_t o = std::max (s->presentation_info ().order (), next);
		if (o == master) {
			++o;
		}
		if (o != s->presentation_info ().order ()) {
			s->set_presentation_order (o);
			changed = true;
		}
		next = o + 1;
	}
	return changed;
}

uint32_t
SessionRoutes::nroutes () const
{
	return (uint32_t) _routes.reader ()->size ();
}

boost::shared_ptr<Route>
SessionRoutes::route_by_name (std::string const& n) const
{
	boost::shared_ptr<RouteList> rl = _routes.reader ();
	for (auto const& r : *rl) {
		if (r->name () == n) {
			return r;
		}
	}
	return boost::shared_ptr<Route> ();
}

boost::shared_ptr<Route>
SessionRoutes::route_by_id (Kiln::ID const& id) const
{
	boost::shared_ptr<RouteList> rl = _routes.reader ();
	for (auto const& r : *rl) {
		if (r->id () == id) {
			return r;
		}
	}
	return boost::shared_ptr<Route> ();
}

// n counts from 0 while mix bus numbers start at 1, so n = 0 finds mix bus 1. The number 0 marks a
// route that is no mix bus and can't be matched by a small n. Null is returned if no route has the
// number.
boost::shared_ptr<Route>
SessionRoutes::get_marten (uint32_t n) const
{
	boost::shared_ptr<RouteList> rl = _routes.reader ();
	for (auto const& r : *rl) {
		if (r->mix_bus_number () == (int) n + 1) {
			return r;
		}
	}
	return boost::shared_ptr<Route> ();
}

// Bus 0 stands for the assignment to the master, and higher numbers are shifted down by one for
// the send controls: bus 3 uses send_enable_control (2).
void
SessionRoutes::set_all_chan_bussing (int bus, float v)
{
	boost::shared_ptr<RouteList> rl = _routes.reader ();
	for (auto const& r : *rl) {
		/* tracks and plain busses: the master, monitor and mix busses feed
		 * no bus this way */
		if (r->is_master () || r->is_monitor () || r->mix_bus_number () != 0) {
			continue;
		}
		boost::shared_ptr<AutomationControl> c =
			bus == 0 ? r->master_assign_control () : r->send_enable_control (bus - 1);
		// A route may lack the control, and is then passed over. The value goes out with NoGroup
		// because the loop already visits each route itself.
		if (c) {
			c->set_value (v, Kiln::Controllable::NoGroup);
		}
	}
}

// Returns base itself if it is free, otherwise the first free number after it: with "Bus" and "Bus
// 1" taken, the result is "Bus 2". The numbered names need no check against the internal ones,
// since none of those ends in a number. Nothing is reserved, so two calls without adding a route
// in between give the same name.
std::string
SessionRoutes::unique_route_name (std::string const& base, bool definitely_add_number) const
{
	/* the session's own outputs are named so too: a route of such a name
	 * would share their ports */
	if (!definitely_add_number && !route_by_name (base) && !route_name_internal (base)) {
		return base;
	}
	for (uint32_t n = 1;; ++n) {
		std::string cand = base + " " + std::to_string (n);
		if (!route_by_name (cand)) {
			return cand;
		}
	}
}

bool
SessionRoutes::route_name_internal (std::string const& n)
{
	/* the auditioner, the monitor bus and the click's output */
	return n == "auditioner" || n == "Monitor" || n == "Click";
}

namespace {
/* the orders of a batch made at order (after the others when that is
 * max_order), as if added one by one: routes and VCAs share one order,
 * the master keeps its own number */
template <typename List>
void
place (List const& made, RouteList const& rl, VCAList const& vl, PresentationInfo::order_t order)
{
	// An empty batch must leave before the others are moved, and has nothing to number.
	if (made.empty ()) {
		return;
	}
	std::vector<boost::shared_ptr<Stripable>> others;
	for (auto const& r : rl) {
		if (!r->is_master ()) {
			others.push_back (r);
		}
	}
	others.insert (others.end (), vl.begin (), vl.end ());
	// Appending starts one above the highest order in use, leaving the master out: with others at
	// 1, 2 and 5, a batch of two gets 6 and 7. With no others it starts at 0.
	if (order == PresentationInfo::max_order) {
		order = 0;
		for (auto const& o : others) {
			order = std::max (order, o->presentation_info ().order () + 1);
		}
	} else {
		/* the ones from there on move down to make room */
		const PresentationInfo::order_t room = (PresentationInfo::order_t) made.size ();
		// Inserting two at order 3 moves the others at 3 and 4 to 5 and 6, and the batch then
		// takes 3 and 4.
		for (auto const& o : others) {
			if (o->presentation_info ().order () >= order) {
				o->set_presentation_order (o->presentation_info ().order () + room);
			}
		}
	}
	// The batch is not in the session's list yet: callers run place before add_routes, which
	// numbers the tracks by these orders.
	for (auto const& m : made) {
		m->presentation_info ().set_order (order++);
	}
}
} // namespace

// Makes up to how_many tracks and adds them in one go. If one fails, an error is reported and the
// batch ends there, but the tracks made before it are still placed, added and returned, so the
// caller may get fewer than it asked for, or none.
std::list<boost::shared_ptr<AudioTrack>>
SessionRoutes::new_audio_track (int input_channels, int, RouteGroup* route_group, uint32_t how_many,
				std::string const& name_template, PresentationInfo::order_t order, TrackMode mode)
{
	std::list<boost::shared_ptr<AudioTrack>> made;
	// Both objects live until the function returns, so they span the connecting of each new track
	// as well as add_routes.
	SessionGraph::ConnectionBatch batch (*_session._graph);
	PortManager::RefreshHold hold (_session._engine);
	const std::string base = name_template.empty () ? std::string ("Audio") : xml_valid_text (name_template);
	// The count is held between 1 and 2: a request for 0 gives a mono track, one for 8 a stereo
	// track.
	const uint32_t channels = (uint32_t) std::min (std::max (input_channels, 1), 2);
	// The new tracks enter _routes only at the end, so route_by_name would miss those made earlier
	// in the same batch. Names are drawn from this object instead, which starts from the existing
	// routes.
	NewRouteNames names (*_routes.reader ());
	for (uint32_t i = 0; i < how_many; ++i) {
		const std::string name = names.unique (base, name_template.empty () || how_many > 1);
		boost::shared_ptr<AudioTrack> t;
		try {
			t.reset (new AudioTrack (_session, name, channels));
			t->init ();
			t->set_mode (mode);
			t->use_new_playlist ();
			auto_connect_route (*t);
		} catch (std::exception const& e) {
			// The failed track is dropped with t, as it has not been put into made.
			Kiln::error << "Cannot create track \"" << name << "\": " << e.what () << endmsg;
			break;
		}
		if (route_group) {
			join_group_and_pins (*t, route_group, t->strict_io ());
		}
		made.push_back (t);
	}
	place (made, *_routes.reader (), _session.vca_manager ().vcas (), order);
	RouteList added (made.begin (), made.end ());
	add_routes (added);
	return made;
}

// Builds each route from its own copy of the node, with the parts that tie it to the original
// taken out. As with new tracks, the first failure ends the batch and the routes made until then
// are kept.
RouteList
SessionRoutes::new_route_from_template (uint32_t how_many, PresentationInfo::order_t order, XMLNode const& node,
					std::string const& name_template, PlaylistDisposition pd)
{
	// The playlist is looked up before the loop, since its property is removed from each copy. It
	// stays null if the node names none or the session does not know it, and pd then has no
	// effect.
	boost::shared_ptr<Playlist> original;
	Kiln::ID pl_id;
	if (node.get_property ("audio-playlist", pl_id)) {
		original = _session._playlists->by_id (pl_id);
	}
	RouteList made;
	SessionGraph::ConnectionBatch batch (*_session._graph);
	PortManager::RefreshHold hold (_session._engine);
	std::string base = name_template;
	if (base.empty ()) {
		node.get_property ("name", base);
	}
	base = xml_valid_text (base.empty () ? std::string ("Audio") : base);
	NewRouteNames names (*_routes.reader ());
	for (uint32_t i = 0; i < how_many; ++i) {
		XMLNode copy (node);
		/* new identities: the copies must not claim the original's */
		copy.remove_property_recursively ("id");
		// Without the IO nodes a copy does not take over the original's connections;
		// auto_connect_route decides on them afresh.
		copy.remove_nodes_and_delete ("IO");
		copy.remove_property ("audio-playlist");
		copy.set_property ("name", names.unique (base, how_many > 1));
		boost::shared_ptr<Route> r;
		try {
			r = _session._loader->route_from_state (copy, Session::state_format_version);
			auto_connect_route (*r);
			boost::shared_ptr<Track> t = boost::dynamic_pointer_cast<Track> (r);
			// SharePlaylist puts the very same playlist on the new track, so an edit on one shows
			// on both. CopyPlaylist fills the track's own playlist with new regions at the same
			// positions. For other values the track keeps the playlist it was loaded with.
			if (t && original && pd == SharePlaylist) {
				t->use_playlist (original);
			} else if (t && original && pd == CopyPlaylist) {
				boost::shared_ptr<Playlist> pl = t->playlist ();
				original->foreach_region ([&] (boost::shared_ptr<Region> orig) {
					// get_state hands over a new node, which the unique_ptr frees. The id is taken
					// out so that the region made from it gets an identity of its own.
					std::unique_ptr<XMLNode> rs (&orig->get_state ());
					rs->remove_property ("id");
					boost::shared_ptr<Region> copy;
					if (boost::dynamic_pointer_cast<MidiRegion> (orig)) {
						copy = MidiRegion::create (_session, *rs);
					} else {
						copy = AudioRegion::create (_session, *rs);
					}
					if (copy) {
						pl->add_region (copy, orig->position ());
					}
				});
			}
		} catch (std::exception const& e) {
			Kiln::error << "Cannot create a route from the template: " << e.what () << endmsg;
			break;
		}
		made.push_back (r);
	}
	place (made, *_routes.reader (), _session.vca_manager ().vcas (), order);
	add_routes (made);
	return made;
}

// Connects the master to the physical outputs, port by port, and tracks to the physical inputs in
// turn, each only if the configuration asks for it. Other busses are left unconnected, and nothing
// is done while connecting is blocked.
void
SessionRoutes::auto_connect_route (Route& r)
{
	if (Port::_connecting_blocked) {
		return;
	}
	std::vector<std::string> phys;
	if (r.is_master ()) {
		if (!Config->get_auto_connect_standard_busses ()) {
			return;
		}
		_session._engine.get_physical_outputs (DataType::AUDIO, phys);
		const uint32_t n = r.output ()->n_ports ().n_audio ();
		// Stops at the shorter of the two, so spare ports or spare outputs stay free.
		for (uint32_t i = 0; i < n && i < phys.size (); ++i) {
			r.output ()->connect (i, phys[i]);
		}
		return;
	}
	if (!r.is_track () || !(Config->get_input_auto_connect () & AutoConnectPhysical)) {
		return;
	}
	_session._engine.get_physical_inputs (DataType::AUDIO, phys);
	// This check also protects the modulo below from dividing by zero.
	if (phys.empty ()) {
		return;
	}
	const uint32_t n = r.input ()->n_ports ().n_audio ();
	for (uint32_t i = 0; i < n; ++i) {
		// The offset carries on from track to track, so that successive tracks take successive
		// inputs and wrap round at the end. With 4 inputs and the offset at 3, a stereo track gets
		// the inputs at index 3 and 0, and the next track starts at index 1.
		r.input ()->connect (i, phys[(_auto_input_offset + i) % phys.size ()]);
	}
	_auto_input_offset += n;
}

// Follows the same path as new_audio_track, down to keeping the routes made before a failure, but
// a bus gets no playlist or automatic connections and may be given a mix bus number.
RouteList
SessionRoutes::new_audio_route (int input_channels, int, RouteGroup* route_group, uint32_t how_many,
				std::string const& name_template, PresentationInfo::Flag flags,
				PresentationInfo::order_t order)
{
	RouteList made;
	SessionGraph::ConnectionBatch batch (*_session._graph);
	PortManager::RefreshHold hold (_session._engine);
	const std::string base = name_template.empty () ? std::string ("Bus") : xml_valid_text (name_template);
	const uint32_t channels = (uint32_t) std::min (std::max (input_channels, 1), 2);
	NewRouteNames names (*_routes.reader ());
	/* the mix bus numbers in use, the batch's among them */
	std::set<int> numbered;
	for (auto const& r : *_routes.reader ()) {
		numbered.insert (r->mix_bus_number ());
	}
	for (uint32_t i = 0; i < how_many; ++i) {
		const std::string name = names.unique (base, name_template.empty () || how_many > 1);
		boost::shared_ptr<Route> r;
		try {
			r.reset (new Route (_session, name, flags, channels));
			/* audio busses are the mix busses while there are free numbers;
			 * later ones (and foldback busses) are plain busses */
			if ((flags & PresentationInfo::AudioBus) && !(flags & PresentationInfo::FoldbackBus)) {
				for (uint32_t n = 0; n < n_mix_busses; ++n) {
					// insert both tests and claims the number, so later busses of the batch can't
					// get it too. With 1 and 3 in use, the next bus gets 2. The 0 of plain routes
					// is also in the set but is never tried. The number is given before init runs.
					if (numbered.insert ((int) n + 1).second) {
						r->set_mix_bus_number ((int) n + 1);
						break;
					}
				}
			}
			r->init ();
		} catch (std::exception const& e) {
			Kiln::error << "Cannot create bus \"" << name << "\": " << e.what () << endmsg;
			break;
		}
		if (route_group) {
			join_group_and_pins (*r, route_group, r->strict_io ());
		}
		made.push_back (r);
	}
	place (made, *_routes.reader (), _session.vca_manager ().vcas (), order);
	add_routes (made);
	return made;
}

void
SessionRoutes::set_controls (boost::shared_ptr<ControlList> controls, double value,
			     Kiln::Controllable::GroupControlDisposition gcd)
{
	if (!controls) {
		return;
	}
	for (auto const& c : *controls) {
		c->set_value (value, gcd);
	}
}

void
SessionRoutes::midi_panic ()
{
	boost::shared_ptr<RouteList> routes = _routes.reader ();
	for (auto const& r : *routes) {
		if (MidiTrack* t = dynamic_cast<MidiTrack*> (r.get ())) {
			t->request_panic ();
		}
	}
}

// Counts the step editors that are active, and signals only when the first one starts or the last
// one stops.
void
SessionRoutes::step_edit_status_change (bool yn)
{
	if (yn) {
		if (_step_editors.fetch_add (1) == 0) {
			StepEditStatusChange (true); /* EMIT SIGNAL */
		}
	} else {
		// A failed exchange loads the current count into n and the loop tries again. It stops at
		// 0, so an extra call with false can't push the count below zero. Afterwards n holds the
		// count from before the decrement, so 1 means this was the last editor.
		int n = _step_editors.load ();
		while (n > 0 && !_step_editors.compare_exchange_weak (n, n - 1)) {
		}
		if (n == 1) {
			StepEditStatusChange (false); /* EMIT SIGNAL */
		}
	}
}

// Only weak references are stored, so registering a control does not keep it alive.
void
Session::add_controllable (boost::shared_ptr<Kiln::Controllable> c)
{
	std::lock_guard<std::mutex> lm (_controllables_lock);
	/* the dead go first, so the list does not grow over a long run */
	_controllables.erase (
		std::remove_if (_controllables.begin (), _controllables.end (),
				[] (boost::weak_ptr<Kiln::Controllable> const& w) { return w.expired (); }),
		_controllables.end ());
	_controllables.push_back (c);
}

// Searches the registered controls first, then the controls of each route. The lock covers only
// the first search and is released before the routes are walked. The result is null if neither
// knows the id.
boost::shared_ptr<Kiln::Controllable>
Session::controllable_by_id (Kiln::ID const& id)
{
	{
		std::lock_guard<std::mutex> lm (_controllables_lock);
		for (auto const& w : _controllables) {
			boost::shared_ptr<Kiln::Controllable> c = w.lock ();
			if (c && c->id () == id) {
				return c;
			}
		}
	}
	for (auto const& r : *_routes->get_routes ()) {
		for (auto const& c : r->all_controls ()) {
			if (c->id () == id) {
				return c;
			}
		}
		// The record-enable control is compared separately from those in all_controls ().
		boost::shared_ptr<AutomationControl> rec = r->rec_enable_control ();
		if (rec && rec->id () == id) {
			return rec;
		}
	}
	return boost::shared_ptr<Kiln::Controllable> ();
}

// The master always gets order 0, and add_routes stores it as _master_out because of its MasterOut
// flag. Its outputs are connected before it enters the route list.
void
SessionRoutes::create_master_bus (uint32_t channels)
{
	boost::shared_ptr<Route> m (new Route (_session, "Master", PresentationInfo::MasterOut, channels));
	m->init ();
	auto_connect_route (*m);
	m->presentation_info ().set_order (0);
	RouteList rl;
	rl.push_back (m);
	add_routes (rl);
}

// strict_io is applied even when there is no group. The route must already be held by a
// shared_ptr, because shared_from_this is called on it; callers therefore pass it only after
// creating it that way.
void
SessionRoutes::join_group_and_pins (Route& r, RouteGroup* g, bool strict_io)
{
	r.set_strict_io (strict_io);
	if (g) {
		/* a group the session does not have yet becomes one of its own */
		_session.groups ().add_route_group (g);
		g->add (boost::dynamic_pointer_cast<Route> (r.shared_from_this ()));
	}
}

namespace {
/* the order of the first route of a batch (after all others when order
 * is max_order); the batch follows on from it */
PresentationInfo::order_t
first_order (RouteList const& rl, PresentationInfo::order_t order)
{
	if (order != PresentationInfo::max_order) {
		return order;
	}
	// The master is left out of the search: with the master at 7 and others at 1 and 4, the batch
	// starts at 5.
	PresentationInfo::order_t o = 0;
	for (auto const& r : rl) {
		if (!r->is_master ()) {
			o = std::max (o, r->presentation_info ().order () + 1);
		}
	}
	return o;
}

/* how_many MIDI tracks or busses named from base, each made by make,
 * joined to its group by join, given the instrument and placed from order
 * on, then handed to made_one; the first that cannot be made ends the
 * batch */
template <typename R, typename Make, typename Join, typename MadeOne>
std::list<boost::shared_ptr<R>>
make_midi_routes (RouteList const& existing, std::string const& base, std::string const& name_template,
		  uint32_t how_many, PresentationInfo::order_t order, std::shared_ptr<PluginInfo> const& instrument,
		  Plugin::PresetRecord* preset, char const* what, Make make, Join join, MadeOne made_one)
{
	// Only make may fail by an exception that is caught here; one thrown by join, add_instrument
	// or made_one reaches the caller. The result holds just the routes that passed every step, and
	// the caller still has to hand them to add_routes.
	std::list<boost::shared_ptr<R>> made;
	NewRouteNames names (existing);
	const PresentationInfo::order_t first = first_order (existing, order);
	for (uint32_t i = 0; i < how_many; ++i) {
		const std::string name = names.unique (base, name_template.empty () || how_many > 1);
		boost::shared_ptr<R> r;
		try {
			r = make (name);
		} catch (std::exception const& e) {
			Kiln::error << "Cannot create " << what << " \"" << name << "\": " << e.what () << endmsg;
			break;
		}
		join (*r);
		// A non-zero result means failure: the route is left out of the result and the batch ends.
		if (instrument && r->add_instrument (*instrument, preset)) {
			break;
		}
		// Every failure leaves the loop, so the orders have no gaps: three routes from order 4 on
		// get 4, 5 and 6.
		r->presentation_info ().set_order (first + i);
		made_one (*r);
		made.push_back (r);
	}
	return made;
}
} // namespace

// Throws Session::Failed before anything is made if the MIDI folder can't be created. Later
// failures to make a track or load its instrument only shorten the returned list.
std::list<boost::shared_ptr<MidiTrack>>
SessionRoutes::new_midi_track (ChanCount const&, ChanCount const& output, bool strict_io,
			       std::shared_ptr<PluginInfo> instrument, Plugin::PresetRecord* preset,
			       RouteGroup* route_group, uint32_t how_many, std::string const& name_template,
			       PresentationInfo::order_t order, TrackMode)
{
	if (g_mkdir_with_parents (_session.midi_path ().c_str (), 0755) != 0) {
		throw Session::Failed ("cannot make the MIDI folder \"" + _session.midi_path () + "\"");
	}
	SessionGraph::ConnectionBatch batch (*_session._graph);
	PortManager::RefreshHold hold (_session._engine);
	const std::string base = name_template.empty () ? std::string ("MIDI") : xml_valid_text (name_template);
	const uint32_t channels = std::min<uint32_t> (std::max<uint32_t> (output.n_audio (), 2), 2);
	std::list<boost::shared_ptr<MidiTrack>> made = make_midi_routes<MidiTrack> (
		*_routes.reader (), base, name_template, how_many, order, instrument, preset, "track",
		[&] (std::string const& name) {
			// Everything here runs inside the try block of make_midi_routes, so a failure in init
			// or in making the playlist is reported there and ends the batch.
			boost::shared_ptr<MidiTrack> t (new MidiTrack (_session, name, channels));
			t->init ();
			t->use_new_playlist ();
			return t;
		},
		[&] (Route& r) { join_group_and_pins (r, route_group, strict_io); },
		[] (MidiTrack& t) { t.send_initial_program_change (); });
	RouteList added (made.begin (), made.end ());
	add_routes (added);
	return made;
}

std::list<boost::shared_ptr<MidiTrack>>
SessionRoutes::new_midi_track (uint32_t how_many, std::string const& name_template)
{
	return new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::MIDI, 1), true,
			       std::shared_ptr<PluginInfo> (), nullptr, nullptr, how_many, name_template);
}

RouteList
SessionRoutes::new_midi_route (RouteGroup* route_group, uint32_t how_many, std::string const& name_template,
			       bool strict_io, std::shared_ptr<PluginInfo> instrument, Plugin::PresetRecord* preset,
			       PresentationInfo::Flag flags, PresentationInfo::order_t order)
{
	const std::string base = name_template.empty () ? std::string ("Bus") : xml_valid_text (name_template);
	// The MIDI flag is added whatever the caller passes. This must come before the lambda runs, as
	// that reads flags by reference.
	flags = PresentationInfo::Flag (flags | PresentationInfo::MidiBus);
	RouteList made = make_midi_routes<Route> (
		*_routes.reader (), base, name_template, how_many, order, instrument, preset, "bus",
		[&] (std::string const& name) {
			boost::shared_ptr<Route> r (new Route (_session, name, flags, 2));
			r->init ();
			return r;
		},
		[&] (Route& r) { join_group_and_pins (r, route_group, strict_io); }, [] (Route&) {});
	add_routes (made);
	return made;
}

} // namespace SORREL
