/* Where the external video programs are: ffmpeg and ffprobe, the video
 * monitor and the video server. Looked up in PATH each time (any thread;
 * reads the file system). */
#pragma once

#include <string>

namespace SORREL {

class SorrelVideoToolPaths
{
public:
	/* ffmpeg_mirvox and ffprobe_mirvox are preferred over plain ffmpeg and
	   ffprobe; true when both programs were found */
	static bool transcoder_exe (std::string& ffmpeg_exe, std::string& ffprobe_exe);
	/* the configured "pellum-binary" when set, else the program PMREMOTE
	   names, else "pellum" in PATH */
	static bool pellum_exe (std::string& exe);
	static bool mirvox_exe (std::string& exe);
};

} // namespace SORREL
