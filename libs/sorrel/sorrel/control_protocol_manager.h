/* ControlProtocolManager: the control-surface protocols the engine knows,
 * each with its protocol object while it is active. This system ships no
 * surface protocol, so the list is empty; the GUI walks it all the same
 * where surfaces take part (their editors go when a session closes).
 *
 * The GUI thread. */
#pragma once

#include <list>
#include <string>

#include "sorrel/control_protocol.h"

namespace SORREL {

struct ControlProtocolInfo {
	std::string name;
	/* the active protocol object; none while the surface is off */
	ControlProtocol* protocol = nullptr;
};

class ControlProtocolManager
{
public:
	static ControlProtocolManager& instance ();

	std::list<ControlProtocolInfo*> const& control_protocol_info () const { return _infos; }

	/* hands the selection to every active surface and keeps it for one
	 * that starts later */
	void stripable_selection_changed (StripableNotificationListPtr);
	StripableNotificationListPtr last_selection () const { return _last_selection; }

private:
	ControlProtocolManager () {}
	std::list<ControlProtocolInfo*> _infos;
	StripableNotificationListPtr _last_selection;
};

} // namespace SORREL
