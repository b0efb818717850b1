/*
 * Turns the chosen MIDI model and mode into patch names. Lookups go through the shared patch
 * manager on each call, so nothing is cached here, and listeners hear of a new choice through
 * Changed.
 */
#include "sorrel/instrument_info.h"

#include "kiln/compose.h"
#include "notewire/midnam.h"
#include "sorrel/rc_configuration.h"

namespace SORREL {

void
InstrumentInfo::set_external_instrument (std::string const& model, std::string const& mode)
{
	// Setting the same pair again emits nothing; both fields are stored before the signal, so
	// listeners read the new choice.
	if (model == _model && mode == _mode) {
		return;
	}
	_model = model;
	_mode = mode;
	Changed ();
}

std::shared_ptr<MIDI::Name::ChannelNameSet>
InstrumentInfo::get_patches (uint8_t channel) const
{
	MIDI::Name::MidiPatchManager& m = MIDI::Name::MidiPatchManager::instance ();
	/* no model chosen: the lane falls back to Generic */
	std::shared_ptr<MIDI::Name::MasterDeviceNames> dev = m.device_names (_model.empty () ? "Generic" : _model);
	if (!dev) {
		return std::shared_ptr<MIDI::Name::ChannelNameSet> ();
	}
	MIDI::Name::ChannelNameSet const* set = dev->channel_name_set_by_channel (_mode, channel);
	if (!set) {
		return std::shared_ptr<MIDI::Name::ChannelNameSet> ();
	}
	/* shares the device's lifetime */
	return std::shared_ptr<MIDI::Name::ChannelNameSet> (dev, const_cast<MIDI::Name::ChannelNameSet*> (set));
}

std::string
InstrumentInfo::get_patch_name (uint16_t bank, uint8_t program, uint8_t channel) const
{
	std::shared_ptr<MIDI::Name::ChannelNameSet> set = get_patches (channel);
	MIDI::Name::Patch const* p = set ? set->find_patch (bank, program) : nullptr;
	if (p && !p->name.empty ()) {
		return p->name;
	}
	// Unnamed patches get a numeric label: bank 0, program 0 reads "1:1", or "0:1" when banks are
	// set to count from zero. Programs count from one either way.
	const int first_bank = (Config && Config->get_first_midi_bank_is_zero ()) ? 0 : 1;
	return string_compose ("%1:%2", bank + first_bank, program + 1);
}

} // namespace SORREL
