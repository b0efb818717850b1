/* The session's process graph: the routes sorted by their feeds into the
 * graph the process thread plays, the routes listened to, the batches of
 * connections, and the process thread's (and its workers') turns at it. */
#include "sorrel/session_graph.h"

#include "sorrel/session.h"
#include "sorrel/session_latency.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_solo.h"
#include "sorrel/vca.h"
#include "sorrel/vca_manager.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include <boost/make_shared.hpp>

#include "sorrel/audioengine.h"
#include "sorrel/foldback_send.h"
#include "sorrel/io.h"
#include "sorrel/midi_port.h"
#include "sorrel/panner_shell.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/port.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route.h"
#include "sorrel/route_graph.h"
#include "sorrel/route_processor_change.h"
#include "sorrel/send.h"
#include "sorrel/track.h"

#include "../route/gain_ramp.h"
#include "feed_candidates.h"

namespace SORREL {

namespace {

/* The feeds the process thread carries: sends into the mix busses (at the
 * send's level) and the master assignment (at unity). */
bool
feeds (Route const& from, Route const& to, AutomationControl const** level)
{
	return from.feeds (to, level);
}

/* the stages of a graph, by feed */
typedef std::map<std::pair<Route const*, Route const*>, boost::shared_ptr<FeedStage>> Stages;

/* the sums of the runs of feeds into a route, by route and run */
typedef std::map<std::pair<Route const*, uint32_t>, boost::shared_ptr<FeedSum>> Sums;

/* Each feed's run of the feeds into its route and its place in it, in
 * the graph's order, in series as side by side. A run's sum of the graph
 * before is kept while its shape fits. Gives the nodes a thread's share
 * had best begin at: those whose feed into their most fed route opens a
 * run, so that the runs' feeds come in order from one thread. */
std::vector<bool>
sum_feeds (ProcessGraph& g, Sums const& old_sums)
{
	const uint32_t per = ProcessGraph::feeds_per_sum;
	std::map<Route const*, uint32_t> index;
	for (uint32_t k = 0; k < g.nodes.size (); ++k) {
		index[g.nodes[k].route.get ()] = k;
	}
	std::vector<uint32_t> fed (g.nodes.size (), 0);
	for (auto const& n : g.nodes) {
		for (auto const& f : n.feeds) {
			if (!f.late) {
				++fed[index[f.to]];
			}
		}
	}
	std::vector<uint32_t> count (g.nodes.size (), 0);
	std::vector<bool> cuts (g.nodes.size (), true);
	for (uint32_t k = 0; k < g.nodes.size (); ++k) {
		uint32_t widest = 0;
		for (auto& f : g.nodes[k].feeds) {
			if (f.late) {
				continue;
			}
			const uint32_t to = index[f.to];
			const uint32_t place = count[to]++;
			const uint32_t run = place / per;
			std::vector<ProcessGraph::Node::Run>& sums = g.nodes[to].sums;
			if (run >= sums.size ()) {
				/* the first run lands in the route's input */
				const uint32_t channels = run == 0 ? 0 : f.to->n_buffers ();
				auto o = old_sums.find (std::make_pair ((Route const*) f.to, run));
				boost::shared_ptr<FeedSum> sum;
				if (o != old_sums.end () && o->second->bufs.size () == channels) {
					sum = o->second;
				} else {
					sum.reset (new FeedSum (channels, Route::max_block));
				}
				sums.push_back (ProcessGraph::Node::Run { sum, {} });
			}
			f.sum = sums[run].sum.get ();
			f.place = place % per;
			f.run = run;
			if (fed[to] > widest) {
				widest = fed[to];
				cuts[k] = f.place == 0;
			}
		}
	}
	return cuts;
}

/* The dependencies of the nodes and a stage for every feed, so that
 * routes may run in parallel on blocks of up to `frames`; procs: the
 * nodes' processors. A feed of the graph before keeps its stage while
 * the stage's shape fits: a large session does not allocate and clear
 * them all anew for every route added. */
void
schedule (ProcessGraph& g, pframes_t frames, std::vector<ProcessorList> const& procs, Stages const& old_stages,
	  std::vector<bool> cuts)
{
	std::map<Route const*, uint32_t> index;
	for (uint32_t k = 0; k < g.nodes.size (); ++k) {
		index[g.nodes[k].route.get ()] = k;
	}
	std::vector<std::set<uint32_t>> after (g.nodes.size ());
	for (uint32_t k = 0; k < g.nodes.size (); ++k) {
		ProcessGraph::Node& n = g.nodes[k];
		for (auto& f : n.feeds) {
			if (f.late) {
				/* reads what the sender gave a block before: no wait */
				continue;
			}
			const uint32_t to = index[f.to];
			/* as many as the route takes: a send's panner may give more
			 * than its own route has */
			const uint32_t channels = f.to->n_buffers ();
			auto o = old_stages.find (std::make_pair (n.route.get (), (Route const*) f.to));
			if (o != old_stages.end () && o->second->bufs.size () == channels &&
			    (channels == 0 || o->second->bufs[0].size () == frames)) {
				f.stage = o->second;
			} else {
				f.stage.reset (new FeedStage (channels, frames));
			}
			after[k].insert (to);
			/* in its place in its run, for a feeder that cannot add it
			 * there at once */
			std::vector<FeedStage const*>& run = g.nodes[to].sums[f.run].stages;
			run.resize (std::max<size_t> (run.size (), f.place + 1), nullptr);
			run[f.place] = f.stage.get ();
		}
	}
	/* a side chain's source has played its block before the plug-in reads it */
	for (uint32_t k = 0; k < g.nodes.size (); ++k) {
		for (auto const& p : procs[k]) {
			boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p);
			if (!pi) {
				continue;
			}
			for (boost::shared_ptr<Route> const& src : pi->sidechain_sources ()) {
				auto j = index.find (src.get ());
				if (j != index.end () && j->second < k) {
					after[j->second].insert (k);
				}
			}
		}
	}
	/* Routes whose ports are connected to each other read what the other
	 * has written so far in the block: the earlier of the two stays first,
	 * as in series. */
	/* Held, not borrowed: another thread may remove a port of an IO
	 * while the order is made here. */
	auto ports_of = [] (Route const& r, ProcessorList const& processors) {
		std::vector<boost::shared_ptr<Port>> v;
		auto add_io = [&v] (boost::shared_ptr<IO> const& io) {
			for (uint32_t n = 0, all = io->n_ports ().n_audio (); n < all; ++n) {
				if (boost::shared_ptr<AudioPort> p = io->audio (n)) {
					v.push_back (p);
				}
			}
		};
		for (auto const& io : { r.input (), r.output () }) {
			if (io) {
				add_io (io);
			}
		}
		if (r.midi_input ()) {
			/* the route's own, alive while the route is */
			v.push_back (boost::shared_ptr<Port> (r.midi_input (), [] (Port*) {}));
		}
		/* a send's ports and a side chain's carry the route's signal too */
		for (auto const& p : processors) {
			boost::shared_ptr<IO> io;
			if (boost::shared_ptr<Send> s = boost::dynamic_pointer_cast<Send> (p)) {
				io = s->output ();
			} else if (boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p)) {
				io = pi->sidechain_input ();
			}
			if (io) {
				add_io (io);
			}
		}
		return v;
	};
	std::vector<std::vector<boost::shared_ptr<Port>>> node_ports (g.nodes.size ());
	std::unordered_map<std::string, uint32_t> port_node;
	for (uint32_t k = 0; k < g.nodes.size (); ++k) {
		node_ports[k] = ports_of (*g.nodes[k].route, procs[k]);
		for (auto const& p : node_ports[k]) {
			port_node[p->full_name ()] = k;
		}
	}
	std::vector<std::string> others;
	for (uint32_t k = 0; k < g.nodes.size (); ++k) {
		for (auto const& p : node_ports[k]) {
			others.clear ();
			p->get_connections (others);
			for (std::string const& o : others) {
				auto j = port_node.find (o);
				if (j != port_node.end () && j->second != k) {
					after[std::min (j->second, k)].insert (std::max (j->second, k));
				}
			}
		}
	}
	/* The master's strip moves on state that every strip reads (its
	 * noise): the routes before the master in the order read it before,
	 * those after it after, as in series. */
	for (uint32_t m = 0; m < g.nodes.size (); ++m) {
		if (g.nodes[m].route.get () != g.master) {
			continue;
		}
		for (uint32_t k = 0; k < g.nodes.size (); ++k) {
			if (k < m) {
				after[k].insert (m);
			} else if (k > m) {
				after[m].insert (k);
			}
		}
	}
	std::vector<std::vector<uint32_t>> receivers (g.nodes.size ());
	for (uint32_t k = 0; k < g.nodes.size (); ++k) {
		receivers[k].assign (after[k].begin (), after[k].end ());
	}
	g.schedule.reset (new ProcessSchedule (std::move (receivers), std::move (cuts)));
	g.stage_frames = frames;
}

