/* What the video timeline asks of the video server and of the external
 * video programs: the server's status and document root, a file's timing
 * applied to the lane and the session, and the search for the video
 * monitor and the video server with their versions. The timeline keeps the
 * results; these functions keep nothing.
 *
 * GUI thread: the HTTP requests block (the client limits them to 60 s),
 * the version checks wait up to about 3 s for a program's answer. */
#pragma once

#include <cstdint>
#include <string>

namespace SORREL {
class Session;
}

namespace VideoFileInfo {

/* base, "/" unless it already ends in one, then what; cut at 1023 bytes as
   the server's request buffer is */
std::string request_url (std::string const& server_url, char const* what);

/* the server answers its status request as online */
bool check_server (std::string const& server_url);
/* false when the server's docroot could not be read or differs from the
   configured one; servers not named by host name are not asked */
bool check_server_docroot (std::string const& server_url, std::string const& configured_docroot);
/* asks the server to forget its cached frames; the answer is not read */
void flush_server_cache (std::string const& server_url);

struct Timing {
	int64_t duration = 0;     /* samples */
	int64_t start_offset = 0; /* samples */
};
/* a file's frame rate and length as the server gave them, turned into
   samples at the session's rate; with auto_session_fps the session's
   timecode rate follows the file's, and a remaining mismatch is said */
Timing apply_file_timing (SORREL::Session&, double file_fps, int64_t frames, double start_seconds,
			  bool auto_session_fps);

/* the video monitor's path when it is found and new enough (0.7.7), else
   "" with a warning saying why */
std::string find_pellum ();
/* the video server's version as major << 16 | minor << 8 | micro, or 0;
   not looked up again once known is not 0 */
unsigned find_mirvox (unsigned known);

} // namespace VideoFileInfo
