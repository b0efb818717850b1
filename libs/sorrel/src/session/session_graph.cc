#include "sorrel/session.h"

#include "sorrel/route.h"
#include "sorrel/route_graph.h"

namespace SORREL {

namespace {

/* The feeds the process thread carries: sends into the mix busses (at the
 * send's level) and the master assignment (at unity). */
bool
feeds (Route const& from, Route const& to, AutomationControl const** level)
{
	if (from.is_master ()) {
		return false;
	}
	if (to.is_master ()) {
		boost::shared_ptr<AutomationControl> const& a = from.master_assign_ref ();
		*level = nullptr;
		return a && a->get_value () > 0.5;
	}
	const int n = to.mix_bus_number ();
	if (n >= 1 && n <= (int) n_mix_busses) {
		boost::shared_ptr<AutomationControl> const& en = from.send_enable_ref ((uint32_t) n - 1);
		*level = from.send_level_ref ((uint32_t) n - 1).get ();
		return en && en->get_value () > 0.5;
	}
	return false;
}

/* false when the feeds form a loop */
bool
build (RouteList const& rl, ProcessGraph& g)
{
	const std::vector<boost::shared_ptr<Route> > routes (rl.begin (), rl.end ());
	AutomationControl const* level = nullptr;
	std::vector<size_t> order;
	const bool sorted = RouteGraph::sort (
		routes.size (), [&] (size_t a, size_t b) { return feeds (*routes[a], *routes[b], &level); }, order);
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

	g = ProcessGraph ();
	g.sorted = sorted;
	for (size_t k = 0; k < order.size (); ++k) {
		boost::shared_ptr<Route> const& r = routes[order[k]];
		ProcessGraph::Node node { r, !r->is_track (), {} };
		/* a route played earlier has had its block: no feed goes back */
		for (size_t later = k + 1; later < order.size (); ++later) {
			Route* to = routes[order[later]].get ();
			if (feeds (*r, *to, &level)) {
				node.feeds.push_back (ProcessGraph::Feed { to, level });
			}
		}
		if (r->is_master ()) {
			g.master = r.get ();
		}
		g.nodes.push_back (node);
	}
	return sorted;
}

} // namespace

void
Session::rebuild_process_graph ()
{
	bool sorted;
	{
		/* built under the holder's lock, so concurrent rebuilds publish in
		 * the order they read the routes */
		boost::shared_ptr<ProcessGraph> g = _process_graph.write_copy ();
		sorted = build (*_routes.reader (), *g);
		_process_graph.update (g);
	}
	if (sorted) {
		SuccessfulGraphSort (); /* EMIT SIGNAL */
	} else {
		FeedbackDetected (); /* EMIT SIGNAL */
	}
}

void
Session::watch_feeds (Route& r)
{
	std::vector<boost::shared_ptr<AutomationControl> > feeds;
	feeds.push_back (r.master_assign_ref ());
	for (uint32_t i = 0; i < n_mix_busses; ++i) {
		feeds.push_back (r.send_enable_ref (i));
	}
	for (auto const& c : feeds) {
		if (c) {
			c->Changed.connect_same_thread (_feed_connections,
			                                [this] (bool, Kiln::Controllable::GroupControlDisposition) {
				                                rebuild_process_graph ();
			                                });
		}
	}
}

} // namespace SORREL
