/* SessionMetadata: what is told about the loaded session beyond its
 * contents: its description. One object, made on first use, that the
 * session fills when it loads (its "Metadata" node, or the description
 * of the template it was made from) and writes into its state file.
 *
 * The GUI thread. */
#pragma once

#include <string>

class XMLNode;

namespace SORREL {

class SessionMetadata
{
public:
	static SessionMetadata* Metadata ();

	std::string const& description () const { return _description; }
	void set_description (std::string const& d) { _description = d; }

	/* "Metadata" with a "description" child */
	XMLNode& get_state () const;
	/* a node that is no "Metadata" leaves an empty description */
	void set_state (XMLNode const&);

	static const std::string xml_node_name;

private:
	SessionMetadata () {}
	std::string _description;
};

} // namespace SORREL
