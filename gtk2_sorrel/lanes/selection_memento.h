/* SelectionMemento: the editor's view (mouse mode, zoom, scroll position)
 * and its whole selection as one state node, so that an undo step brings
 * back what the user saw and had selected. It reaches the editor through
 * its single instance and holds nothing of its own.
 *
 * GUI thread only. */
#pragma once

#include "kiln/stateful_destructible.h"

class SelectionMemento : public Kiln::StatefulDestructible
{
public:
	SelectionMemento () {}
	~SelectionMemento () override {}

	XMLNode& get_state () override;
	int set_state (XMLNode const&, int version) override;
};
