/* The engine's child-process runner: the support library's one, with the
 * exec-wrapper path its callers hand to start. Children are spawned
 * directly with close-on-exec descriptors, so the path stays empty. */
#pragma once

#include <string>
#include <vector>

#include <kiln/system_exec.h>

namespace SORREL {

class SystemExec : public Kiln::SystemExec
{
public:
	SystemExec (std::string const& cmd, char* const* argv)
		: Kiln::SystemExec (cmd, argv)
	{
	}
	SystemExec (std::string const& cmd, std::vector<std::string> const& argv)
		: Kiln::SystemExec (cmd, argv)
	{
	}

	static const char* _vfork_exec_wrapper;
};

} // namespace SORREL
