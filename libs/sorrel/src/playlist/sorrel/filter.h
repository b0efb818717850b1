/* Filter: the base of the engine's region filters (operations that make
 * new regions from a region: normalise, reverse, stretch, ...).
 *
 * Non-audio threads; run() allocates and writes files. */
#pragma once

#include <vector>

#include "sorrel/types.h"

namespace SORREL {

class Progress;

class Filter
{
public:
	virtual ~Filter () {}

	/* Makes the new regions (into new_regions); 0 on success. */
	virtual int run (boost::shared_ptr<Region> region, Progress* progress = 0) = 0;

	std::vector<boost::shared_ptr<Region>> new_regions;
};

} // namespace SORREL
