/*
 * Talks to the video server over HTTP, fits a session to a video file's timing, and finds the
 * external monitor and mirvox programs. The server calls build their address with request_url ()
 * and judge the server by the text it returns. The two program searches share read_version (),
 * which runs the program, and read_three (), which picks the version out of its output. Problems
 * are mostly reported as log warnings, while the caller gets false, 0 or an empty string. Server
 * requests and version checks hold up the calling thread.
 */
#include "video/video_file_info.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <glibmm/timer.h>

#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/scoped_connections.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_timecode.h"
#include "sorrel/system_exec.h"
#include "sorrel/timecode_format.h"
#include "sorrel/video_tool_paths.h"

#include "config/i18n.h"
#include "config/program_name.h"
#include "config/sorrel_curl.h"
#include "video/video_utils.h"

using std::string;

namespace {

char const* const monitor_site = "https://pellum.example.org/";
char const* const setup_manual = "https://manual.martenzeta.example.org/video-timeline/setup/";

/* runs "program --version" and collects what it prints within about 3 s */
string
read_version (string const& exe)
{
	// An empty result means the program could not be started. One that started but printed nothing
	// yields a single NUL character instead, so find_pellum () can tell the two cases apart.
	std::vector<string> const argv = { exe, "--version" };
	SORREL::SystemExec x (exe, argv);
	std::mutex lock;
	string text;
	Kiln::ScopedConnectionList c;
	// The handlers run in whichever thread emits the signal, hence the lock around text.
	x.ReadStdout.connect_same_thread (c, [&] (string d, size_t) {
		std::lock_guard<std::mutex> lm (lock);
		text += d;
	});
	x.Terminated.connect_same_thread (c, [&] () {
		std::lock_guard<std::mutex> lm (lock);
		// Makes text non-empty when the program ends without output, which stops the polling below
		// early.
		text += "\n";
	});
	if (x.start (Kiln::SystemExec::MergeWithStdout, SORREL::SystemExec::_vfork_exec_wrapper)) {
		return string ();
	}
	x.wait (1);
	for (int timeout = 0; timeout < 299; ++timeout) {
		{
			// The inner block releases the lock before the sleep; otherwise the handlers could not
			// add text meanwhile.
			std::lock_guard<std::mutex> lm (lock);
			if (!text.empty ()) {
				break;
			}
		}
		Glib::usleep (10000);
	}
	/* a program that does not end by itself is ended here */
	x.terminate ();
	// Cuts the handlers off before the locals they refer to go out of scope.
	c.drop_connections ();
	std::lock_guard<std::mutex> lm (lock);
	return text.empty () ? string ("\0", 1) : text;
}

// Reads three dotted numbers straight after the first occurrence of marker: with " version " the
// text "x version 0.8.1" gives 0, 8 and 1. "0.8" alone fails, and the outputs may then be partly
// set, so they are valid only after true.
bool
read_three (string const& text, char const* marker, int& major, int& minor, int& micro)
{
	string::size_type const at = text.find (marker);
	if (at == string::npos) {
		return false;
	}
	return sscanf (text.c_str () + at + strlen (marker), "%d.%d.%d", &major, &minor, &micro) == 3;
}

// v is the frame rate times 1000, rounded down.
struct RateFormat {
	int v;
	Timecode::TimecodeFormat format;
};

} // namespace

// Puts exactly one slash between the two when the server URL ends in one or in none, and cuts the
// result to 1023 characters.
string
VideoFileInfo::request_url (string const& server_url, char const* what)
{
	string url = server_url;
	if (url.empty () || url[url.size () - 1] != '/') {
		url += "/";
	}
	url += what;
	if (url.size () > 1023) {
		url.resize (1023);
	}
	return url;
}

// An empty reply does not contain the status text, so a server that does not answer counts as
// offline.
bool
VideoFileInfo::check_server (string const& server_url)
{
	string const reply = SorrelCurl::http_get (request_url (server_url, "status"), false);
	return reply.find ("status: ok, online.") != string::npos;
}

// Compares the server's document root, the first field of the first CSV row, with the configured
// one. A server not addressed as localhost with a port passes without a request. No reply or an
// empty root fails silently; only a real difference is logged.
bool
VideoFileInfo::check_server_docroot (string const& server_url, string const& configured_docroot)
{
	/* only a server named by host name and port is one we may have started */
	if (server_url.find ("/localhost:") == string::npos) {
		return true;
	}
	string const reply = SorrelCurl::http_get (request_url (server_url, "rc?format=csv"), false);
	if (reply.empty ()) {
		return false;
	}
	std::vector<std::vector<string>> rows;
	VideoUtils::ParseCSV (reply, rows);
	string const docroot = rows.empty () || rows.front ().empty () ? string () : rows.front ().front ();
	if (docroot.empty ()) {
		return false;
	}
	if (docroot == configured_docroot) {
		return true;
	}
	Kiln::warning << string_compose (_ ("Video-server docroot mismatch. %1: '%2', video-server: '%3'. This usually "
					    "means that the video server was not started by %1 and uses a different "
					    "document-root."),
					 PROGRAM_NAME, configured_docroot, docroot)
		      << endmsg;
	return false;
}

