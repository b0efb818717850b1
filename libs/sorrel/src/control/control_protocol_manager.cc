#include "sorrel/control_protocol_manager.h"

namespace SORREL {

ControlProtocolManager&
ControlProtocolManager::instance ()
{
	static ControlProtocolManager* m = new ControlProtocolManager;
	return *m;
}

void
ControlProtocolManager::stripable_selection_changed (StripableNotificationListPtr sl)
{
	_last_selection = sl;
	for (ControlProtocolInfo* i : _infos) {
		if (i->protocol) {
			i->protocol->stripable_selection_changed (sl);
		}
	}
}

} // namespace SORREL
