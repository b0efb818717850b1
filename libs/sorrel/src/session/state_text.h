/* The text of a state tree as the session writes it: one pass over the
 * nodes into a string, escaped so that XMLTree reads it back as it was.
 *
 * Non-audio threads; allocates. */
#pragma once

#include <string>

class XMLNode;

namespace SORREL {

std::string state_to_text (XMLNode const& root);

/* "" when XMLTree reads text, made by state_to_text from root, back as
 * that tree (every name one XML takes, every character one it can hold),
 * else why not: a check of what is saved without parsing it again. */
std::string state_text_error (XMLNode const& root, std::string const& text);

/* state_to_text and state_text_error in one pass over the nodes: the
 * text, and in why what state_text_error would say of it */
std::string state_to_checked_text (XMLNode const& root, std::string& why);

} // namespace SORREL
