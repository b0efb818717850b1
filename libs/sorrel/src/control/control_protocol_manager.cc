#include "sorrel/control_protocol_manager.h"

namespace SORREL {

ControlProtocolManager&
ControlProtocolManager::instance ()
{
	static ControlProtocolManager* m = new ControlProtocolManager;
	return *m;
}

} // namespace SORREL
