/*
 * Turns a mangled C++ symbol into readable text, or returns it unchanged if that fails.
 */
#include "kiln/demangle.h"

#include <cstdlib>
#include <cxxabi.h>

namespace Kiln {

std::string
demangle_symbol (std::string const& mangled_symbol)
{
	int status = 0;
	char* realname = abi::__cxa_demangle (mangled_symbol.c_str (), nullptr, nullptr, &status);
	if (status != 0 || !realname) {
		std::free (realname);
		return mangled_symbol;
	}
	std::string r (realname);
	// The buffer came from malloc.
	std::free (realname);
	return r;
}

} // namespace Kiln
