/* The routes each route may feed: Route::feeds can only hold for the
 * master, the monitor, the foldback and mix busses and the targets of the
 * route's own aux sends, so the feed relation is found without asking
 * every pair of routes.
 *
 * Non-audio threads; allocates. */
#ifndef __sorrel_feed_candidates_h__
#define __sorrel_feed_candidates_h__

#include <algorithm>
#include <unordered_map>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "sorrel/route.h"
#include "sorrel/send.h"

namespace SORREL {

/* Indices into routes: for each route, in increasing order, without
 * repeats; `more` (by index) adds targets known elsewhere; `procs` (by
 * index) are the routes' processors when the caller has them already. */
inline std::vector<std::vector<size_t>>
feed_candidates (std::vector<boost::shared_ptr<Route>> const& routes,
		 std::vector<std::vector<size_t>> const& more = std::vector<std::vector<size_t>> (),
		 std::vector<ProcessorList> const* procs = nullptr)
{
	const size_t n = routes.size ();
	std::unordered_map<Route const*, size_t> index;
	index.reserve (n);
	std::vector<size_t> shared;
	for (size_t i = 0; i < n; ++i) {
		Route const& r = *routes[i];
		index.emplace (&r, i);
		const int bus = r.mix_bus_number ();
		if (r.is_master () || r.is_monitor () || r.is_foldback_bus () ||
		    (bus >= 1 && bus <= (int) n_mix_busses)) {
			shared.push_back (i);
		}
	}
	std::vector<std::vector<size_t>> out (n);
	ProcessorList own;
	for (size_t i = 0; i < n; ++i) {
		std::vector<size_t>& c = out[i];
		c = shared;
		for (auto const& p : procs ? (*procs)[i] : (own = routes[i]->processors ())) {
			InternalSend const* s = dynamic_cast<InternalSend const*> (p.get ());
			if (!s || !s->is_aux ()) {
				continue;
			}
			auto j = index.find (s->target_route ().get ());
			if (j != index.end ()) {
				c.push_back (j->second);
			}
		}
		if (i < more.size ()) {
			c.insert (c.end (), more[i].begin (), more[i].end ());
		}
		std::sort (c.begin (), c.end ());
		c.erase (std::unique (c.begin (), c.end ()), c.end ());
	}
	return out;
}

} // namespace SORREL

#endif
