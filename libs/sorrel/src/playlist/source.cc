/*
 * Keeps a source's name, id and origin and carries them to and from a "Source" XML node.
 */
#include "sorrel/source.h"

#include <kiln/xml++.h>

namespace SORREL {

Source::Source (SessionContext& s, std::string const& name)
	: _session (s)
	, _name (name)
{
}

Source::~Source () {}

XMLNode&
Source::get_state ()
{
	XMLNode* node = new XMLNode ("Source");
	node->set_property ("name", _name);
	node->set_property ("id", id ());
	if (!_origin.empty ()) {
		node->set_property ("origin", _origin);
	}
	return *node;
}

int
Source::set_state (XMLNode const& node, int)
{
	node.get_property ("name", _name);
	node.get_property ("origin", _origin);
	Kiln::ID id;
	// Parsed into a local first, so a node without an id leaves the source's own id as it was.
	if (node.get_property ("id", id)) {
		_id = id;
	}
	return 0;
}

} // namespace SORREL
