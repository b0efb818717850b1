/* CleanupReport: what a clean-up of a session moved aside or a flush
 * deleted: the files (their paths before the move), and the bytes they
 * hold. A plain value; any thread. */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace SORREL {

struct CleanupReport {
	std::vector<std::string> paths;
	uint64_t space = 0;
};

} // namespace SORREL