/* What the monitor bus hears: the routes listened to, or else the master. */
struct Listening {
	std::set<Route const*> routes;
	bool pre = false;
	bool hears (Route const& from, Route const& to) const
	{
		if (!to.is_monitor () || from.is_monitor ()) {
			return false;
		}
		return routes.empty () ? from.is_master () : routes.count (&from) > 0;
	}
};

/* The aux send through which a route feeds another, when that feed goes
 * through one (a switched-on mix-bus slot goes before it). */
boost::shared_ptr<InternalSend>
feeding_aux (Route const& from, Route const& to)
{
	if (to.is_master () || to.is_foldback_bus ()) {
		return boost::shared_ptr<InternalSend> ();
	}
	const int i = from.send_index_for (to);
	if (i >= 0 && from.send_enable_ref ((uint32_t) i)->get_value () > 0.5) {
		return boost::shared_ptr<InternalSend> ();
	}
	return from.aux_send_for (to);
}

/* The feeds (a, b) that close a loop through an aux send allowed to feed
 * back: b reaches a again along the feeds (rel: by sender, ascending). */
std::set<std::pair<size_t, size_t>>
allowed_loops (std::vector<boost::shared_ptr<Route>> const& routes, std::vector<std::vector<size_t>> const& rel)
{
	std::set<std::pair<size_t, size_t>> late;
	std::vector<std::pair<size_t, size_t>> candidates;
	std::vector<std::vector<size_t>> out (routes.size ());
	for (size_t a = 0; a < routes.size (); ++a) {
		for (size_t b : rel[a]) {
			if (a == b) {
				continue;
			}
			out[a].push_back (b);
			boost::shared_ptr<InternalSend> s = feeding_aux (*routes[a], *routes[b]);
			if (s && s->allow_feedback ()) {
				candidates.push_back (std::make_pair (a, b));
			}
		}
	}
	for (auto const& e : candidates) {
		std::vector<bool> seen (routes.size (), false);
		std::vector<size_t> todo (1, e.second);
		seen[e.second] = true;
		while (!todo.empty ()) {
			const size_t i = todo.back ();
			todo.pop_back ();
			if (i == e.first) {
				late.insert (e);
				break;
			}
			for (size_t j : out[i]) {
				if (!seen[j]) {
					seen[j] = true;
					todo.push_back (j);
				}
			}
		}
	}
	return late;
}

/* The loop-closing feeds, on their senders' nodes, whatever the order. */
void
add_late_feeds (std::vector<boost::shared_ptr<Route>> const& routes, std::set<std::pair<size_t, size_t>> const& late,
		std::map<std::pair<Route const*, Route const*>, boost::shared_ptr<LateFeed>> const& old_late,
		ProcessGraph& g)
{
	std::map<Route const*, size_t> node_of;
	for (size_t k = 0; k < g.nodes.size (); ++k) {
		node_of[g.nodes[k].route.get ()] = k;
	}
	for (auto const& e : late) {
		Route const& from = *routes[e.first];
		Route* to = routes[e.second].get ();
		boost::shared_ptr<InternalSend> aux = feeding_aux (from, *to);
		if (!aux) {
			continue;
		}
		ProcessGraph::Feed f { to, aux->gain_control ().get (), nullptr, nullptr, {}, aux, {} };
		f.tap = true;
		f.tap_pre = from.placement_of (*aux) == PreFader;
		const uint32_t n = std::min (from.n_buffers (), to->n_buffers ());
		auto o = old_late.find (std::make_pair (&from, (Route const*) to));
		f.late = o != old_late.end () && o->second->channels () == n ? o->second
									     : boost::make_shared<LateFeed> (n);
		g.nodes[node_of[&from]].feeds.push_back (f);
		g.nodes[node_of[to]].late_incoming.push_back (f.late.get ());
		g.late_feeds.push_back (f.late.get ());
	}
}

/* a side chain whose source plays before its plug-in in the new graph;
 * port: the side chain's audio port its connections feed (-1: the
 * port's source route, read from that route's channels) */
struct SidechainFeed {
	boost::shared_ptr<PluginInsert> insert;
	Route const* source;
	samplecnt_t delay;
	int port = -1;
};

/* A route connected to a side chain's port: through one of its sends
 * (which takes the signal at its place in the chain) or its outputs. */
