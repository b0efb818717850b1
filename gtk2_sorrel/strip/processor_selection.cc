/*
 * Owns processor state as an XML tree that set replaces and add extends; set emits Changed twice,
 * first from clear_processors while the tree is null, then with the new node.
 */
#include "strip/processor_selection.h"

#include "kiln/xml++.h"

ProcessorSelection::ProcessorSelection ()
	: _processors (0)
{
}

ProcessorSelection::~ProcessorSelection ()
{
	delete _processors;
}

void
ProcessorSelection::set (XMLNode* node)
{
	clear_processors ();
	_processors = node;
	Changed (); /* EMIT SIGNAL */
}

void
ProcessorSelection::add (XMLNode* node)
{
	if (!_processors) {
		_processors = new XMLNode ("add");
	}
	_processors->add_child_nocopy (*node);
	Changed (); /* EMIT SIGNAL */
}

void
ProcessorSelection::clear_processors ()
{
	delete _processors;
	_processors = 0;
	Changed (); /* EMIT SIGNAL */
}
