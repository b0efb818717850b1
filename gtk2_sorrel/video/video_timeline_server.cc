/* The video timeline's questions to the video server. */
#include <cmath>
#include <iostream>

#include <glibmm/miscutils.h>

#include "kiln/compose.h"
#include "kiln/error.h"

#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_directory.h"

#include "config/i18n.h"
#include "config/program_name.h"
#include "config/sorrel_curl.h"
#include "video/video_server_requests.h"
#include "video/video_timeline.h"
#include "video/video_utils.h"

using std::string;

namespace {

struct FormatOfRate {
	int rate1000;
	Timecode::TimecodeFormat format;
};

FormatOfRate const formats_of_rates[] = {
	{ 23976, Timecode::timecode_23976 }, { 24000, Timecode::timecode_24 },   { 24975, Timecode::timecode_24976 },
	{ 24976, Timecode::timecode_24976 }, { 25000, Timecode::timecode_25 },   { 29970, Timecode::timecode_2997drop },
	{ 30000, Timecode::timecode_30 },    { 59940, Timecode::timecode_5994 }, { 60000, Timecode::timecode_60 },
};

} // namespace

string
VideoTimeLine::translated_filename ()
{
	if (!local_file) {
		return video_filename_;
	}
	return VideoUtils::video_map_path (server_docroot_, video_filename_);
}

bool
VideoTimeLine::video_file_info (string filename, bool local)
{
	local_file = local;
	if (_session && local && !Glib::path_is_absolute (filename)) {
		filename = Glib::build_filename (SORREL::SessionDirectory (_session->path ()).video_path (), filename);
	}
	video_filename_ = filename;

	long long frames = 0;
	double start_seconds = 0;
	if (!VideoUtils::video_query_info (video_server_url, translated_filename (), video_file_fps, frames,
					   start_seconds, video_aspect_ratio)) {
		Kiln::warning << _ ("Parsing video file info failed. Is the Video Server running? Is the file readable "
				    "by the Video Server? Does the docroot match? Is it a video file?")
			      << endmsg;
		video_duration = 0;
		ViewStateChanged ("set-pellum-sensitive-off"); /* EMIT SIGNAL */
		ViewStateChanged ("video-unavailable");        /* EMIT SIGNAL */
		return false;
	}

	if (_session) {
		int64_t const rate = _session->nominal_sample_rate ();
		video_duration = (int64_t) ((double) (frames * rate) / video_file_fps);
		video_start_offset = (int64_t) ((double) rate * start_seconds);

		if (auto_fps && video_file_fps != _session->timecode_frames_per_second ()) {
			int const v = (int) floorf (1000.f * (float) video_file_fps);
			bool found = false;
			for (auto const& f : formats_of_rates) {
				if (f.rate1000 == v) {
					_session->config.set_timecode_format (f.format);
					found = true;
					break;
				}
			}
			if (!found) {
				Kiln::warning
					<< string_compose (_ ("Failed to set session-framerate: '%1' does not have a "
							      "corresponding option setting in %2."),
							   video_file_fps, PROGRAM_NAME)
					<< endmsg;
			}
			_session->config.set_video_pullup (0);
		}
		if (floor (100 * video_file_fps) != floor (100 * _session->timecode_frames_per_second ())) {
			Kiln::warning << string_compose (
						 _ ("Video file's framerate is not equal to %1 session timecode's "
						    "framerate: '%2' vs '%3'"),
						 PROGRAM_NAME, video_file_fps, _session->timecode_frames_per_second ())
				      << endmsg;
		}
	}

	flush_local_cache ();

	if (!local_file) {
		std::cout << "Video file is not accessible on the local host: video monitoring is not supported"
			  << std::endl;
		ViewStateChanged ("set-pellum-sensitive-off"); /* EMIT SIGNAL */
	} else if (!monitor_exe.empty ()) {
		ViewStateChanged ("set-pellum-sensitive-on"); /* EMIT SIGNAL */
		if (monitor_running ()) {
			/* it opens again with the new file once it has ended */
			reopen_vmonitor = true;
			close_video_monitor ();
		}
	}

	RedrawRequested ();                   /* EMIT SIGNAL */
	ViewStateChanged ("video-available"); /* EMIT SIGNAL */
	return true;
}

bool
VideoTimeLine::check_server ()
{
	string const reply = SorrelCurl::http_get (VideoServer::status_url (video_server_url), false);
	return !reply.empty () && VideoServer::reply_says_online (reply);
}

bool
VideoTimeLine::check_server_docroot ()
{
	/* only a server named by host name is one we may not have started */
	if (video_server_url.find ("/localhost:") == string::npos) {
		return true;
	}
	string const reply = SorrelCurl::http_get (VideoServer::settings_url (video_server_url), false);
	if (reply.empty ()) {
		return false;
	}
	std::vector<std::vector<string>> lines;
	VideoUtils::ParseCSV (reply, lines);
	if (lines.empty () || lines.at (0).empty ()) {
		return false;
	}
	string const configured = VideoUtils::video_get_docroot (SORREL::Config);
	if (lines.at (0).at (0) == configured) {
		return true;
	}
	Kiln::warning << string_compose (_ ("Video-server docroot mismatch. %1: '%2', video-server: '%3'. This usually "
					    "means that the video server was not started by %1 and uses a different "
					    "document-root."),
					 PROGRAM_NAME, configured, lines.at (0).at (0))
		      << endmsg;
	return false;
}

void
VideoTimeLine::flush_cache ()
{
	flush_local_cache ();
	SorrelCurl::http_get (VideoServer::flush_url (video_server_url), false);
	if (monitor_running ()) {
		reopen_vmonitor = true;
		close_video_monitor ();
	}
	video_file_info (video_filename_, local_file);
}