struct PortKey {
	boost::shared_ptr<PluginInsert> insert;
	uint32_t port;
	Route const* source;
	boost::shared_ptr<Send> send;
};

/* A bus hears what the output ports connected to its input ports carry;
 * the master, the monitor and the foldback busses only what is sent or
 * assigned to them. */
bool
hears_its_ports (Route const& r)
{
	return !r.is_track () && !r.is_master () && !r.is_monitor () && !r.is_foldback_bus ();
}

/* an output port of a route connected to an input port of a bus */
struct PortLink {
	Route const* bus;
	uint32_t channel;
	boost::shared_ptr<Route> from;
	uint32_t port;

	bool operator<(PortLink const& o) const
	{
		return std::tie (bus, channel, from, port) < std::tie (o.bus, o.channel, o.from, o.port);
	}
};

/* every connection between a route's audio output port and a bus's
 * audio input port, whichever end it was made from */
std::set<PortLink>
port_links (std::vector<boost::shared_ptr<Route>> const& routes)
{
	/* without such a bus no port is named */
	if (std::none_of (routes.begin (), routes.end (),
			  [] (boost::shared_ptr<Route> const& r) { return hears_its_ports (*r); })) {
		return std::set<PortLink> ();
	}
	/* each port by its name: its route, its index and the port */
	struct End {
		boost::shared_ptr<Route> route;
		uint32_t index;
		boost::shared_ptr<AudioPort> port;
	};
	std::unordered_map<std::string, End> outs, ins;
	auto gather = [] (boost::shared_ptr<Route> const& r, boost::shared_ptr<IO> const& io,
			  std::unordered_map<std::string, End>& m) {
		for (uint32_t i = 0, n = io ? io->n_ports ().n_audio () : 0; i < n; ++i) {
			if (boost::shared_ptr<AudioPort> p = io->audio (i)) {
				m[p->full_name ()] = End { r, i, p };
			}
		}
	};
	for (auto const& r : routes) {
		gather (r, r->output (), outs);
		if (hears_its_ports (*r)) {
			gather (r, r->input (), ins);
		}
	}
	std::set<PortLink> links;
	std::vector<std::string> others;
	for (bool from_out : { true, false }) {
		for (auto const& e : from_out ? outs : ins) {
			others.clear ();
			e.second.port->get_connections (others);
			for (std::string const& other : others) {
				auto o = from_out ? outs.find (e.first) : outs.find (other);
				auto i = from_out ? ins.find (other) : ins.find (e.first);
				if (o != outs.end () && i != ins.end () && o->second.route != i->second.route) {
					links.insert ({ i->second.route.get (), i->second.index, o->second.route,
							o->second.index });
				}
			}
		}
	}
	return links;
}

/* what each route's side-chain ports are connected to, by route; procs:
 * the routes' processors */
std::map<Route const*, std::vector<PortKey>>
port_keys (std::vector<boost::shared_ptr<Route>> const& routes, std::vector<ProcessorList> const& procs)
{
	std::map<Route const*, std::vector<PortKey>> keys;
	/* the side chains first: without one, no route's ports are named */
	std::vector<std::pair<size_t, boost::shared_ptr<PluginInsert>>> chains;
	for (size_t i = 0; i < routes.size (); ++i) {
		for (auto const& proc : procs[i]) {
			boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (proc);
			if (pi && pi->sidechain_input ()) {
				chains.push_back (std::make_pair (i, pi));
			}
		}
	}
	if (chains.empty ()) {
		return keys;
	}
	std::map<std::string, std::pair<Route const*, boost::shared_ptr<Send>>> senders;
	for (size_t i = 0; i < routes.size (); ++i) {
		Route const* r = routes[i].get ();
		for (std::string const& n :
		     r->output () ? r->output ()->port_full_names () : std::vector<std::string> ()) {
			senders[n] = std::make_pair (r, boost::shared_ptr<Send> ());
		}
		for (auto const& proc : procs[i]) {
			boost::shared_ptr<Send> send = boost::dynamic_pointer_cast<Send> (proc);
			if (send && send->output ()) {
				for (std::string const& n : send->output ()->port_full_names ()) {
					senders[n] = std::make_pair (r, send);
				}
			}
		}
	}
	std::vector<std::string> others;
	for (auto const& c : chains) {
		Route const* r = routes[c.first].get ();
		boost::shared_ptr<PluginInsert> const& pi = c.second;
		boost::shared_ptr<IO> io = pi->sidechain_input ();
		if (!io) {
			continue;
		}
		std::vector<PortKey>& mine = keys[r];
		const uint32_t n = io->n_ports ().n_audio ();
		for (uint32_t k = 0; k < n; ++k) {
			boost::shared_ptr<AudioPort> port = io->audio (k);
			/* a port fed by no route of ours is read as it is */
			mine.push_back (PortKey { pi, k, nullptr, {} });
			others.clear ();
			if (port) {
				port->get_connections (others);
			}
			for (std::string const& o : others) {
				auto j = senders.find (o);
				if (j != senders.end () && j->second.first != r) {
					mine.push_back (PortKey { pi, k, j->second.first, j->second.second });
				}
			}
		}
	}
	return keys;
}

/* false when the feeds form a loop; node_procs: each node's processors,
 * in the graph's order */
