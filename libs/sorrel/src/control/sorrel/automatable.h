/* Automatable: an object that owns automation controls and finds them
 * by id or by parameter.
 *
 * Non-audio threads. */
#pragma once

#include <kiln/id.h>
#include <tessera/parameter.h>

#include "sorrel/types.h"

namespace SORREL {

class Automatable
{
public:
	virtual ~Automatable () {}

	/* This object's control with that id, or null. */
	virtual boost::shared_ptr<AutomationControl> automation_control (Kiln::ID const&) const = 0;
	/* This object's control of that parameter, or null. With create, a kind
	 * that makes its controls on demand makes it first; none does by
	 * default, and the object's controls stay as they are. */
	virtual boost::shared_ptr<AutomationControl> automation_control (Tessera::Parameter const&, bool /*create*/)
	{
		return boost::shared_ptr<AutomationControl> ();
	}
	/* the same, never making one */
	boost::shared_ptr<AutomationControl> automation_control (Tessera::Parameter const& p)
	{
		return automation_control (p, false);
	}
	/* The same by id, looking into owned objects too; by default the object's own. */
	virtual boost::shared_ptr<AutomationControl> automation_control_recurse (Kiln::ID const& id) const
	{
		return automation_control (id);
	}
	/* Controls that may follow a master control; none unless a kind says. */
	virtual ControlList slavables () const { return ControlList (); }
};

} // namespace SORREL
