/*
 * Saves a copy of the environment and puts it back on request, or on destruction when armed. The
 * copy comes from the process itself or, if a variable name is given, from that variable's text of
 * NAME=VALUE lines. A separate helper adds a folder to a search path variable.
 */
#include "kiln/epa.h"
#include "kiln/search_path.h"

#include <cstdlib>
#include <vector>

extern char** environ;

namespace Kiln {

EnvironmentalProtectionAgency* EnvironmentalProtectionAgency::_global_epa = nullptr;

EnvironmentalProtectionAgency::EnvironmentalProtectionAgency (bool arm, std::string const& envname)
	: _armed (arm)
	, _envname (envname)
{
	save ();
}

EnvironmentalProtectionAgency::~EnvironmentalProtectionAgency ()
{
	if (_armed) {
		restore ();
	}
}

namespace {

void
add_entry (std::map<std::string, std::string>& env, std::string const& entry)
{
	std::string::size_type eq = entry.find ('=');
	if (eq == std::string::npos || eq == 0) {
		return; /* not NAME=VALUE: nothing to keep */
	}
	// Only the first '=' splits, so "A=b=c" keeps "b=c". A repeated name keeps its last value.
	env[entry.substr (0, eq)] = entry.substr (eq + 1);
}

} // anonymous namespace

void
EnvironmentalProtectionAgency::save ()
{
	_saved.clear ();

	if (!_envname.empty ()) {
		char const* estr = getenv (_envname.c_str ());
		if (!estr) {
			return;
		}
		std::string all (estr);
		std::string::size_type start = 0;
		while (start < all.size ()) {
			std::string::size_type nl = all.find ('\n', start);
			if (nl == std::string::npos) {
				nl = all.size ();
			}
			add_entry (_saved, all.substr (start, nl - start));
			start = nl + 1;
		}
		return;
	}

	for (char** e = environ; e && *e; ++e) {
		add_entry (_saved, *e);
	}
}

void
EnvironmentalProtectionAgency::restore () const
{
	/* names first: unsetenv changes environ under our feet */
	std::vector<std::string> names;
	for (char** e = environ; e && *e; ++e) {
		std::string entry (*e);
		std::string::size_type eq = entry.find ('=');
		names.push_back (eq == std::string::npos ? entry : entry.substr (0, eq));
	}
	// Variables added since the copy must go as well, so everything is cleared before the saved
	// ones are set.
	for (auto const& n : names) {
		if (!n.empty ()) {
			unsetenv (n.c_str ());
		}
	}
	for (auto const& kv : _saved) {
		setenv (kv.first.c_str (), kv.second.c_str (), 1);
	}
}

void
export_search_path (std::string const& base_dir, char const* varname, char const* dir)
{
	std::string const folder = base_dir + dir;
	char const* cstr = getenv (varname);
	// Unset and empty are treated alike; appending to an empty value would leave an empty entry at
	// the front.
	if (!cstr || !*cstr) {
		setenv (varname, folder.c_str (), 1);
		return;
	}
	Searchpath sp ((std::string (cstr)));
	// Already listed: leave the variable alone, so repeated calls do not make it grow.
	if (sp.contains (folder)) {
		return;
	}
	std::string path (cstr);
	path += ':';
	path += folder;
	setenv (varname, path.c_str (), 1);
}

} // namespace Kiln
