/* The numbers of region names already met, so that
 * RegionFactory::region_name hands out none of them again: every name a
 * region takes (made, loaded, renamed) is noted. Any thread; allocates. */
#pragma once

#include <string>

namespace SORREL {

void note_region_name (std::string const& name);

} // namespace SORREL
