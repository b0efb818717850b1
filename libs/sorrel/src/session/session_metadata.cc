#include "sorrel/session_metadata.h"

#include <kiln/xml++.h>

namespace SORREL {

const std::string SessionMetadata::xml_node_name = "Metadata";

SessionMetadata*
SessionMetadata::Metadata ()
{
	static SessionMetadata* m = new SessionMetadata;
	return m;
}

XMLNode&
SessionMetadata::get_state () const
{
	XMLNode* node = new XMLNode (xml_node_name);
	node->add_child ("description")->add_content (_description);
	return *node;
}

void
SessionMetadata::set_state (XMLNode const& node)
{
	_description.clear ();
	if (node.name () != xml_node_name) {
		return;
	}
	if (XMLNode const* d = node.child ("description")) {
		_description = d->child_content ();
	}
}

} // namespace SORREL
