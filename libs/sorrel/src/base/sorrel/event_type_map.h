/* EventTypeMap: the text form of an automatable parameter, as saved
 * states name it ("gain", "pan-azimuth", "parameter-3", "midicc-0-7",
 * ...), and back. Any thread; no state. */
#pragma once

#include <string>

#include "tessera/parameter.h"

namespace SORREL {

class EventTypeMap
{
public:
	static EventTypeMap& instance ();

	/* "" for a type without a name */
	std::string to_symbol (Tessera::Parameter const&) const;
	/* the null parameter (type 0) for a text that names none */
	Tessera::Parameter from_symbol (std::string const&) const;
};

} // namespace SORREL
