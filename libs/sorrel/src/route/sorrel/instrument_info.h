/* InstrumentInfo: what a route's instrument calls its patches: the model
 * and custom device mode of an external instrument, chosen in the GUI,
 * looked up in the patch-name documents the GUI has loaded.
 *
 * GUI thread only, like the patch-name documents. */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kiln/signals.h"

namespace MIDI {
namespace Name {
struct ChannelNameSet;
}
} // namespace MIDI

namespace SORREL {

class InstrumentInfo
{
public:
	void set_external_instrument (std::string const& model, std::string const& mode);
	std::string const& model () const { return _model; }
	std::string const& mode () const { return _mode; }

	/* the names of a channel (0 to 15) in that model and mode; null
	 * when the documents name nothing there */
	std::shared_ptr<MIDI::Name::ChannelNameSet> get_patches (uint8_t channel) const;

	/* what a patch change shows: the documents' name for the patch, else
	 * its numbers as the user counts them (the program from 1, the bank
	 * from 1 unless the configuration counts banks from 0) */
	std::string get_patch_name (uint16_t bank, uint8_t program, uint8_t channel) const;

	/* the model or the mode changed */
	Kiln::Signal0<void> Changed;

private:
	std::string _model;
	std::string _mode;
};

} // namespace SORREL
