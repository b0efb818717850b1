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
#include "video/video_file_info.h"
#include "video/video_timeline.h"
#include "video/video_utils.h"

using std::string;

// A name that is not local goes to the server just as it is stored. A local path loses its docroot
// prefix and is URL-escaped, so the result is for requests and not for opening the file here.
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
	// local_file and video_filename_ have to be set before the query, because translated_filename
	// () builds the requested name from both.
	local_file = local;
	// With a session, a relative local name such as "clip.avi" is taken to lie in the session's
	// video folder.
	if (_session && local && !Glib::path_is_absolute (filename)) {
		filename = Glib::build_filename (SORREL::SessionDirectory (_session->path ()).video_path (), filename);
	}
	video_filename_ = filename;

	long long frames = 0;
	double start_seconds = 0;
	// On failure the new name and local_file stay set, while the duration drops to 0.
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

	// Without a session the duration and start offset keep their earlier values.
	if (_session) {
		VideoFileInfo::Timing const t =
			VideoFileInfo::apply_file_timing (*_session, video_file_fps, frames, start_seconds, auto_fps);
		video_duration = t.duration;
		video_start_offset = t.start_offset;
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
			// The flag is set before the close, so whatever handles the monitor's end already
			// finds it.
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
	return VideoFileInfo::check_server (video_server_url);
}

bool
VideoTimeLine::check_server_docroot ()
{
	return VideoFileInfo::check_server_docroot (video_server_url, VideoUtils::video_get_docroot (SORREL::Config));
}

// The server's cache is flushed before the file is queried again, so the new reply is not answered
// from old data. The stored name is passed back with its local flag; once absolute it is not
// prefixed a second time.
void
VideoTimeLine::flush_cache ()
{
	flush_local_cache ();
	VideoFileInfo::flush_server_cache (video_server_url);
	if (monitor_running ()) {
		reopen_vmonitor = true;
		close_video_monitor ();
	}
	video_file_info (video_filename_, local_file);
}
