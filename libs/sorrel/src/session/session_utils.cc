/*
 * Helpers for session file names, paths and name comparison. They keep no state between calls. The
 * listing reads the disk, while the two legalizers work on the text alone and replace characters
 * one for one, so different names can end up equal.
 */
#include "sorrel/session_utils.h"

#include <algorithm>
#include <cstring>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <glibmm/ustring.h>

#include <kiln/file_utils.h>

#include "sorrel/filename_extensions.h"
#include "sorrel/session.h"
#include "sorrel/session_state.h"

namespace SORREL {

const char* const session_archive_suffix = ".tar.xz";

void
get_state_files_in_directory (std::string const& folder, std::vector<std::string>& result)
{
	result.clear ();
	for (std::string const& s : SessionState::possible_states (folder)) {
		std::string const f = Glib::build_filename (folder, s + statefile_suffix);
		if (Glib::file_test (f, Glib::FILE_TEST_IS_REGULAR)) {
			result.push_back (f);
		}
	}
}

std::vector<std::string>
get_file_names_no_extension (std::vector<std::string> const& paths)
{
	std::vector<std::string> r;
	for (std::string const& p : paths) {
		r.push_back (Kiln::basename_nosuffix (p));
	}
	return r;
}

std::string
legalize_for_path (std::string const& name)
{
	std::string r (name);
	std::replace (r.begin (), r.end (), '/', '_');
	std::replace (r.begin (), r.end (), '\\', '_');
	return r;
}

std::string
legalize_for_universal_path (std::string const& name)
{
	std::string r (name);
	for (char& c : r) {
		// The cast keeps UTF-8 bytes from 0x80 up, negative where char is signed, from counting as
		// control characters. "a:b?" becomes "a_b_".
		if ((unsigned char) c < 0x20 || c == 0x7f || std::strchr ("/\\:*?\"<>|", c)) {
			c = '_';
		}
	}
	return r;
}

std::string
poor_mans_glob (std::string path)
{
	// "~/x" keeps its slash after the home directory; "~name/x" is left alone.
	if (path == "~" || path.compare (0, 2, "~/") == 0) {
		path = Glib::get_home_dir () + path.substr (1);
	}
	return path;
}

int
cmp_nocase (std::string const& a, std::string const& b)
{
	Glib::ustring const ua = Glib::ustring (a).casefold ();
	Glib::ustring const ub = Glib::ustring (b).casefold ();
	// ustring compares by the locale's collation, so the order can vary between locales.
	int const c = ua.compare (ub);
	return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace SORREL