bool
build (RouteList const& rl, Listening const& listening, ProcessGraph& g, std::vector<SidechainFeed>& key_feeds,
       std::vector<ProcessorList>& node_procs)
{
	const std::vector<boost::shared_ptr<Route>> routes (rl.begin (), rl.end ());
	AutomationControl const* level = nullptr;
	/* each route's processors taken once: a copy of the list a time */
	std::vector<ProcessorList> procs (routes.size ());
	for (size_t i = 0; i < routes.size (); ++i) {
		procs[i] = routes[i]->processors ();
	}
	/* side chains: the plug-ins of each route that another route keys */
	std::map<Route const*, std::vector<std::pair<boost::shared_ptr<PluginInsert>, Route const*>>> keyed;
	for (size_t i = 0; i < routes.size (); ++i) {
		boost::shared_ptr<Route> const& r = routes[i];
		for (auto const& p : procs[i]) {
			boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p);
			if (!pi) {
				continue;
			}
			pi->drop_lost_sidechain_feeds ();
			for (boost::shared_ptr<Route> const& src : pi->sidechain_sources ()) {
				if (src != r) {
					keyed[r.get ()].push_back (std::make_pair (pi, src.get ()));
				}
			}
		}
	}
	const std::map<Route const*, std::vector<PortKey>> by_port = port_keys (routes, procs);
	const std::set<PortLink> links = port_links (routes);
	std::map<Route const*, std::set<Route const*>> port_fed;
	for (PortLink const& l : links) {
		port_fed[l.bus].insert (l.from.get ());
	}
	auto keys = [&] (Route const& from, Route const& to) {
		auto f = port_fed.find (&to);
		if (f != port_fed.end () && f->second.count (&from)) {
			return true;
		}
		auto i = keyed.find (&to);
		if (i != keyed.end ()) {
			for (auto const& k : i->second) {
				if (k.second == &from) {
					return true;
				}
			}
		}
		auto j = by_port.find (&to);
		if (j != by_port.end ()) {
			for (PortKey const& k : j->second) {
				if (k.source == &from) {
					return true;
				}
			}
		}
		return false;
	};
	/* Only these can feed each other: the busses, the monitor, aux send
	 * targets and the routes a side chain takes from */
	std::unordered_map<Route const*, size_t> at;
	for (size_t i = 0; i < routes.size (); ++i) {
		at.emplace (routes[i].get (), i);
	}
	std::vector<std::vector<size_t>> keyed_to (routes.size ());
	auto keyed_from = [&] (Route const* from, Route const* to) {
		auto f = at.find (from);
		auto t = at.find (to);
		if (f != at.end () && t != at.end ()) {
			keyed_to[f->second].push_back (t->second);
		}
	};
	for (auto const& k : keyed) {
		for (auto const& p : k.second) {
			keyed_from (p.second, k.first);
		}
	}
	for (auto const& k : by_port) {
		for (PortKey const& p : k.second) {
			if (p.source) {
				keyed_from (p.source, k.first);
			}
		}
	}
	for (auto const& f : port_fed) {
		for (Route const* from : f.second) {
			keyed_from (from, f.first);
		}
	}
	const std::vector<std::vector<size_t>> candidates = feed_candidates (routes, keyed_to, &procs);
	/* the monitor bus comes after everything it may hear */
	const auto rel = [&] (size_t a, size_t b) {
		return feeds (*routes[a], *routes[b], &level) || keys (*routes[a], *routes[b]) ||
		       (routes[b]->is_monitor () && !routes[a]->is_monitor ());
	};
	std::vector<std::vector<size_t>> rel_out (routes.size ());
	for (size_t a = 0; a < routes.size (); ++a) {
		for (size_t b : candidates[a]) {
			if (rel (a, b)) {
				rel_out[a].push_back (b);
			}
		}
	}
	/* a loop its send allows is cut at that send, which plays a block late */
	const std::set<std::pair<size_t, size_t>> late = allowed_loops (routes, rel_out);
	std::vector<std::vector<size_t>> sorted_out (rel_out);
	if (!late.empty ()) {
		for (size_t a = 0; a < sorted_out.size (); ++a) {
			auto& v = sorted_out[a];
			v.erase (std::remove_if (v.begin (), v.end (),
						 [&] (size_t b) { return late.count (std::make_pair (a, b)) > 0; }),
				 v.end ());
		}
	}
	std::vector<size_t> order;
	const bool sorted = RouteGraph::sort (sorted_out, order);
	/* a loop's routes still play, after the others, in list order */
	std::vector<bool> placed (routes.size (), false);
	for (size_t i : order) {
		placed[i] = true;
	}
	for (size_t i = 0; i < routes.size (); ++i) {
		if (!placed[i]) {
			order.push_back (i);
		}
	}

	/* the delay lines of the graph before, kept where a feed stays the same */
	std::map<std::pair<Route const*, Route const*>, boost::shared_ptr<FeedDelay>> old_delays;
	std::map<std::pair<Route const*, Route const*>, boost::shared_ptr<LateFeed>> old_late;
	for (auto const& n : g.nodes) {
		for (auto const& f : n.feeds) {
			if (f.delay) {
				old_delays[std::make_pair (n.route.get (), f.to)] = f.delay;
			}
			if (f.late) {
				old_late[std::make_pair (n.route.get (), f.to)] = f.late;
			}
		}
	}

	g = ProcessGraph ();
	g.sorted = sorted;
	node_procs.clear ();
	std::vector<size_t> place_of (routes.size ());
	for (size_t k = 0; k < order.size (); ++k) {
		place_of[order[k]] = k;
	}
	std::vector<size_t> targets;
	std::set<Route const*> placed_routes;
	for (size_t k = 0; k < order.size (); ++k) {
		boost::shared_ptr<Route> const& r = routes[order[k]];
		ProcessGraph::Node node { r, !r->is_track (), {}, {}, {}, {}, {} };
		for (boost::shared_ptr<VCA> const& m : r->all_masters ()) {
			node.master_gains.push_back (m->gain_control ());
		}
		/* a route played earlier has had its block: no feed goes back */
		targets.clear ();
		for (size_t b : candidates[order[k]]) {
			if (place_of[b] > k) {
				targets.push_back (place_of[b]);
			}
		}
		std::sort (targets.begin (), targets.end ());
		for (size_t later : targets) {
			Route* to = routes[order[later]].get ();
			if (listening.hears (*r, *to)) {
				ProcessGraph::Feed f { to, nullptr, nullptr, nullptr, {}, {}, {} };
				f.after_main = r->is_master ();
				f.pre_listen = !r->is_master () && listening.pre;
				node.feeds.push_back (f);
				continue;
			}
			if (to->is_foldback_bus ()) {
				boost::shared_ptr<FoldbackSend> fb = r->foldback_send_for (*to);
				if (fb && fb->enabled ()) {
					ProcessGraph::Feed f { to,      fb->gain_control ().get (),
							       nullptr, fb->pre_fader_control ().get (),
							       {},      {},
							       {},      false };
					f.foldback = fb;
					/* panned only onto the two sides of a stereo bus */
					if (to->n_channels () == 2) {
						fb->panner_shell ()->configure (r->n_buffers (), 2);
						f.panner = fb->panner ();
					}
					if (f.panner) {
						f.pan_stage.reset (
							new FeedStage (std::max (f.panner->in (), f.panner->out ()),
								       Route::max_block));
					}
					node.feeds.push_back (f);
				}
				continue;
			}
			if (late.count (std::make_pair (order[k], order[later]))) {
				continue;
			}
			if (feeds (*r, *to, &level)) {
				int i = r->send_index_for (*to);
				boost::shared_ptr<InternalSend> aux;
				if (i >= 0 && r->send_enable_ref ((uint32_t) i)->get_value () <= 0.5) {
					/* the slot is off: an aux send of the user's feeds it */
					aux = r->aux_send_for (*to);
					i = -1;
				} else if (i < 0 && !to->is_master ()) {
					aux = r->aux_send_for (*to);
				}
				ProcessGraph::Feed f { to,
						       level,
						       i < 0 ? nullptr : r->send_pan_ref ((uint32_t) i).get (),
						       i < 0 ? nullptr : r->send_pre_ref ((uint32_t) i).get (),
						       {},
						       aux ? aux
							   : (i < 0 ? boost::shared_ptr<InternalSend> ()
								    : r->internal_send ((uint32_t) i)),
						       {} };
				f.after_main = to->is_master ();
				f.tap = (bool) aux;
				f.tap_pre = aux && r->placement_of (*aux) == PreFader;
				f.tap_latency = aux ? r->latency_before (*aux) : 0;
				node.feeds.push_back (f);
			}
		}
		if (r->is_master ()) {
			g.master = r.get ();
		}
		/* a bus hears the ports of the routes played before it */
		node.hears_ports = hears_its_ports (*r);
		for (PortLink const& l : links) {
			if (l.bus == r.get () && placed_routes.count (l.from.get ())) {
				node.port_incoming.push_back ({ l.channel, l.from, l.port });
			}
		}
		placed_routes.insert (r.get ());
		g.nodes.push_back (node);
		node_procs.push_back (std::move (procs[order[k]]));
	}
	add_late_feeds (routes, late, old_late, g);

	/* latency: a route's input is as late as its latest feed; the others
	 * are delayed to match, so parallel paths arrive together */
	std::map<Route const*, samplecnt_t> in;
	/* an aux send takes the signal at its place in the chain, ahead of the
	 * processors after it */
	auto source_latency = [&] (ProcessGraph::Node const& n, ProcessGraph::Feed const& f) {
		return f.tap ? in[n.route.get ()] + f.tap_latency : n.route->output_latency ();
	};
	std::set<Route const*> played;
	for (auto const& n : g.nodes) {
		Route* const r = n.route.get ();
		/* side chains from routes played before: the key is delayed to meet
		 * the signal where the plug-in sits; a later key holds back what a
		 * bus takes in (a track's input comes from its disk, not held) */
		auto kd = keyed.find (r);
		for (size_t q = 0; kd != keyed.end () && q < kd->second.size (); ++q) {
			PluginInsert& pi = *kd->second[q].first;
			Route const* src = kd->second[q].second;
			if (!played.count (src)) {
				pi.set_sidechain_feed (src, false, 0);
				continue;
			}
			if (!r->is_track ()) {
				in[r] = std::max (in[r], src->output_latency () - r->latency_before (pi));
			}
			key_feeds.push_back (SidechainFeed {
				kd->second[q].first, src,
				std::max<samplecnt_t> (0, in[r] + r->latency_before (pi) - src->output_latency ()) });
		}
		/* side-chain ports and what is connected to them: a port is read
		 * once every route connected to it has played, its delay taken
		 * from the latest of them */
		auto pk = by_port.find (r);
		if (pk != by_port.end ()) {
			std::map<std::pair<PluginInsert*, uint32_t>, std::pair<bool, samplecnt_t>> ports;
			std::map<std::pair<PluginInsert*, uint32_t>, boost::shared_ptr<PluginInsert>> inserts;
			for (PortKey const& k : pk->second) {
				const auto at = std::make_pair (k.insert.get (), k.port);
				inserts[at] = k.insert;
				auto& state = ports.emplace (at, std::make_pair (true, (samplecnt_t) 0)).first->second;
				if (!k.source) {
					continue;
				}
				if (!played.count (k.source)) {
					state.first = false;
					continue;
				}
				const samplecnt_t from = k.send ? in[k.source] + k.source->latency_before (*k.send)
								: k.source->output_latency ();
				if (!r->is_track ()) {
					in[r] = std::max (in[r], from - r->latency_before (*k.insert));
				}
				state.second = std::max (
					state.second,
					std::max<samplecnt_t> (0, in[r] + r->latency_before (*k.insert) - from));
			}
			for (auto const& p : ports) {
				PluginInsert& pi = *inserts[p.first];
				if (!p.second.first) {
					pi.set_sidechain_port_feed (p.first.second, false, 0);
					continue;
				}
				SidechainFeed f { inserts[p.first], nullptr, p.second.second };
				f.port = (int) p.first.second;
				key_feeds.push_back (f);
			}
		}
		played.insert (r);
		const samplecnt_t out = in[r] + r->signal_latency ();
		r->set_output_latency (out);
		for (auto const& f : n.feeds) {
			/* a block late whatever it is */
			if (f.late) {
				continue;
			}
			in[f.to] = std::max (in[f.to], source_latency (n, f));
		}
	}
	for (auto& n : g.nodes) {
		for (auto& f : n.feeds) {
			const samplecnt_t d = in[f.to] - source_latency (n, f);
			if (d <= 0 || f.late) {
				continue;
			}
			auto o = old_delays.find (std::make_pair (n.route.get (), f.to));
			if (o != old_delays.end () && o->second->delay () == d &&
			    o->second->channels () == n.route->n_buffers ()) {
				f.delay = o->second;
			} else {
				f.delay.reset (new FeedDelay (n.route->n_buffers (), d));
			}
		}
	}
	return sorted;
}

} // namespace

