/*
 * Orders routes so that each comes after those feeding it, always taking one with no feeder left;
 * the predicate form only builds the edge lists for the other.
 */
#include "sorrel/route_graph.h"

#include <set>

namespace SORREL {

bool
RouteGraph::sort (size_t n, Feeds const& feeds, std::vector<size_t>& order)
{
	std::vector<std::vector<size_t>> out (n);
	for (size_t a = 0; a < n; ++a) {
		for (size_t b = 0; b < n; ++b) {
			if (feeds (a, b)) {
				out[a].push_back (b);
			}
		}
	}
	return sort (out, order);
}

bool
RouteGraph::sort (std::vector<std::vector<size_t>> const& out, std::vector<size_t>& order)
{
	const size_t n = out.size ();
	std::vector<size_t> fed_by (n, 0);
	for (size_t a = 0; a < n; ++a) {
		/* a route feeding itself is a loop too */
		for (size_t b : out[a]) {
			++fed_by[b];
		}
	}
	// The ordered set takes the lowest index first, so equal input gives equal order.
	std::set<size_t> ready;
	for (size_t i = 0; i < n; ++i) {
		if (fed_by[i] == 0) {
			ready.insert (i);
		}
	}
	order.clear ();
	while (!ready.empty ()) {
		const size_t i = *ready.begin ();
		ready.erase (ready.begin ());
		order.push_back (i);
		for (size_t b : out[i]) {
			if (--fed_by[b] == 0) {
				ready.insert (b);
			}
		}
	}
	// Routes in or behind a loop never reach zero and are missing from order.
	return order.size () == n;
}

} // namespace SORREL
