/* The application's video glue: opening a video into the session and
 * removing it, the video server it needs and the refresh of the video
 * lane. GUI thread. */
#include <sys/stat.h>

#include <cmath>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <glibmm/timer.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>

#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/open_uri.h"
#include "kiln/xml++.h"

#include "sorrel/ltc_file_reader.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_directory.h"
#include "sorrel/session_ranges.h"
#include "sorrel/system_exec.h"

#include "app/sorrel_ui.h"
#include "config/i18n.h"
#include "config/program_name.h"
#include "lanes/editor_commands.h"
#include "lanes/selection.h"
#include "video/add_video_dialog.h"
#include "video/export_video_dialog.h"
#include "video/export_video_infobox.h"
#include "video/transcode_video_dialog.h"
#include "video/video_server_dialog.h"
#include "video/video_timeline.h"
#include "video/video_utils.h"

using std::string;

// Opens a video into the session, takes it out again, and keeps a video server running for it.
// add_video runs the chain: start_video_server until the server answers, the dialog, an optional
// transcode, opening the file, a "Videotimeline" node in the session, then alignment by LTC. The
// server process, its arguments and the session path it was started for are members shared by the
// start, launch and stop methods, and a null process means no server was launched from here.
// video_timeline returns null while there is no editor, so the public entries test it before the
// helpers use it.
VideoTimeLine*
SORREL_UI::video_timeline () const
{
	return editor ? editor->video_timeline () : 0;
}

// Loops until the server answers (true) or the user leaves the dialog (false). Failed checks and
// launches come round again as a higher attempt, which forces the dialog to open. With interactive
// set, a server already answering is reported first, and the loop still runs.
bool
SORREL_UI::start_video_server (Gtk::Window* parent, bool interactive)
{
	VideoTimeLine* tl = video_timeline ();
	if (!_session || !tl) {
		return false;
	}
	if (interactive && tl->check_server ()) {
		popup_error (
			video_server_process
				? _ ("The Video Server is already started.")
				: _ ("An external Video Server is configured and can be reached. Not starting a new "
				     "instance."));
	}

	// Limits the restart on this session's folder to one per call. Without it, a server whose
	// folder still fails the test below would be restarted on each pass.
	bool rerooted = false;
	for (int attempt = 1;; ++attempt) {
		if (tl->check_server ()) {
			/* ours may serve an earlier session's folder, which does not
			 * hold this one's videos: started again on this one's */
			if (!video_server_process || video_server_argv.empty () || rerooted ||
			    video_server_session == _session->path () ||
			    VideoUtils::video_docroot_holds (video_server_argv.back (), _session->path ())) {
				return true;
			}
			rerooted = true;
			// A copy is needed: launch_video_server keeps references into its argument while
			// stop_video_server clears the member.
			std::vector<string> argv = video_server_argv;
			// The docroot is the last argument, so replacing it leaves the executable, address,
			// port and cache size as they were.
			argv.back () = _session->path ();
			if (argv.back ().back () != '/') {
				argv.back () += '/';
			}
			launch_video_server (argv);
			continue;
		}
		if (attempt > 1) {
			Kiln::warning << _ ("Could not connect to the Video Server. Start it or configure its access "
					    "URL in Preferences.")
				      << endmsg;
		}

		VideoServerDialog dialog (_session);
		if (parent) {
			dialog.set_transient_for (*parent);
		}
		// On the first attempt the user's preference may skip the dialog, and its values are then
		// taken as constructed. From the second attempt on it is shown regardless, otherwise the
		// same failing values would be tried for ever.
		if (SORREL::Config->get_show_video_server_dialog () || attempt > 1) {
			int const r = dialog.run ();
			dialog.hide ();
			if (r != Gtk::RESPONSE_ACCEPT) {
				return false;
			}
			// Reached only after an accept, so cancelling leaves the preference alone.
			if (dialog.dont_show_again ()) {
				SORREL::Config->set_show_video_server_dialog (false);
			}
		} else {
			dialog.hide ();
		}

		string const exe = dialog.get_executable ();
		string docroot = dialog.get_docroot ();
		if (docroot.empty ()) {
			docroot = VideoUtils::video_get_docroot (SORREL::Config);
		}
		struct stat sb;
		// lstat does not follow links, so a symbolic link to a directory is refused here, and one
		// to a program is refused below.
		if (lstat (docroot.c_str (), &sb) != 0 || !S_ISDIR (sb.st_mode)) {
			Kiln::warning << _ ("Specified docroot is not an existing directory.") << endmsg;
			continue;
		}
		if (lstat (exe.c_str (), &sb) != 0 || !S_ISREG (sb.st_mode) ||
		    !(sb.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH))) {
			Kiln::warning << _ ("Given Video Server is not an executable file.") << endmsg;
			continue;
		}

		// launch_video_server relies on this order: the port at index 4 and the docroot last. The
		// cuts fit the longest dotted IPv4 address, 15 characters, and the largest port, 65535,
		// five digits.
		launch_video_server ({ exe, "-P", dialog.get_listen_address ().substr (0, 15), "-p",
				       std::to_string (dialog.get_listen_port ()).substr (0, 5), "-C",
				       std::to_string (dialog.get_cache_size ()).substr (0, 5), docroot });
	}
}