FeedSum::FeedSum (uint32_t channels, pframes_t frames)
	: bufs (channels, std::vector<Sample> (frames, 0.f))
{
	for (auto& b : bufs) {
		ptrs.push_back (b.data ());
	}
}

FeedStage::FeedStage (uint32_t channels, pframes_t frames)
	: bufs (channels, std::vector<Sample> (frames, 0.f))
{
	for (auto& b : bufs) {
		ptrs.push_back (b.data ());
	}
}

LateFeed::LateFeed (uint32_t channels)
	: _stages { std::unique_ptr<FeedStage> (new FeedStage (channels, Route::max_block)),
		    std::unique_ptr<FeedStage> (new FeedStage (channels, Route::max_block)) }
{
}

void
LateFeed::turn ()
{
	_ready = 1 - _ready;
	/* a sender that does not play in the next block gives nothing */
	_frames[1 - _ready] = 0;
}

FeedDelay::FeedDelay (uint32_t channels, samplecnt_t delay)
	: _delay (delay)
	, _size ((size_t) delay + Route::max_block)
	, _lines (channels, std::vector<Sample> (_size, 0.f))
	, _out (channels, std::vector<Sample> (Route::max_block, 0.f))
{
	for (auto const& o : _out) {
		_out_ptrs.push_back (o.data ());
	}
}

