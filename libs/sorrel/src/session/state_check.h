/* What the loader refuses in a state tree before it builds anything: the
 * session checks a file with it before loading, and checks what it has
 * just written with it before putting the file in place, so that a state
 * the loader would refuse is never saved.
 *
 * Any thread; allocates. */
#pragma once

#include <set>
#include <string>

#include <kiln/id.h>

class XMLNode;

namespace SORREL {

/* "" when the loader takes the tree, else why not. */
std::string state_error (XMLNode const& root, int current_version);

/* The route settings the loader refuses, or "". */
std::string route_state_error (std::string const& name, uint32_t channels, int mix_bus);

/* Adds the ids of the sources that the Region nodes under node use. */
void region_source_ids (XMLNode const& node, std::set<Kiln::ID>& ids);

} // namespace SORREL