// Replaces the running server with one started from argv, then waits for it to answer. It needs a
// session, a timeline and the argument order built in start_video_server; argv must not be
// video_server_argv itself, which is cleared on the way. Nothing is returned: the caller learns
// the outcome by checking the server again.
void
SORREL_UI::launch_video_server (std::vector<string> const& argv)
{
	VideoTimeLine* tl = video_timeline ();
	string const& port = argv[4];
	string const& docroot = argv.back ();
	stop_video_server (false);

	if (docroot != "/") {
		SORREL::Config->set_video_server_url ("http://127.0.0.1:" + port + "/");
		SORREL::Config->set_video_server_docroot (docroot);
		SORREL::Config->set_video_advanced_setup (true);
	} else {
		SORREL::Config->set_video_advanced_setup (false);
	}
	/* the timeline follows the configuration in the GUI loop; this
	 * wait must ask the new address */
	tl->parameter_changed ("video-advanced-setup");

	video_server_process = new SORREL::SystemExec (argv.front (), argv);
	// Remembered so that a later call can tell which folder and session this server was started
	// for, and can repeat the launch with another docroot.
	video_server_argv = argv;
	video_server_session = _session->path ();
	if (video_server_process->start (SORREL::SystemExec::IgnoreAndClose)) {
		Kiln::warning << _ ("Cannot launch the video-server") << endmsg;
		return;
	}

	// 120 rounds of 50 ms make at least 6 seconds. The wait ends early once the server answers or
	// its process has exited, and timeout is then normally still above zero.
	int timeout = 120;
	while (!tl->check_server ()) {
		Glib::usleep (50000);
		gui_idle_handler ();
		if (--timeout <= 0 || !video_server_process->is_running ()) {
			break;
		}
	}
	if (timeout <= 0) {
		Kiln::warning << _ ("Video-server was started but does not respond to requests...") << endmsg;
	} else if (!tl->check_server_docroot ()) {
		delete video_server_process;
		video_server_process = 0;
	}
}

// With ask set, the user confirms first and is told when there is no server of ours to stop;
// without it, both cases pass silently. A server launched elsewhere is left alone.
void
SORREL_UI::stop_video_server (bool ask)
{
	if (!video_server_process) {
		if (ask) {
			Kiln::warning << string_compose (_ ("Video-Server was not launched by %1. The request to stop "
							    "it is ignored."),
							 PROGRAM_NAME)
				      << endmsg;
		}
		return;
	}
	if (ask) {
		SorrelDialog confirm (_ ("Stop Video-Server"), true);
		Gtk::Label m (_ ("Do you really want to stop the Video Server?"));
		confirm.get_vbox ()->pack_start (m, true, true);
		confirm.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
		confirm.add_button (_ ("Yes, Stop It"), Gtk::RESPONSE_ACCEPT);
		confirm.show_all ();
		if (confirm.run () != Gtk::RESPONSE_ACCEPT) {
			return;
		}
	}
	delete video_server_process;
	video_server_process = 0;
	video_server_argv.clear ();
}

// Runs the transcode dialog and reports through its reference arguments. Option 1 replaces path
// with the output file and marks it local, 0 keeps both, and other values return false so that no
// video is opened. Audio may still have been embedded by then, so false does not mean nothing was
// imported. A non-empty ltc_audio names a file the caller must see deleted.
bool
SORREL_UI::transcode_video_for_import (string& path, bool& local, string& ltc_audio)
{
	TranscodeVideoDialog* td = new TranscodeVideoDialog (_session, path);
	int const r = td->run ();
	td->hide ();
	if (r != Gtk::RESPONSE_ACCEPT) {
		delete td;
		return false;
	}

	int const option = td->import_option ();
	string const audio = td->audio_file ();
	if (!audio.empty ()) {
		if (td->ltc_requested ()) {
			ltc_audio = audio;
		} else {
			// The new video is not open yet, so the offset used is the one the timeline has at
			// this moment.
			editor->embed_audio_from_video (audio, video_timeline ()->offset_samples (), option != 2);
		}
	}

	bool ok = true;
	if (option == 1) {
		path = td->output_file ();
		local = true;
	} else if (option != 0) {
		ok = false;
	}
	delete td;
	if (!ok && !ltc_audio.empty ()) {
		/* nothing will be aligned by it */
		::g_unlink (ltc_audio.c_str ());
		ltc_audio.clear ();
	}
	return ok;
}