Sample const* const*
FeedDelay::run (Sample const* const* chans, uint32_t n, pframes_t nframes)
{
	n = std::min (channels (), n);
	for (uint32_t c = 0; c < n; ++c) {
		Sample const* src = chans[c];
		Sample* line = _lines[c].data ();
		Sample* out = _out[c].data ();
		size_t w = _write;
		size_t r = (_write + _size - (size_t) _delay) % _size;
		for (pframes_t i = 0; i < nframes; ++i) {
			line[w] = src[i];
			out[i] = line[r];
			w = w + 1 == _size ? 0 : w + 1;
			r = r + 1 == _size ? 0 : r + 1;
		}
	}
	_write = (_write + nframes) % _size;
	return _out_ptrs.data ();
}

void
FeedDelay::clear ()
{
	for (auto& l : _lines) {
		std::fill (l.begin (), l.end (), 0.f);
	}
}

SessionGraph::SessionGraph (Session& s)
	: _session (s)
	, _process_graph (boost::shared_ptr<ProcessGraph> (new ProcessGraph))
{
}

SessionGraph::~SessionGraph () {}

SessionGraph&
Session::graph ()
{
	return *_graph;
}

SessionGraph const&
Session::graph () const
{
	return *_graph;
}

Kiln::Signal0<void> SessionGraph::FeedbackDetected;
Kiln::Signal0<void> SessionGraph::SuccessfulGraphSort;

void
SessionGraph::rebuild_process_graph (bool tell)
{
	bool sorted;
	/* sends whose slot went off or whose bus went, told once no lock is held */
	std::vector<boost::shared_ptr<InternalSend>> dropped;
	std::vector<SidechainFeed> key_feeds;
	{
		/* the connections a batch made so far are in this graph */
		std::lock_guard<std::mutex> lm (_batch_lock);
		_batch_graph = false;
	}
	{
		/* built under the holder's lock, so concurrent rebuilds publish in
		 * the order they read the routes */
		std::lock_guard<std::recursive_mutex> gl (_graph_lock);
		boost::shared_ptr<ProcessGraph> g = _process_graph.write_copy ();
		boost::shared_ptr<RouteList> rl = _session._routes->get_routes ();
		Stages old_stages;
		Sums old_sums;
		for (auto const& n : g->nodes) {
			for (auto const& f : n.feeds) {
				if (f.stage) {
					old_stages[std::make_pair (n.route.get (), (Route const*) f.to)] = f.stage;
				}
			}
			for (uint32_t j = 0; j < n.sums.size (); ++j) {
				old_sums[std::make_pair (n.route.get (), j)] = n.sums[j].sum;
			}
		}
		for (auto const& r : *rl) {
			r->resolve_foldback_sends ();
			r->sync_internal_sends (dropped);
		}
		Listening listening;
		{
			std::lock_guard<std::mutex> lm (_listen_lock);
			listening.routes = _listened;
			listening.pre = _listen_pre;
		}
		std::vector<ProcessorList> procs;
		sorted = build (*rl, listening, *g, key_feeds, procs);
		std::vector<bool> cuts = sum_feeds (*g, old_sums);
		if (_process_pool && _process_pool->workers () > 0) {
			/* stages for the engine's blocks, and for a render's */
			schedule (
				*g,
				std::min<pframes_t> (Route::max_block,
						     std::max<pframes_t> (1024, _session._engine.samples_per_cycle ())),
				procs, old_stages, std::move (cuts));
		}
		for (boost::shared_ptr<VCA> const& v : _session.vca_manager ().vcas ()) {
			g->vca_controls.push_back (v->gain_control ());
			g->vca_controls.push_back (v->mute_control ());
			g->vca_controls.push_back (v->solo_control ());
		}
		_process_graph.update (g);
	}
	/* a plug-in reads its keys' buffers only once no cycle runs the graph
	 * before this one, which may not have played them first; a cycle held
	 * up past the wait (a loaded machine) costs at most one stale block of
	 * the key, where feeds left unset would keep the key silent until the
	 * next change of the graph */
	if (!key_feeds.empty ()) {
		_process_graph.wait_for_readers ();
		for (SidechainFeed const& f : key_feeds) {
			if (f.port >= 0) {
				f.insert->set_sidechain_port_feed ((uint32_t) f.port, true, f.delay);
			} else {
				f.insert->set_sidechain_feed (f.source, true, f.delay);
			}
		}
	}
	for (auto const& d : dropped) {
		d->drop_references ();
	}
	if (!tell) {
		return;
	}
	if (sorted) {
		SuccessfulGraphSort (); /* EMIT SIGNAL */
	} else {
		FeedbackDetected (); /* EMIT SIGNAL */
	}
}

void
SessionGraph::watch_feeds (Route& r)
{
	std::vector<boost::shared_ptr<AutomationControl>> feeds;
	feeds.push_back (r.master_assign_ref ());
	for (uint32_t i = 0; i < n_mix_busses; ++i) {
		feeds.push_back (r.send_enable_ref (i));
	}
	for (auto const& c : feeds) {
		if (c) {
			c->Changed.connect_same_thread (_feed_connections,
							[this] (bool, Kiln::Controllable::GroupControlDisposition) {
								rebuild_process_graph ();
								/* a solo reaches along the feeds */
								_session._solo->update_route_solo_state ();
							});
		}
	}
}

void
SessionGraph::update_listening (std::vector<boost::shared_ptr<Route>> const& routes, bool listen)
{
	std::set<Route const*> now;
	if (listen) {
		for (auto const& r : routes) {
			boost::shared_ptr<SoloControl> sc = r->solo_control ();
			if (sc && !r->is_master () && !r->is_monitor () &&
			    (sc->self_soloed () || sc->soloed_by_masters ())) {
				now.insert (r.get ());
			}
		}
	}
	const bool pre = Config->get_listen_position () == PreFaderListen;
	{
		std::lock_guard<std::mutex> lm (_listen_lock);
		if (now == _listened && pre == _listen_pre) {
			return;
		}
		_listened = now;
		_listen_pre = pre;
	}
	/* the pre-fader tap runs only while someone listens there */
	for (auto const& r : routes) {
		r->set_pre_fader_listen_tap (pre && now.count (r.get ()));
	}
	rebuild_process_graph (false);
}

void
SessionGraph::port_connection_changed (std::string const& a, std::string const& b)
{
	if (_session._deletion_in_progress.load ()) {
		return;
	}
	/* no names: the back end's graph is looked at again, which goes on
	 * for a while after every change and tells nothing of its own */
	if (a.empty ()) {
		return;
	}
	boost::shared_ptr<RouteList> const routes = _session._routes->get_routes ();
	for (auto const& r : *routes) {
		for (boost::shared_ptr<IO> const& io : { r->input (), r->output () }) {
			if (io && (io->has_port (a) || io->has_port (b))) {
				_session._routes->RoutesReconnected (); /* EMIT SIGNAL */
				return;
			}
		}
	}
}

