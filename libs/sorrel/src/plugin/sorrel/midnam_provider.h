/* MidnamProvider: what a plug-in that carries a document of MIDI note
 * names (its programs' names by channel and bank) adds to Plugin. A
 * plug-in class that may have one derives from this, and callers find it
 * through PluginInsert::midnam_provider, which gives none for a plug-in
 * that says it has none. */
#pragma once

#include <cstdint>
#include <string>

#include "kiln/signals.h"

namespace SORREL {

class MidnamProvider
{
public:
	virtual ~MidnamProvider () {}

	/* whether this plug-in supplies a document at all */
	virtual bool has_midnam () const { return true; }
	/* reads the document again; true when it changed. GUI thread. */
	virtual bool read_midnam () = 0;
	/* the program's name in the document (empty when it has none) */
	virtual std::string midnam_program_name (uint8_t channel, uint16_t bank, uint8_t program) const = 0;

	/* the model its document is registered under with the patch
	 * manager ("" for none) */
	virtual std::string midnam_model () const { return std::string (); }
	/* whether it tells the bank and program each channel plays */
	virtual bool knows_bank_patch () const { return false; }
	/* bank * 128 + program on the channel, all bits set while unknown */
	virtual uint32_t bank_patch (uint8_t /*channel*/) const { return UINT32_MAX; }

	/* the plug-in's note names changed; any thread */
	Kiln::Signal0<void> UpdatedMidnam;
	/* a channel's bank or program changed (the channel); any thread */
	Kiln::Signal1<void, uint8_t> BankPatchChanged;
};

} // namespace SORREL
