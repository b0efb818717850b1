/* Reading the descriptors of script texts without trusting them: each
 * text runs up to its descriptor call in a helper program started afresh
 * (martenzeta6-lua-scan, never a fork of the caller), in a fresh
 * sandboxed interpreter with an instruction budget and a cap on the
 * memory it may take, and a script that the helper does not finish within
 * a time limit is stopped by ending the helper. One helper scans texts one
 * after the other; after a text that stopped or broke it, a new helper
 * goes on with the next text.
 *
 * Call from one thread at a time; blocks for as long as the scan runs
 * (for a text that never finishes, until its time limit). A text found,
 * refused or failing keeps its result for the next scan. */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sorrel/luascripting.h"

struct lua_State;

namespace SORREL {

struct ScannedDescriptor {
	enum Outcome {
		Found,
		NoDescriptor,  // no valid descriptor (it also failed before one)
		TooLong,       // over the instruction budget before its descriptor
		TooMuchMemory, // over the memory cap before its descriptor
		TimedOut,      // not done within the time limit: stopped
		Broken,        // the scan ended abnormally or could not start
	};
	Outcome outcome = NoDescriptor;
	LuaScriptInfo::ScriptType type = LuaScriptInfo::Invalid;
	uint32_t subtype = LuaScriptInfo::None;
	std::string name;
	std::string author;
	std::string license;
	std::string category;
	std::string description;

	/* why a text was skipped, for a message; empty for Found and
	 * NoDescriptor */
	std::string problem () const;
};

/* the truth of a table's field, as Lua judges it */
bool lua_flag_field (lua_State* L, int table, char const* key);

/* one result per text, in the same order */
std::vector<ScannedDescriptor> scan_descriptors (std::vector<std::string> const& texts);

} // namespace SORREL
