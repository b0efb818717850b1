/* ProcessorSelection: the state of processors copied or cut in a processor
 * box, ready to be pasted into another strip. The mixer's selection of
 * strips (RouteProcessorSelection) carries one; a box outside the mixer
 * keeps its own. GUI thread only. */
#pragma once

#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include "kiln/scoped_connections.h"

class XMLNode;

class ProcessorSelection : public Kiln::ScopedConnectionList, public sigc::trackable
{
public:
	ProcessorSelection ();
	virtual ~ProcessorSelection ();

	/* takes the node */
	void set (XMLNode*);
	/* takes the node, as one more child of the state held */
	void add (XMLNode*);
	void clear_processors ();

	XMLNode const* processors () const { return _processors; }

	sigc::signal<void> Changed;

protected:
	XMLNode* _processors;
};