void
VideoFileInfo::flush_server_cache (string const& server_url)
{
	SorrelCurl::http_get (request_url (server_url, "admin/flush_cache"), false);
}

// Converts the file's length and start to samples and, if asked, sets the session's timecode to
// the file's rate. At 48000 Hz, 250 frames at 25 fps become 250 * 48000 / 25 = 480000 samples.
// file_fps must not be 0, as it is the divisor.
VideoFileInfo::Timing
VideoFileInfo::apply_file_timing (SORREL::Session& s, double file_fps, int64_t frames, double start_seconds,
				  bool auto_session_fps)
{
	Timing t;
	double const rate = s.nominal_sample_rate ();
	t.duration = (int64_t) ((double) (frames * (int64_t) rate) / file_fps);
	t.start_offset = (int64_t) (rate * start_seconds);

	if (auto_session_fps && file_fps != s.timecode ().timecode_frames_per_second ()) {
		static RateFormat const formats[] = {
			{ 23976, Timecode::timecode_23976 }, { 24000, Timecode::timecode_24 },
			{ 24975, Timecode::timecode_24976 }, { 24976, Timecode::timecode_24976 },
			{ 25000, Timecode::timecode_25 },    { 29970, Timecode::timecode_2997drop },
			{ 30000, Timecode::timecode_30 },    { 59940, Timecode::timecode_5994 },
			{ 60000, Timecode::timecode_60 },
		};
		// Rounding down lets fractional rates hit the table: 30000/1001 fps is 29.97003, which
		// gives 29970 and selects the drop-frame format.
		int const v = (int) floorf (1000.f * (float) file_fps);
		bool found = false;
		for (RateFormat const& f : formats) {
			if (f.v == v) {
				s.config.set_timecode_format (f.format);
				found = true;
				break;
			}
		}
		if (!found) {
			Kiln::warning << string_compose (_ ("Failed to set session-framerate: '%1' does not have a "
							    "corresponding option setting in %2."),
							 file_fps, PROGRAM_NAME)
				      << endmsg;
		}
		// Reset even when no format matched and the session kept its old rate.
		s.config.set_video_pullup (0);
	}
	// Reads the session rate again, after any change above, so a successful switch gives no
	// warning. Two decimals are compared: 23.976 and 23.976024 both give 2397 and count as equal.
	if (floor (100 * file_fps) != floor (100 * s.timecode ().timecode_frames_per_second ())) {
		Kiln::warning << string_compose (_ ("Video file's framerate is not equal to %1 session timecode's "
						    "framerate: '%2' vs '%3'"),
						 PROGRAM_NAME, file_fps, s.timecode ().timecode_frames_per_second ())
			      << endmsg;
	}
	return t;
}

// Returns the program's path only if it starts and reports at least version 0.7.7; each rejected
// case gives an empty string.
string
VideoFileInfo::find_pellum ()
{
	string exe;
	if (!SORREL::SorrelVideoToolPaths::pellum_exe (exe)) {
		Kiln::warning << string_compose (
					 _ ("Video-monitor 'pellum' was not found. Please install %1 (a custom "
					    "path to pellum can be specified by setting the PMREMOTE environment "
					    "variable. It should point to an application compatible with "
					    "pellum's remote-control interface 'pmremote').\n\nsee also %2"),
					 monitor_site, setup_manual)
			      << endmsg;
	}
	if (exe.empty ()) {
		return exe;
	}
	string const text = read_version (exe);
	if (text.empty ()) {
		Kiln::warning << _ ("Video-monitor 'pellum' cannot be launched.") << endmsg;
		return string ();
	}
	int major, minor, micro;
	// The short circuit keeps the numbers from being read when parsing failed. 0.7.6 is refused,
	// while 0.7.10 and 1.0.0 pass. Output without a readable version gets the same warning as an
	// old one.
	if (!read_three (text, " version ", major, minor, micro) || major < 0 ||
	    (major == 0 && (minor < 7 || (minor == 7 && micro < 7)))) {
		Kiln::warning << string_compose (_ ("Video-monitor 'pellum' is too old. Please install pellum version "
						    "0.7.7 or later. %1"),
						 monitor_site)
			      << endmsg;
		return string ();
	}
	return exe;
}

// A non-zero known value is returned as it is, which spares running the program again. 0 means not
// found or not readable.
unsigned
VideoFileInfo::find_mirvox (unsigned known)
{
	if (known != 0) {
		return known;
	}
	string exe;
	if (!SORREL::SorrelVideoToolPaths::mirvox_exe (exe) || exe.empty ()) {
		return 0;
	}
	int major, minor, micro;
	if (!read_three (read_version (exe), "mirvox v", major, minor, micro)) {
		return 0;
	}
	// One byte per part keeps versions comparable as plain numbers: 1.2.3 becomes 0x010203 and is
	// logged as "10203".
	unsigned const v = ((major & 0xff) << 16) | ((minor & 0xff) << 8) | (micro & 0xff);
	char hex[16];
	snprintf (hex, sizeof (hex), "%x", v);
	Kiln::info << "mirvox version: " << hex << endmsg;
	return v;
}
