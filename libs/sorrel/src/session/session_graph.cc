#include "sorrel/session.h"

#include "sorrel/route.h"
#include "sorrel/route_graph.h"

namespace SORREL {

namespace {

/* the feeds the process thread carries: sends into the mix busses and the
 * master assignment */
bool
direct_feeds (Route const& from, Route const& to)
{
	if (from.is_master ()) {
		return false;
	}
	if (to.is_master ()) {
		boost::shared_ptr<AutomationControl> const& a = from.master_assign_ref ();
		return a && a->get_value () > 0.5;
	}
	const int n = to.mix_bus_number ();
	if (n >= 1 && n <= 12) {
		boost::shared_ptr<AutomationControl> const& en = from.send_enable_ref ((uint32_t) n - 1);
		return en && en->get_value () > 0.5;
	}
	return false;
}

} // namespace

void
Session::rebuild_process_graph ()
{
	boost::shared_ptr<RouteList> rl = _routes.reader ();
	std::vector<Route const*> nodes;
	for (auto const& r : *rl) {
		nodes.push_back (r.get ());
	}
	std::vector<size_t> order;
	const bool sorted = RouteGraph::sort (
		nodes.size (), [&] (size_t a, size_t b) { return direct_feeds (*nodes[a], *nodes[b]); }, order);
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
	for (uint32_t i = 0; i < 12; ++i) {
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