void
SessionGraph::end_connection_batch ()
{
	if (_connection_batch.fetch_sub (1) > 1) {
		return;
	}
	bool graph;
	std::vector<std::pair<std::string, std::string>> changes;
	{
		std::lock_guard<std::mutex> lm (_batch_lock);
		graph = _batch_graph;
		_batch_graph = false;
		changes.swap (_batch_changes);
	}
	if (graph) {
		rebuild_process_graph (false);
	}
	if (changes.empty () || _session._deletion_in_progress.load ()) {
		return;
	}
	/* the changed ports of ours, then a route whose inputs or outputs hold
	 * one, by pointer and from the routes made last (which a batch mostly
	 * connects): no name is made for every port of a large session */
	std::unordered_set<Port const*> changed;
	for (auto const& c : changes) {
		for (std::string const* n : { &c.first, &c.second }) {
			if (Port const* p = _session._engine.find_port (*n)) {
				changed.insert (p);
			}
		}
	}
	if (changed.empty ()) {
		return;
	}
	boost::shared_ptr<RouteList> const routes = _session._routes->get_routes ();
	for (auto r = routes->rbegin (); r != routes->rend (); ++r) {
		for (boost::shared_ptr<IO> const& io : { (*r)->input (), (*r)->output () }) {
			if (!io) {
				continue;
			}
			bool ours = changed.count (io->midi_port ()) > 0;
			for (uint32_t i = 0, n = io->n_ports ().n_audio (); i < n && !ours; ++i) {
				boost::shared_ptr<AudioPort> p = io->audio (i);
				ours = p && changed.count (p.get ()) > 0;
			}
			if (ours) {
				_session._routes->RoutesReconnected (); /* EMIT SIGNAL */
				return;
			}
		}
	}
}

/* audio thread from here on: nothing below allocates, locks or logs */

namespace {

/* what a feed would add to its route's input, into the feed's stage: the
 * very products the mix forms, so adding them later gives the same sums */
void
stage_feed (FeedStage& st, Sample const* const* src, uint32_t n, uint32_t to_channels, gain_t from, gain_t to,
	    pframes_t nframes, gain_t const* chan_gain) noexcept
{
	n = std::min (std::min (n, to_channels), (uint32_t) st.bufs.size ());
	st.n = n;
	for (uint32_t c = 0; c < n; ++c) {
		Sample const* s = src[c];
		Sample* d = st.ptrs[c];
		if (from == to && !chan_gain) {
			for (pframes_t i = 0; i < nframes; ++i) {
				d[i] = s[i] * to;
			}
		} else {
			const gain_t k = chan_gain ? chan_gain[c] : 1.f;
			gain_ramp (from, to, nframes, [=] (pframes_t i, gain_t g) { d[i] = s[i] * g * k; });
		}
	}
}

/* A feed into a run's sum of its own, at its place: the first writes it
 * (and clears the channels it has not), the others add, the very sums
 * the mix forms in a route's input */
void
sum_feed (FeedSum& sum, bool first, Sample const* const* src, uint32_t n, uint32_t to_channels, gain_t from, gain_t to,
	  pframes_t nframes, gain_t const* chan_gain) noexcept
{
	const uint32_t all = (uint32_t) sum.ptrs.size ();
	n = std::min (std::min (n, to_channels), all);
	for (uint32_t c = 0; c < n; ++c) {
		Sample const* s = src[c];
		Sample* d = sum.ptrs[c];
		const gain_t k = chan_gain ? chan_gain[c] : 1.f;
		if (from == to && !chan_gain) {
			if (first) {
				for (pframes_t i = 0; i < nframes; ++i) {
					d[i] = s[i] * to;
				}
			} else {
				for (pframes_t i = 0; i < nframes; ++i) {
					d[i] += s[i] * to;
				}
			}
		} else if (first) {
			gain_ramp (from, to, nframes, [=] (pframes_t i, gain_t g) { d[i] = s[i] * g * k; });
		} else {
			gain_ramp (from, to, nframes, [=] (pframes_t i, gain_t g) { d[i] += s[i] * g * k; });
		}
	}
	for (uint32_t c = n; first && c < all; ++c) {
		memset (sum.ptrs[c], 0, sizeof (Sample) * nframes);
	}
}

/* a feed at its place in its run of the feeds into its route */
void
land_feed (ProcessGraph::Feed const& f, Sample const* const* src, uint32_t n, gain_t from, gain_t to, pframes_t nframes,
	   gain_t const* chan_gain) noexcept
{
	if (f.run == 0) {
		f.to->mix_into_input (src, n, from, to, nframes, chan_gain);
	} else {
		sum_feed (*f.sum, f.place == 0, src, n, f.to->n_buffers (), from, to, nframes, chan_gain);
	}
}

} // namespace

