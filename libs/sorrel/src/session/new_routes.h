/* Names for a batch of new routes: the batch is added in one go, so the
 * names it has given out count as taken along with the session's and
 * those of the session's own routes and outputs. */
#ifndef __sorrel_new_routes_h__
#define __sorrel_new_routes_h__

#include <map>
#include <set>
#include <string>

#include "sorrel/route.h"
#include "sorrel/session_routes.h"

namespace SORREL {

class NewRouteNames
{
public:
	explicit NewRouteNames (RouteList const& rl)
	{
		for (auto const& r : rl) {
			_taken.insert (r->name ());
		}
	}

	/* what Session::unique_route_name gives, with the batch's names taken */
	std::string unique (std::string const& base, bool definitely_add_number)
	{
		/* a track named after the click's output would share its ports */
		if (!definitely_add_number && !SessionRoutes::route_name_internal (base) &&
		    _taken.insert (base).second) {
			return base;
		}
		/* names are only ever added here, so the numbers below the last
		 * one given stay taken */
		uint32_t& n = _next[base];
		for (n = std::max (n, 1u);; ++n) {
			std::string cand = base + " " + std::to_string (n);
			if (_taken.insert (cand).second) {
				++n;
				return cand;
			}
		}
	}

private:
	std::set<std::string> _taken;
	std::map<std::string, uint32_t> _next;
};

} // namespace SORREL

#endif
