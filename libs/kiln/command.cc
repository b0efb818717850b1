/*
 * Builds a heap-allocated XML node, which the caller must free.
 */
#include "kiln/command.h"
#include "kiln/xml++.h"

XMLNode&
Command::get_state ()
{
	XMLNode* node = new XMLNode ("Command");
	node->set_property ("name", _name);
	return *node;
}
