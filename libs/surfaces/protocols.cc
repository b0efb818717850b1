/*
 * Registers the generic MIDI and OSC surfaces with the protocol manager, each under its name with
 * a factory that creates one on request; a name already known is skipped, so a repeated call adds
 * no second entry.
 */
#include "surfaces/protocols.h"

#include "sorrel/control_protocol_manager.h"
#include "surfaces/generic_midi_control_protocol.h"
#include "surfaces/osc_control_protocol.h"

using namespace SORREL;

namespace SorrelSurfaces {

void
register_protocols ()
{
	ControlProtocolManager& m = ControlProtocolManager::instance ();
	if (!m.protocol_info_by_name (GenericMidiControlProtocol::protocol_name)) {
		m.add_protocol (GenericMidiControlProtocol::protocol_name,
				[] () -> ControlProtocol* { return new GenericMidiControlProtocol; });
	}
	if (!m.protocol_info_by_name (OSCControlProtocol::protocol_name)) {
		m.add_protocol (OSCControlProtocol::protocol_name,
				[] () -> ControlProtocol* { return new OSCControlProtocol; });
	}
}

} // namespace SorrelSurfaces
