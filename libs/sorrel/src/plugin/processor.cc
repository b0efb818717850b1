#include "sorrel/processor.h"

#include <kiln/xml++.h>

namespace SORREL {

Processor::Processor (Session& s, std::string const& name)
	: _session (s)
	, _name (name)
{
}

Processor::~Processor () {}

void
Processor::set_active (bool yn)
{
	if (_active.exchange (yn) != yn) {
		ActiveChanged (yn); /* EMIT SIGNAL */
	}
}

XMLNode&
Processor::get_state ()
{
	XMLNode* node = new XMLNode ("Processor");
	node->set_property ("id", id ());
	node->set_property ("name", _name);
	node->set_property ("active", active ());
	return *node;
}

int
Processor::set_state (XMLNode const& node, int)
{
	/* a copy made while ids are regenerated is a processor of its own */
	set_id (node);
	node.get_property ("name", _name);
	bool a;
	if (node.get_property ("active", a)) {
		_active = a;
	}
	return 0;
}

} // namespace SORREL
