/* ControlProtocolManager: the control-surface protocols the engine knows,
 * each with its protocol object while it is active. A protocol is made
 * known by code that registers its description; this system ships none,
 * so in the program the list is empty. The GUI walks it all the same
 * where surfaces take part (their editors go when a session closes).
 *
 * The GUI thread; ProtocolStatusChange may be connected from any thread's
 * event loop. */
#pragma once

#include <list>
#include <memory>
#include <string>

#include <boost/function.hpp>

#include <kiln/signals.h>

#include "sorrel/control_protocol.h"

namespace SORREL {

/* how a protocol is made: a null result is a start that failed */
typedef boost::function<ControlProtocol*()> ControlProtocolFactory;

struct ControlProtocolInfo {
	std::string name;
	/* the active protocol object, owned by the manager; none while the
	 * surface is off */
	ControlProtocol* protocol = nullptr;
	/* kept out of the user's list of surfaces (started by the program
	 * itself, not by the user) */
	bool hidden = false;
	ControlProtocolFactory factory;
};

class ControlProtocolManager
{
public:
	static ControlProtocolManager& instance ();

	std::list<ControlProtocolInfo*> const& control_protocol_info () const { return _infos; }

	/* makes a protocol known, at the end of the list; the record stays
	 * valid while the program runs */
	ControlProtocolInfo* add_protocol (std::string const& name, ControlProtocolFactory, bool hidden = false);

	/* start or stop a protocol; either announces the change, and doing
	 * what is already done is no change. 0 on success, -1 when the
	 * protocol could not be made. */
	int activate (ControlProtocolInfo&);
	int deactivate (ControlProtocolInfo&);

	/* a protocol was started or stopped */
	Kiln::Signal1<void, ControlProtocolInfo*> ProtocolStatusChange;

	/* hands the selection to every active surface and keeps it for one
	 * that starts later */
	void stripable_selection_changed (StripableNotificationListPtr);
	StripableNotificationListPtr last_selection () const { return _last_selection; }

private:
	ControlProtocolManager () {}
	std::list<ControlProtocolInfo*> _infos;
	std::list<std::unique_ptr<ControlProtocolInfo>> _owned;
	StripableNotificationListPtr _last_selection;
};

} // namespace SORREL
