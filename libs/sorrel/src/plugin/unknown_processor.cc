#include "sorrel/unknown_processor.h"

#include <kiln/xml++.h>

namespace SORREL {

UnknownProcessor::UnknownProcessor (SessionContext& s, XMLNode const& node)
	: Processor (s, std::string ())
	, _state (new XMLNode (node))
{
	Processor::set_state (node, 0);
	/* nothing runs: an active stand-in would claim to process */
	_active = false;
}

UnknownProcessor::~UnknownProcessor () {}

XMLNode&
UnknownProcessor::get_state ()
{
	XMLNode* node = new XMLNode (*_state);
	/* the name may have been changed since; the rest is the plug-in's */
	node->set_property ("name", name ());
	return *node;
}

int
UnknownProcessor::set_state (XMLNode const& node, int)
{
	_state.reset (new XMLNode (node));
	Processor::set_state (node, 0);
	_active = false;
	return 0;
}

} // namespace SORREL
