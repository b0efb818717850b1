/* Automatable: an object that owns automation controls and finds them
 * by id.
 *
 * Non-audio threads. */
#pragma once

#include <kiln/id.h>

#include "sorrel/types.h"

namespace SORREL {

class Automatable
{
public:
	virtual ~Automatable () {}

	/* This object's control with that id, or null. */
	virtual boost::shared_ptr<AutomationControl> automation_control (Kiln::ID const&) const = 0;
	/* The same, looking into owned objects too; by default the object's own. */
	virtual boost::shared_ptr<AutomationControl> automation_control_recurse (Kiln::ID const& id) const
	{
		return automation_control (id);
	}
	/* Controls that may follow a master control; none unless a kind says. */
	virtual ControlList slavables () const { return ControlList (); }
};

} // namespace SORREL
