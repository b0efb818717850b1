/* How often this process's threads of one name have gone to sleep of their
 * own accord: a thread left asleep adds none. */
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

/* the voluntary context switches so far, by thread */
inline std::map<std::string, uint64_t>
thread_switches (std::string const& name)
{
	std::map<std::string, uint64_t> m;
	std::error_code ec;
	for (auto const& t : std::filesystem::directory_iterator ("/proc/self/task", ec)) {
		std::ifstream comm (t.path () / "comm");
		std::string n;
		std::getline (comm, n);
		/* the kernel keeps 15 characters of a name */
		if (n != name.substr (0, 15)) {
			continue;
		}
		std::ifstream status (t.path () / "status");
		for (std::string line; std::getline (status, line);) {
			if (line.rfind ("voluntary_ctxt_switches:", 0) == 0) {
				m[t.path ().filename ().string ()] = std::stoull (line.substr (line.find (':') + 1));
			}
		}
	}
	return m;
}