void
SessionGraph::run_route (ProcessGraph const&, ProcessGraph::Node const& n, samplepos_t pos, pframes_t nframes,
			 bool rolling, bool staged)
{
	Route& r = *n.route;
	/* the runs of the feeds into it: each run's feeds the feeders did not
	 * add in their place, from their stages, then the runs' sums after
	 * the first (which is the input itself), in their order */
	for (ProcessGraph::Node::Run const& run : n.sums) {
		FeedSum& sum = *run.sum;
		const bool first_run = &run == &n.sums.front ();
		if (staged) {
			const uint32_t in = sum.in.load (std::memory_order_acquire);
			for (uint32_t q = in; q < run.stages.size (); ++q) {
				FeedStage const& st = *run.stages[q];
				if (first_run) {
					r.mix_into_input (st.ptrs.data (), st.n, 1.f, nframes);
				} else {
					sum_feed (sum, q == 0, st.ptrs.data (), st.n, st.n, 1.f, 1.f, nframes, nullptr);
				}
			}
			sum.in.store (0, std::memory_order_relaxed);
		}
		if (!first_run) {
			r.mix_into_input (sum.ptrs.data (), (uint32_t) sum.ptrs.size (), 1.f, nframes);
		}
	}
	if (n.hears_ports && AudioEngine::in_process_callback () && !_session._engine.freewheeling ()) {
		/* on the device a bus hears its ports as a track does: the back
		 * end's mix of all that is connected to them, other programs and
		 * the sound card too. The routes of ours played before it have
		 * written theirs into it already, so they are not added again. */
		IO const& in = *r.input ();
		for (uint32_t c = 0, all = in.n_audio_rt (); c < all; ++c) {
			r.mix_into_input (c, in.audio_rt (c)->backend_input (nframes), nframes);
		}
	} else {
		for (auto const& in : n.port_incoming) {
			r.mix_into_input (in.channel, in.from->output_buffer (in.port), nframes);
		}
	}
	for (LateFeed const* in : n.late_incoming) {
		/* the loop's send as it was a block before */
		r.mix_into_input (in->ready ().ptrs.data (), in->ready ().n, 1.f,
				  std::min (nframes, in->ready_frames ()));
	}
	/* the masters' gains as they are in this block; with none, unity, so a
	 * block of the graph before an unassignment leaves no stale gain behind */
	r.set_vca_gain_rt (Route::masters_gain (n.master_gains));
	r.process (pos, nframes, rolling);
	/* the sends take the signal before the main outputs' mute, at
	 * the sends' own; the master gets what the main outputs carry */
	for (int main = 0; main < 2; ++main) {
		if (main) {
			r.finish_outputs (nframes);
		}
		for (auto const& f : n.feeds) {
			if (f.after_main != (main == 1)) {
				continue;
			}
			const gain_t level = f.level ? (gain_t) f.level->get_value () : 1.f;
			const bool pre = f.pre_listen || (f.tap ? f.tap_pre : (f.pre && f.pre->get_value () > 0.5));
			const gain_t from =
				main ? level : level * (pre ? r.pre_send_gain_start () : r.send_gain_start ());
			const gain_t to = main ? level : level * (pre ? r.pre_send_gain_end () : r.send_gain_end ());
			/* a send's pan is a balance over its two sides */
			gain_t sides[2] = { 1.f, 1.f };
			if (f.pan) {
				const gain_t p = (gain_t) f.pan->get_value ();
				sides[0] = std::min (1.f, 2.f * (1.f - p));
				sides[1] = std::min (1.f, 2.f * p);
			}
			gain_t const* chan_gain = f.pan && r.n_buffers () == 2 ? sides : nullptr;
			Sample const* const* src = f.tap ? f.send->tap () : r.send_buffers (pre);
			if (f.send && !main) {
				/* the level is the send's amp's */
				f.send->rt_meter (
					src, r.n_buffers (), pre ? r.pre_send_gain_start () : r.send_gain_start (),
					pre ? r.pre_send_gain_end () : r.send_gain_end (), chan_gain, nframes);
			}
			uint32_t nsrc = r.n_buffers ();
			if (f.panner && nsrc >= f.panner->in ()) {
				/* the send's own panner, over a copy of what it takes */
				FeedStage& ps = *f.pan_stage;
				for (uint32_t c = 0; c < f.panner->in (); ++c) {
					memcpy (ps.ptrs[c], src[c], sizeof (Sample) * nframes);
				}
				f.panner->distribute (ps.ptrs.data (), (uint32_t) ps.ptrs.size (), nframes);
				src = ps.ptrs.data ();
				nsrc = f.panner->out ();
			}
			if (f.delay) {
				src = f.delay->run (src, r.n_buffers (), nframes);
				nsrc = f.delay->channels ();
			}
			if (f.late) {
				stage_feed (f.late->next (), src, nsrc, f.to->n_buffers (), from, to, nframes,
					    chan_gain);
				f.late->set_next_frames (nframes);
			} else if (!staged) {
				land_feed (f, src, nsrc, from, to, nframes, chan_gain);
			} else if (f.sum->in.load (std::memory_order_acquire) == f.place) {
				/* the feeds before it in its run are in: it lands in its place */
				land_feed (f, src, nsrc, from, to, nframes, chan_gain);
				f.sum->in.store (f.place + 1, std::memory_order_release);
			} else {
				/* for its route to add in its place */
				stage_feed (*f.stage, src, nsrc, f.to->n_buffers (), from, to, nframes, chan_gain);
			}
		}
	}
}

void
SessionGraph::run_node (void* graph, uint32_t k, bool staged)
{
	SessionGraph& s = *static_cast<SessionGraph*> (graph);
	/* a worker stands in for the process thread */
	AudioEngine::set_in_process_callback (s._rt_cycle_in_process);
	ProcessGraph const& g = *s._rt_cycle_graph;
	s.run_route (g, g.nodes[k], s._rt_cycle_pos, s._rt_cycle_frames, s._rt_cycle_rolling, staged);
}

/* Stopped, the routes carry nothing but what comes in live: with no track
 * hearing its input the cycle is a pass over silence, cheaper on the
 * process thread alone than with workers woken for it. */
static bool
live_input_rt (ProcessGraph const& g) noexcept
{
	for (auto const& n : g.nodes) {
		if (n.route->is_track () &&
		    (static_cast<Track const*> (n.route.get ())->monitoring_state () & MonitoringInput)) {
			return true;
		}
	}
	return false;
}

void
SessionGraph::process_routes (pframes_t nframes, samplepos_t pos, bool rolling)
{
	_process_graph.rt_enter ();
	ProcessGraph const& g = *_process_graph.reader_raw ();

	for (auto const& n : g.nodes) {
		if (n.takes_input) {
			n.route->clear_input (nframes);
		}
	}
	_session.rt_click_and_audition (nframes, pos, rolling);
	for (auto const& c : g.vca_controls) {
		c->automation_run (pos, nframes, rolling);
	}
	if (_process_pool && g.schedule && g.nodes.size () > 1 && nframes <= g.stage_frames &&
	    (rolling || live_input_rt (g))) {
		/* routes that do not feed each other side by side */
		_rt_cycle_graph = &g;
		_rt_cycle_pos = pos;
		_rt_cycle_frames = nframes;
		_rt_cycle_rolling = rolling;
		_rt_cycle_in_process = AudioEngine::in_process_callback ();
		/* the pool runs them in series too while that is cheaper */
		_process_pool->run (*g.schedule, &SessionGraph::run_node, this,
				    (int64_t) nframes * 1000000000 / std::max<samplecnt_t> (1, _session._sample_rate));
	} else {
		/* feeders first: each route's input is complete when its turn comes */
		for (auto const& n : g.nodes) {
			run_route (g, n, pos, nframes, rolling, false);
		}
	}
	for (LateFeed* lf : g.late_feeds) {
		lf->turn ();
	}
	_process_graph.rt_leave ();
}

} // namespace SORREL

namespace SORREL {

void
Session::route_processors_changed (RouteProcessorChange)
{
	if (_processor_change_blocked.load () > 0) {
		return;
	}
	/* a plug-in in or out changes the route's delay, and the delay of
	 * every path through it */
	_latency->note_latency_change_rt ();
}

Session::ProcessorChangeBlocker::ProcessorChangeBlocker (Session* s)
	: _session (s)
{
	++_session->_processor_change_blocked;
}

Session::ProcessorChangeBlocker::~ProcessorChangeBlocker ()
{
	if (--_session->_processor_change_blocked == 0) {
		_session->route_processors_changed (RouteProcessorChange ());
	}
}

} // namespace SORREL
