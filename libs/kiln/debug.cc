/*
 * Hands out one bit per debug option name and turns a comma-separated list of names into the mask
 * of active bits. Options must be registered before the list is parsed, since parsing matches only
 * names already in the map.
 */
#include "kiln/debug.h"

#include <iostream>
#include <map>
#include <sstream>

namespace {

std::map<std::string, uint64_t>&
bits ()
{
	static std::map<std::string, uint64_t> m;
	return m;
}

uint64_t active = 0;

} // namespace

uint64_t
Kiln::new_debug_bit (char const* name)
{
	auto& m = bits ();
	auto i = m.find (name);
	if (i != m.end ()) {
		return i->second;
	}
	if (m.size () >= 64) {
		return 0;
	}
	// Names are never removed, so the size is the next free bit: the third name gets 1 << 2 = 4.
	uint64_t b = uint64_t (1) << m.size ();
	m[name] = b;
	return b;
}

uint64_t
Kiln::debug_bits ()
{
	return active;
}

void
Kiln::list_debug_options ()
{
	std::cout << "The following debug options are available. Separate multiple options with commas.\n"
		  << "Names are case-insensitive and can be abbreviated.\n\n";
	std::cout << "\tAll\n";
	for (auto const& b : bits ()) {
		std::cout << "\t" << b.first << "\n";
	}
}

static std::string
lower (std::string s)
{
	for (auto& c : s) {
		c = std::tolower ((unsigned char) c);
	}
	return s;
}

int
Kiln::parse_debug_options (char const* options)
{
	if (!options) {
		return 0;
	}
	std::stringstream ss (options);
	std::string item;
	while (std::getline (ss, item, ',')) {
		std::string const name = lower (item);
		if (name.empty ()) {
			continue;
		}
		if (name == "list" || name == "help") {
			list_debug_options ();
			return 1;
		}
		if (name == "all") {
			for (auto const& b : bits ()) {
				active |= b.second;
			}
			continue;
		}
		bool found = false;
		for (auto const& b : bits ()) {
			// A prefix turns on every option it fits: "mi" would select both "midi" and "mixer".
			if (lower (b.first).compare (0, name.size (), name) == 0) {
				active |= b.second;
				found = true;
			}
		}
		if (!found) {
			std::cerr << "unknown debug option: " << item << std::endl;
		}
	}
	return 0;
}
