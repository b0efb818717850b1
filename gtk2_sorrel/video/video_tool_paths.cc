/*
 * Each lookup clears the caller's path first and fills it only with a candidate that passes
 * executable (), so a false return leaves it empty.
 */
#include "video/video_tool_paths.h"

#include <unistd.h>

#include <cstdlib>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "sorrel/rc_configuration.h"

namespace {

bool
executable (std::string const& p)
{
	// The regular-file test is needed because a folder usually passes access () with X_OK too.
	return !p.empty () && Glib::file_test (p, Glib::FILE_TEST_IS_REGULAR) && access (p.c_str (), X_OK) == 0;
}

bool
in_path (char const* name, std::string& path)
{
	std::string const p = Glib::find_program_in_path (name);
	if (executable (p)) {
		path = p;
		return true;
	}
	return false;
}

} // namespace

bool
VideoToolPaths::pellum_exe (std::string& path)
{
	path.clear ();
	std::string const configured = SORREL::Config ? SORREL::Config->get_pellum_binary () : std::string ();
	if (!configured.empty ()) {
		if (executable (configured)) {
			path = configured;
			return true;
		}
		// A configured program that cannot be run ends the search; PMREMOTE and PATH are not tried
		// in its place.
		return false;
	}
	if (char const* env = getenv ("PMREMOTE")) {
		if (executable (env)) {
			path = env;
			return true;
		}
	}
	return in_path ("pellum", path);
}

bool
VideoToolPaths::mirvox_exe (std::string& path)
{
	path.clear ();
	return in_path ("mirvox", path);
}
