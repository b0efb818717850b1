/* What the loader refuses in a state tree before it builds anything: the
 * session checks a file with it before loading, and checks what it has
 * just written with it before putting the file in place, so that a state
 * the loader would refuse is never saved.
 *
 * Any thread; allocates. */
#pragma once

#include <set>
#include <string>
#include <vector>

#include <kiln/id.h>

class XMLNode;

namespace SORREL {

/* "" when the loader takes the tree, else why not. */
std::string state_error (XMLNode const& root, int current_version);

/* Values the loader takes but cannot read as what they claim to be (an id
 * that is no number, a position past what a sample count holds, a
 * polarity that is no bit string): one message each, naming the element
 * and the attribute. The load goes on without them. */
std::vector<std::string> state_value_problems (XMLNode const& root);

/* A route's channel count: its "channels" when that is a whole number
 * from 1 to 256 (2 when it has none), else that of the audio ports of its
 * inputs, with why in repair; 0 when neither gives one. */
uint32_t route_channels (XMLNode const& route, std::string& repair);

/* The last sample position a region may reach: past it a position no
 * longer holds as a double, which the timeline's conversions use. */
extern int64_t const farthest_region_sample;

/* The route settings the loader refuses, or "". */
std::string route_state_error (std::string const& name, uint32_t channels, int mix_bus);

/* Adds the ids of the sources that the Region nodes under node use. */
void region_source_ids (XMLNode const& node, std::set<Kiln::ID>& ids);

} // namespace SORREL