// Moves the video so that its timecode matches the session's, and deletes the audio file whatever
// the result. The video must already be open, since the reader needs its frame rate.
void
SORREL_UI::align_video_by_ltc (string const& audio)
{
	VideoTimeLine* tl = video_timeline ();
	std::vector<SORREL::LTCFileReader::LTCMap> ltc;
	{
		// The inner scope destroys the reader before the file it was given is unlinked.
		SORREL::LTCFileReader reader (audio, tl->file_fps (), 3);
		ltc = reader.read_ltc (0, 15);
	}
	::g_unlink (audio.c_str ());
	if (ltc.empty ()) {
		Kiln::error << _ ("No LTC detected, video will not be aligned.") << endmsg;
		return;
	}
	// Timecode minus position in the file is the time at which the video begins. Timecode 3600 s
	// found 2 s into the file gives 3598 s, or 172704000 samples at 48 kHz.
	SORREL::samplepos_t const start =
		(ltc.back ().timecode_sec - ltc.back ().framepos_sec) * _session->sample_rate ();
	Kiln::info << string_compose (_ ("Align video-start to %1 [samples]"), start) << endmsg;
	// The offset is rounded to a whole number of video frames, apv samples each: a start of 5000
	// with apv 1920 gives 2.6, then 3, so 5760. An apv of zero or less would make the division
	// meaningless, so start is used as it is.
	float const apv = tl->get_apv ();
	tl->set_offset_samples (apv > 0 ? (int64_t) (std::round ((float) start / apv) * apv) : start);
}

void
SORREL_UI::export_video (bool range)
{
	if (!_session) {
		return;
	}
	if (SORREL::Config->get_show_video_export_info ()) {
		ExportVideoInfobox infobox (_session);
		int const r = infobox.run ();
		if (infobox.dont_show_again ()) {
			SORREL::Config->set_show_video_export_info (false);
		}
		if (r == Gtk::RESPONSE_YES) {
			Kiln::open_uri (ExportVideoInfobox::manual_base () + "/video-timeline/operations/#export");
		}
	}

	ExportVideoDialog* dialog = dynamic_cast<ExportVideoDialog*> (export_video_dialog.get (true));
	if (!dialog) {
		return;
	}
	fill_video_export_dialog (*dialog, range);
	// run shows the dialog and so triggers video_export_dialog_mapped; the flag stops that handler
	// from filling it again with range false.
	_exporting_video = true;
	dialog->run ();
	_exporting_video = false;
	dialog->hide ();
	/* the choices made travel with the session, exported or not */
	if (_session) {
		_session->add_extra_xml (dialog->get_state ());
	}
}

// Shared by the export command and the map handler. Without a timeline the placement keeps its
// default values.
void
SORREL_UI::fill_video_export_dialog (ExportVideoDialog& dialog, bool range)
{
	dialog.set_session (_session);
	ExportVideoDialog::VideoPlacement p;
	if (VideoTimeLine* tl = video_timeline ()) {
		p.offset = tl->offset_samples ();
		p.duration = tl->duration_samples ();
		p.apv = tl->get_apv ();
	}
	dialog.set_video_placement (p);
	dialog.apply_state (editor->get_selection ().time, range);
}

void
SORREL_UI::video_export_dialog_mapped ()
{
	if (_exporting_video || !_session) {
		return;
	}
	/* shown by the Window menu: filled for this session as the command
	 * fills it, but not run modally, so the menu can hide it again (its
	 * Export button starts the export itself) */
	if (ExportVideoDialog* dialog = dynamic_cast<ExportVideoDialog*> (export_video_dialog.get (false))) {
		fill_video_export_dialog (*dialog, false);
	}
}

