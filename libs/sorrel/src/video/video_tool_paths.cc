#include "sorrel/video_tool_paths.h"

#include <cstdlib>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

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
	char const* env = getenv ("PMREMOTE");
	if (env && *env && Glib::file_test (env, Glib::FILE_TEST_IS_EXECUTABLE) &&
	    !Glib::file_test (env, Glib::FILE_TEST_IS_DIR)) {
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
