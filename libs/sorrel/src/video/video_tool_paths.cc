/*
 * Finds the external video programs and hands each path back through a reference argument, with
 * the return value telling whether the lookup succeeded. Plain lookups go through find_one, which
 * takes the first name found in PATH, so the order of a name table is the order of preference.
 */
#include "sorrel/video_tool_paths.h"

#include <cstdlib>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "sorrel/rc_configuration.h"
#include "sorrel/system_exec.h"

namespace SORREL {

const char* SystemExec::_vfork_exec_wrapper = "";

namespace {

std::string
find_one (char const* const* names)
{
	for (; *names; ++names) {
		std::string const p = Glib::find_program_in_path (*names);
		if (!p.empty ()) {
			return p;
		}
	}
	return std::string ();
}

bool
executable (std::string const& p)
{
	// Directories usually carry the execute bit too, so they are ruled out separately.
	return Glib::file_test (p, Glib::FILE_TEST_IS_EXECUTABLE) && !Glib::file_test (p, Glib::FILE_TEST_IS_DIR);
}

} // namespace

bool
SorrelVideoToolPaths::transcoder_exe (std::string& ffmpeg_exe, std::string& ffprobe_exe)
{
	static char const* const ffmpeg_names[] = { "ffmpeg_mirvox", "ffmpeg", nullptr };
	static char const* const ffprobe_names[] = { "ffprobe_mirvox", "ffprobe", nullptr };
	ffmpeg_exe = find_one (ffmpeg_names);
	ffprobe_exe = find_one (ffprobe_names);
	return !ffmpeg_exe.empty () && !ffprobe_exe.empty ();
}

bool
SorrelVideoToolPaths::pellum_exe (std::string& exe)
{
	exe.clear ();
	/* a configured monitor that is not there is not replaced by another */
	std::string const configured = Config ? Config->get_pellum_binary () : std::string ();
	if (!configured.empty ()) {
		if (!executable (configured)) {
			return false;
		}
		exe = configured;
		return true;
	}
	char const* env = getenv ("PMREMOTE");
	// Unlike a configured path, a PMREMOTE that is unset, empty or not executable falls through to
	// the PATH search.
	if (env && *env && executable (env)) {
		exe = env;
		return true;
	}
	static char const* const names[] = { "pellum", nullptr };
	exe = find_one (names);
	return !exe.empty ();
}

bool
SorrelVideoToolPaths::mirvox_exe (std::string& exe)
{
	static char const* const names[] = { "mirvox", nullptr };
	exe = find_one (names);
	return !exe.empty ();
}

} // namespace SORREL
