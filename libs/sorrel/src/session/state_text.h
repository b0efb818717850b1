/* The text of a state tree as the session writes it: one pass over the
 * nodes into a string, escaped so that XMLTree reads it back as it was.
 *
 * Non-audio threads; allocates. */
#pragma once

#include <string>

class XMLNode;

namespace SORREL {

std::string state_to_text (XMLNode const& root);

} // namespace SORREL
