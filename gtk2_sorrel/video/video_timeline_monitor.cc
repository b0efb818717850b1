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
#include "lanes/public_editor.h"
#include "video/video_monitor.h"
#include "video/video_timeline.h"
#include "video/video_utils.h"

using std::string;

namespace {

/* the text after the marker, once the version run has said something */
string
version_run (string const& exe, VideoTimeLine& tl, void (VideoTimeLine::*reader) (string, size_t), std::mutex& lock,
	     string& text)
{
	SORREL::SystemExec p (exe, std::vector<string> { exe, "--version" });
	Kiln::ScopedConnectionList c;
	p.ReadStdout.connect_same_thread (c, [&tl, reader] (string s, size_t n) { (tl.*reader) (s, n); });
	p.Terminated.connect_same_thread (c, [&tl, reader] () { (tl.*reader) ("\n", 1); });
	{
		std::lock_guard<std::mutex> l (lock);
		text.clear ();
	}
	if (p.start (SORREL::SystemExec::MergeWithStdout)) {
		return string ();
	}
	for (int timeout = 300; timeout > 0; --timeout) {
		{
			std::lock_guard<std::mutex> l (lock);
			if (!text.empty ()) {
				break;
			}
		}
		Glib::usleep (10000);
	}
	p.terminate ();
	std::lock_guard<std::mutex> l (lock);
	return text;
}

} // namespace

bool
VideoTimeLine::monitor_running () const
{
	return vmonitor && vmonitor->is_started ();
}

void
VideoTimeLine::pellum_readversion (string d, size_t)
{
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
	if (!SORREL::SorrelVideoToolPaths::pellum_exe (monitor_exe)) {
		Kiln::warning << _ ("Video-monitor 'pellum' was not found. Please install pellum (a custom path to "
				    "pellum can be specified by setting the PMREMOTE environment variable. It should "
				    "point to an application compatible with pellum's remote-control interface "
				    "'pmremote').\n\nsee also the manual's video setup page.")
			      << endmsg;
	}
	if (monitor_exe.empty ()) {
		return;
	}
	string const text = version_run (monitor_exe, *this, &VideoTimeLine::pellum_readversion, version_lock,
					 monitor_version_text);
	int major = 0, minor = 0, micro = 0;
	string::size_type const at = text.find (" version ");
	bool const ok = at != string::npos &&
			sscanf (text.c_str () + at + 9, "%d.%d.%d", &major, &minor, &micro) == 3 &&
			(major > 0 || (major == 0 && minor > 7) || (major == 0 && minor == 7 && micro > 6));
	if (!ok) {
		monitor_exe.clear ();
		Kiln::warning << _ ("Video-monitor 'pellum' is too old. Please install pellum version 0.7.7 or later. ")
			      << endmsg;
	}
}

void
VideoTimeLine::find_mirvox ()
{
	if (VideoUtils::mirvox_version != 0) {
		return;
	}
	string exe;
	if (!SORREL::SorrelVideoToolPaths::mirvox_exe (exe) || exe.empty ()) {
		return;
	}
	string const text =
		version_run (exe, *this, &VideoTimeLine::mirvox_readversion, version_lock, server_version_text);
	int major = 0, minor = 0, micro = 0;
	string::size_type const at = text.find ("mirvox v");
	if (at != string::npos && sscanf (text.c_str () + at + 8, "%d.%d.%d", &major, &minor, &micro) == 3) {
		VideoUtils::mirvox_version = ((major & 0xff) << 16) | ((minor & 0xff) << 8) | (micro & 0xff);
		char hex[16];
		snprintf (hex, sizeof (hex), "%x", VideoUtils::mirvox_version);
		Kiln::info << "mirvox version: " << hex << endmsg;
	}
}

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
		if (!node || (node->get_property ("active", active) && !active)) {
			_session->set_dirty ();
		}
	}
}

void
VideoTimeLine::close_video_monitor ()
{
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
		vmonitor = 0;
		Glib::signal_idle ().connect_once ([gone] () { delete gone; });
	}
	ViewStateChanged ("set-pellum-active-off"); /* EMIT SIGNAL */
	if (reopen_vmonitor) {
		reopen_vmonitor = false;
		open_video_monitor ();
	} else if (_session) {
		_session->set_dirty ();
	}
}
