/* RegionFactory: an independent copy of a region, on the same sources,
 * with every property of the original and an id of its own; or a new
 * region over given sources. In no playlist. Any non-audio thread. */
#pragma once

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "kiln/signals.h"
#include "sorrel/types.h"

namespace Kiln {
class PropertyList;
}

namespace SORREL {

class Region;
class Source;

namespace RegionFactory {

/* announce and fork are taken for the callers' sake: these copies are
 * never announced, and sources are always shared */
boost::shared_ptr<Region> create (boost::shared_ptr<Region const>, bool announce = false, bool fork = false);

/* A copy of other in which the properties of the list (start, length,
 * name, layer, position; others are ignored) replace its own. The start
 * is kept within the sources and the length cut to what they hold from
 * there. Announced through CheckNewRegion when announce is set. */
boost::shared_ptr<Region> create (boost::shared_ptr<Region const> other, Kiln::PropertyList const&, bool announce);

/* A region the user made and wants to see listed, in the thread that
 * made it (any thread: listeners deliver into their own loop). */
extern Kiln::Signal1<void, boost::shared_ptr<Region>> CheckNewRegion;

/* A name for a region made from one named base: base.N, with N above
 * every number of base that a region was made, loaded or renamed with in
 * this run (and so above the names of the open session). With newlevel the whole base is
 * the stem (a new level under it); without, a trailing ".N" of base is
 * replaced. A base without a name gives "region.N". Always 0. Any thread. */
int region_name (std::string& result, std::string base, bool newlevel = false);

/* A new region over srcs from start for length samples as they are
 * given, not cut to what the sources hold now (a take being recorded
 * grows into it), at layer 0: an AudioRegion over audio sources, null
 * for others. */
boost::shared_ptr<Region> create (std::vector<boost::shared_ptr<Source>> const& srcs, samplepos_t start,
				  samplecnt_t length, std::string const& name);

} // namespace RegionFactory

} // namespace SORREL
