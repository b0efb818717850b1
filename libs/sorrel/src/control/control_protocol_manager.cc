/*
 * Keeps the list of control protocols, builds each from its factory on activation, deletes it on
 * deactivation and passes selection changes to the active ones.
 */
#include "sorrel/control_protocol_manager.h"

namespace SORREL {

ControlProtocolManager&
ControlProtocolManager::instance ()
{
	// Held by pointer, so no destructor runs at exit.
	static ControlProtocolManager* m = new ControlProtocolManager;
	return *m;
}

ControlProtocolInfo*
ControlProtocolManager::add_protocol (std::string const& name, ControlProtocolFactory f, bool hidden)
{
	std::unique_ptr<ControlProtocolInfo> i (new ControlProtocolInfo);
	i->name = name;
	i->hidden = hidden;
	i->factory = f;
	// The raw pointer is taken before the move empties i; it stays valid when either vector grows,
	// since the info itself lives on the heap.
	_infos.push_back (i.get ());
	_owned.push_back (std::move (i));
	return _infos.back ();
}

int
ControlProtocolManager::activate (ControlProtocolInfo& i)
{
	if (i.protocol) {
		return 0;
	}
	// An empty factory and one that returns null both give -1, leaving i.protocol null so
	// activation can be tried again.
	ControlProtocol* p = i.factory ? i.factory () : nullptr;
	if (!p) {
		return -1;
	}
	i.protocol = p;
	/* a surface that starts late still shows what is selected */
	if (_last_selection) {
		p->stripable_selection_changed (_last_selection);
	}
	ProtocolStatusChange (&i); /* EMIT SIGNAL */
	return 0;
}

int
ControlProtocolManager::deactivate (ControlProtocolInfo& i)
{
	if (!i.protocol) {
		return 0;
	}
	ControlProtocol* p = i.protocol;
	/* off the list first: nothing reaches a protocol that is going */
	i.protocol = nullptr;
	if (p->has_editor ()) {
		p->tear_down_gui ();
	}
	delete p;
	ProtocolStatusChange (&i); /* EMIT SIGNAL */
	return 0;
}

void
ControlProtocolManager::stripable_selection_changed (StripableNotificationListPtr sl)
{
	// Kept even with no protocol active, for activate to replay.
	_last_selection = sl;
	for (ControlProtocolInfo* i : _infos) {
		if (i->protocol) {
			i->protocol->stripable_selection_changed (sl);
		}
	}
}

} // namespace SORREL
