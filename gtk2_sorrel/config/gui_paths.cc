/*
 * Builds the GUI's folder lists from environment variables and the engine's user configuration
 * folder, and looks files up in them. Path order is priority: find_file() stops at the first hit.
 * The environment is read anew on each call, so nothing here is cached.
 */
#include "sorrel/sorrel.h"

#include "config/gui_paths.h"

#include <algorithm>
#include <cstdlib>

#include <fnmatch.h>

#include <glib.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <martenzeta_version.h>

namespace GuiPaths {

namespace {

// Splits at colons and drops empty parts: "/a::/b" gives "/a" and "/b". An unset variable gives an
// empty path.
Searchpath
from_env (char const* var)
{
	Searchpath p;
	char const* v = getenv (var);
	if (!v) {
		return p;
	}
	std::string s (v);
	std::string::size_type start = 0;
	// With a trailing colon, start equals the size; substr() still accepts that and yields an
	// empty part, which is dropped.
	while (start <= s.size ()) {
		std::string::size_type colon = s.find (':', start);
		std::string dir = s.substr (start, colon == std::string::npos ? std::string::npos : colon - start);
		if (!dir.empty ()) {
			p.push_back (dir);
		}
		if (colon == std::string::npos) {
			break;
		}
		start = colon + 1;
	}
	return p;
}

} // namespace

std::string
user_config_directory ()
{
	/* the engine's folder, so both configurations live side by side */
	return SORREL::user_config_directory_name ();
}

std::string
revision ()
{
	// Major 6, minor 2 and patch 1 would give "6.2-1".
	return std::to_string (MARTENZETA_VERSION_MAJOR) + "." + std::to_string (MARTENZETA_VERSION_MINOR) + "-" +
	       std::to_string (MARTENZETA_VERSION_PATCH);
}

Searchpath
config_search_path ()
{
	Searchpath p;
	p.push_back (user_config_directory ());
	Searchpath env = from_env ("SORREL_CONFIG_PATH");
	p.insert (p.end (), env.begin (), env.end ());
	return p;
}

Searchpath
theme_search_path ()
{
	// The user configuration folder is left out here, unlike in config_search_path().
	return add_subdirectory (from_env ("SORREL_CONFIG_PATH"), "themes");
}

Searchpath
data_search_path ()
{
	return from_env ("SORREL_DATA_PATH");
}

Searchpath
add_subdirectory (Searchpath const& p, std::string const& sub)
{
	Searchpath r;
	for (std::string const& d : p) {
		r.push_back (Glib::build_filename (d, sub));
	}
	return r;
}

std::string
to_string (Searchpath const& p)
{
	std::string s;
	for (std::string const& d : p) {
		if (!s.empty ()) {
			s += G_SEARCHPATH_SEPARATOR_S;
		}
		s += d;
	}
	return s;
}

// On failure the result argument keeps its old value.
bool
find_file (Searchpath const& p, std::string const& name, std::string& result)
{
	for (std::string const& d : p) {
		std::string f = Glib::build_filename (d, name);
		if (Glib::file_test (f, Glib::FILE_TEST_IS_REGULAR)) {
			result = f;
			return true;
		}
	}
	return false;
}

// Returns full paths, where subfolders() returns bare names. A folder that cannot be opened gives
// an empty list instead of an exception.
std::vector<std::string>
find_files_matching_pattern (std::string const& folder, std::string const& pattern)
{
	std::vector<std::string> r;
	try {
		Glib::Dir dir (folder);
		for (Glib::DirIterator i = dir.begin (); i != dir.end (); ++i) {
			std::string f = Glib::build_filename (folder, *i);
			// The pattern is tested against the bare name; with no flags set, "*" also matches
			// names starting with a dot.
			if (fnmatch (pattern.c_str (), (*i).c_str (), 0) == 0 &&
			    Glib::file_test (f, Glib::FILE_TEST_IS_REGULAR)) {
				r.push_back (f);
			}
		}
	} catch (Glib::FileError const&) {
	}
	// Directory order is unspecified, so sorting makes the result repeatable.
	std::sort (r.begin (), r.end ());
	return r;
}

// Links to folders count too, because the test follows them.
std::vector<std::string>
subfolders (std::string const& folder)
{
	std::vector<std::string> r;
	try {
		Glib::Dir dir (folder);
		for (Glib::DirIterator i = dir.begin (); i != dir.end (); ++i) {
			if (Glib::file_test (Glib::build_filename (folder, *i), Glib::FILE_TEST_IS_DIR)) {
				r.push_back (*i);
			}
		}
	} catch (Glib::FileError const&) {
	}
	std::sort (r.begin (), r.end ());
	return r;
}

} // namespace GuiPaths
