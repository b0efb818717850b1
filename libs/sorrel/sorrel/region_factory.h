/* RegionFactory: an independent copy of a region, on the same sources,
 * with every property of the original and an id of its own; or a new
 * region over given sources. In no playlist. Any non-audio thread. */
#pragma once

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "sorrel/types.h"

namespace SORREL {

class Region;
class Source;

namespace RegionFactory {

/* announce and fork are taken for the callers' sake: copies are never
 * announced, and sources are always shared */
boost::shared_ptr<Region> create (boost::shared_ptr<Region const>, bool announce = false, bool fork = false);

/* A new region over srcs from start for length samples as they are
 * given, not cut to what the sources hold now (a take being recorded
 * grows into it), at layer 0: an AudioRegion over audio sources, null
 * for others. */
boost::shared_ptr<Region> create (std::vector<boost::shared_ptr<Source>> const& srcs, samplepos_t start,
				  samplecnt_t length, std::string const& name);

} // namespace RegionFactory

} // namespace SORREL