void
SORREL_UI::add_video (Gtk::Window* parent)
{
	VideoTimeLine* tl = video_timeline ();
	if (!_session || !tl) {
		return;
	}
	if (!start_video_server (parent, false)) {
		Kiln::warning << _ ("Could not connect to the Video Server. Start it or configure its access URL in "
				    "Preferences.")
			      << endmsg;
		return;
	}

	AddVideoDialog* dialog = dynamic_cast<AddVideoDialog*> (add_video_dialog.get (true));
	if (!dialog) {
		return;
	}
	if (parent) {
		dialog->set_transient_for (*parent);
	}
	// A dialog already on screen is not run a second time.
	if (dialog->is_visible ()) {
		return;
	}
	dialog->set_monitor_available (tl->monitor_program_found ());
	int const r = dialog->run ();
	dialog->hide ();
	if (r != Gtk::RESPONSE_ACCEPT) {
		return;
	}

	bool local_file;
	string path = dialog->file_name (local_file);
	// Kept because transcoding overwrites path and local_file, while the session node also records
	// the file first chosen.
	string const orig_path = path;
	bool const orig_local_file = local_file;
	bool const auto_set_session_fps = dialog->auto_set_session_fps ();

	if (local_file && !Glib::file_test (path, Glib::FILE_TEST_EXISTS)) {
		Kiln::warning << string_compose (_ ("could not open %1"), path) << endmsg;
		return;
	}
	if (!local_file && path.empty ()) {
		Kiln::warning << _ ("no video-file selected") << endmsg;
		return;
	}

	string ltc_audio;
	if (dialog->import_option () == 1 && !transcode_video_for_import (path, local_file, ltc_audio)) {
		return;
	}

	// A file in the session's video folder is stored relative to it: with folder "/a/video",
	// "/a/video/clip.avi" becomes "clip.avi". Other local paths stay as they are.
	string const video_folder = SORREL::SessionDirectory (_session->path ()).video_path ();
	if (local_file && path.compare (0, video_folder.size (), video_folder) == 0) {
		path = path.substr (video_folder.size ());
		if (!path.empty () && path[0] == '/') {
			path = path.substr (1);
		}
	}

	tl->set_auto_session_fps (auto_set_session_fps);
	// Opening comes before the session is touched, so a failure leaves no node behind; the LTC
	// audio has no further use then and is deleted.
	if (!tl->video_file_info (path, local_file)) {
		if (!ltc_audio.empty ()) {
			::g_unlink (ltc_audio.c_str ());
		}
		return;
	}

	XMLNode* node = new XMLNode ("Videotimeline");
	node->set_property ("Filename", path);
	node->set_property ("AutoFPS", auto_set_session_fps);
	node->set_property ("LocalFile", local_file);
	if (orig_local_file) {
		node->set_property ("OriginalVideoFile", orig_path);
	}
	_session->add_extra_xml (*node);
	_session->set_dirty ();

	if (!ltc_audio.empty ()) {
		align_video_by_ltc (ltc_audio);
	}

	// Done after the alignment, which may move the offset. Both ends are held at zero or above:
	// offset -48000 with duration 480000 gives 0 to 432000.
	_session->ranges ().maybe_update_session_range (
		std::max<int64_t> (0, tl->offset_samples ()),
		std::max<int64_t> (0, tl->offset_samples () + tl->duration_samples ()));

	if (dialog->launch_pellum () && local_file) {
		editor->set_pellum_sensitive (true);
		editor->toggle_pellum_proc (1);
	} else {
		editor->toggle_pellum_proc (0);
	}
	editor->toggle_ruler_video (true);
}

// Undoes add_video: closes the video, hides its ruler and resets the offset. The lock is released
// before the offset is set to zero.
void
SORREL_UI::remove_video ()
{
	VideoTimeLine* tl = video_timeline ();
	if (!_session || !tl) {
		return;
	}
	tl->close_session ();
	editor->toggle_ruler_video (false);
	tl->set_offset_locked (false);
	tl->set_offset_samples (0);

	// Empty nodes are stored under the names used for video state, so none of the new ones carries
	// a file name or setting.
	for (char const* name : { "Videotimeline", "Videomonitor", "Videoexport" }) {
		XMLNode* node = new XMLNode (name);
		_session->add_extra_xml (*node);
	}
	stop_video_server (false);
}

// Refreshes the monitor alone or flushes the timeline's cache; the redraw of the lane is queued in
// both cases.
void
SORREL_UI::flush_videotimeline_cache (bool monitor_only)
{
	VideoTimeLine* tl = video_timeline ();
	if (!tl) {
		return;
	}
	if (monitor_only) {
		tl->vmon_update ();
	} else {
		tl->flush_cache ();
	}
	editor->queue_visual_videotimeline_update ();
}
