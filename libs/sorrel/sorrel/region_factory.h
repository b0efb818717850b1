/* RegionFactory: an independent copy of a region, on the same sources,
 * with every property of the original and an id of its own; in no
 * playlist. Any non-audio thread. */
#pragma once

#include <boost/shared_ptr.hpp>

namespace SORREL {

class Region;

namespace RegionFactory {

/* announce and fork are taken for the callers' sake: copies are never
 * announced, and sources are always shared */
boost::shared_ptr<Region> create (boost::shared_ptr<Region const>, bool announce = false, bool fork = false);

} // namespace RegionFactory

} // namespace SORREL
