/* The video timeline's video monitor and its search for the external
 * video programs. */
#include <cstdio>

#include <glibmm/timer.h>

#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/event_loop.h"
#include "kiln/xml++.h"

#include "guikit/gtk_ui.h"

#include "sorrel/session.h"
#include "sorrel/system_exec.h"
#include "sorrel/video_tool_paths.h"

#include "config/i18n.h"
#include "lanes/editor_commands.h"
#include "video/video_file_info.h"
#include "video/video_monitor.h"
#include "video/video_timeline.h"
#include "video/video_utils.h"

using std::string;

// A monitor object may exist without a running program, so a non-null pointer alone is not enough.
bool
VideoTimeLine::monitor_running () const
{
	return vmonitor && vmonitor->is_started ();
}

void
VideoTimeLine::pellum_readversion (string d, size_t)
{
	// The text is appended because output can arrive in pieces. One lock guards both version
	// texts.
	std::lock_guard<std::mutex> l (version_lock);
	monitor_version_text += d;
}

void
VideoTimeLine::mirvox_readversion (string d, size_t)
{
	std::lock_guard<std::mutex> l (version_lock);
	server_version_text += d;
}

void
VideoTimeLine::find_pellum ()
{
	// An empty path means that no monitor program is available, and open_video_monitor then does
	// nothing.
	monitor_exe = VideoFileInfo::find_pellum ();
}

void
VideoTimeLine::find_mirvox ()
{
	VideoUtils::mirvox_version = VideoFileInfo::find_mirvox (VideoUtils::mirvox_version);
}

// Creates the monitor object on first use, restarts one that is stopped and leaves a running one
// alone. Signals are connected only on creation, so a restart does not connect them twice.
void
VideoTimeLine::open_video_monitor ()
{
	if (monitor_exe.empty ()) {
		return;
	}
	if (!vmonitor) {
		vmonitor = new VideoMonitor (*editor, monitor_exe);
		vmonitor->set_session (_session);
		vmonitor->set_offset (video_offset);
		vmonitor->MonitorEnded.connect (sigc::mem_fun (*this, &VideoTimeLine::terminated_video_monitor));
		vmonitor->ViewStateChanged.connect (
			*this, invalidator (*this), [this] (string s) { gui_update (s); }, Guikit::UI::instance ());
	} else if (vmonitor->is_started ()) {
		return;
	}

	if (!vmonitor->start ()) {
		Kiln::warning << _ ("launching pellum failed..") << endmsg;
		vmonitor->quit ();
		return;
	}
	ViewStateChanged ("set-pellum-active-on"); /* EMIT SIGNAL */
	vmonitor->set_frame_rate ((float) video_file_fps);
	vmonitor->open (video_filename_);

	if (_session) {
		XMLNode* node = _session->extra_xml ("Videomonitor");
		bool active = false;
		// The session is marked as changed only if the saved state did not have the monitor open.
		// Reopening it while a session loads therefore causes no needless save prompt.
		if (!node || (node->get_property ("active", active) && !active)) {
			_session->set_dirty ();
		}
	}
}

void
VideoTimeLine::close_video_monitor ()
{
	// Only asks the program to quit. The object stays until terminated_video_monitor handles its
	// end.
	if (monitor_running ()) {
		vmonitor->quit ();
	}
}

void
VideoTimeLine::control_video_monitor (int what, int value)
{
	if (monitor_running ()) {
		vmonitor->send_cmd (what, value);
	}
}

void
VideoTimeLine::manual_seek_video_monitor (int64_t pos)
{
	if (monitor_running () && vmonitor->is_seek_driven ()) {
		vmonitor->manual_seek (pos, false, video_offset);
	}
}

void
VideoTimeLine::vmon_update ()
{
	if (monitor_running ()) {
		vmonitor->set_offset (video_offset);
	}
}

void
VideoTimeLine::terminated_video_monitor ()
{
	if (vmonitor) {
		vmonitor->save_session ();
		/* not from inside its own signal's emission */
		VideoMonitor* gone = vmonitor;
		// Cleared before the idle call deletes the object, so nothing uses it meanwhile and a
		// reopening below builds a new one.
		vmonitor = 0;
		Glib::signal_idle ().connect_once ([gone] () { delete gone; });
	}
	ViewStateChanged ("set-pellum-active-off"); /* EMIT SIGNAL */
	if (reopen_vmonitor) {
		// Reset before opening, so one request reopens the monitor once.
		reopen_vmonitor = false;
		open_video_monitor ();
	} else if (_session) {
		_session->set_dirty ();
	}
}
