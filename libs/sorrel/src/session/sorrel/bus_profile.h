/* BusProfile: what a new session's master bus gets. A plain value; any
 * thread. */
#pragma once

#include <cstdint>

namespace SORREL {

struct BusProfile {
	uint32_t master_out_channels = 2;
};

} // namespace SORREL
