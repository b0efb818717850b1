#include "sorrel/port_engine.h"

namespace SORREL {

/* a back end without MIDI ports has no MIDI buffers to look into */

uint32_t
PortEngine::get_midi_event_count (void*)
{
	return 0;
}

int
PortEngine::midi_event_get (pframes_t&, size_t&, uint8_t const**, void*, uint32_t)
{
	return -1;
}

int
PortEngine::midi_event_put (void*, pframes_t, uint8_t const*, size_t)
{
	return -1;
}

void
PortEngine::midi_clear (void*)
{
}

} // namespace SORREL
