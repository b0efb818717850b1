/*
 * Lays out a pool of thumbnails along the visible part of the timeline and keeps the video's
 * offset, height and monitor state in step with the session. Changes of settings, offset or height
 * do not rebuild thumbnails at once: they set a flag and usually ask the editor for a redraw, and
 * update_video_timeline then drops the old pool and fills a new one. The live offset and its last
 * committed value are held apart, which is what the undo steps rest on. State texts pass through
 * ViewStateChanged to gui_update, which turns them into editor actions.
 */
#include "video/video_timeline.h"

#include <algorithm>
#include <cmath>

#include "kiln/error.h"
#include "kiln/event_loop.h"
#include "kiln/string_convert.h"
#include "kiln/xml++.h"

#include "guikit/gtk_ui.h"

#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_state.h"
#include "sorrel/session_timecode.h"
#include "sorrel/session_undo.h"

#include "lanes/editor_commands.h"
#include "video/video_image_frame.h"
#include "video/video_monitor.h"
#include "video/video_utils.h"

using std::string;

VideoTimeLine::VideoTimeLine (EditorCommands* ed, SorrelCanvas::Container* vbg, int height)
	: editor (ed)
	, videotl_group (vbg)
	, bar_height (height)
	, video_aspect_ratio (4.0 / 3.0)
	, video_server_url (VideoUtils::video_get_server_url (SORREL::Config))
	, server_docroot_ (VideoUtils::video_get_docroot (SORREL::Config))
{
	Guikit::UI* gui = Guikit::UI::instance ();
	if (SORREL::Config) {
		SORREL::Config->ParameterChanged.connect (
			*this, invalidator (*this), [this] (string p) { parameter_changed (p); }, gui);
	}
	// The lane listens to its own signals, with the GUI's event loop named as the place to run the
	// handlers. Code that emits them therefore needs no direct call into the editor.
	RedrawRequested.connect (
		*this, invalidator (*this), [this] () { editor->queue_visual_videotimeline_update (); }, gui);
	ViewStateChanged.connect (
		*this, invalidator (*this), [this] (string s) { gui_update (s); }, gui);
	find_pellum ();
	find_mirvox ();
}

VideoTimeLine::~VideoTimeLine ()
{
	// Returns early when no video is loaded, so the frames and the monitor are also cleared here.
	// Both steps are harmless when nothing is left.
	close_session ();
	remove_frames ();
	delete vmonitor;
}

void
VideoTimeLine::mark_dirty ()
{
	if (_session) {
		_session->set_dirty ();
	}
}

/* Session */

void
VideoTimeLine::set_session (SORREL::Session* s)
{
	// The base class stores the pointer in _session, which everything below relies on. A null
	// session stops right after that.
	SessionHandlePtr::set_session (s);
	if (!_session) {
		return;
	}
	/* in the saving thread, so the nodes are in the state it writes; kept
	 * while the session is, for a video opened after one was removed */
	_session->state ().AboutToSaveState.connect_same_thread (save_connection, [this] () { save_session (); });

	XMLNode* node = _session->extra_xml ("Videotimeline");
	// A session without a stored file name has no video. The save connection above is already in
	// place by then, so a video added later is still saved.
	if (!node || !node->property ("Filename")) {
		return;
	}

	// Has to run before video_file_info below, which asks the server about the file.
	if (start_video_server) {
		start_video_server ();
	}

	// Takes over the saved id before the lane registers with the undo history, because saved undo
	// steps look it up by that id.
	set_id (*node);

	/* read before the height is applied: that writes the node again */
	int height;
	bool const has_height = node->get_property ("Height", height);
	int64_t offset;
	if (node->get_property ("VideoOffset", offset)) {
		video_offset = offset;
		// The loaded offset also becomes the committed one, so save_undo does not take the loading
		// for a change.
		video_offset_p = offset;
	}
	bool yn;
	if (node->get_property ("VideoOffsetLock", yn)) {
		video_offset_lock = yn;
	}
	if (node->get_property ("LocalFile", yn)) {
		local_file = yn;
	}
	string filename;
	bool const has_filename = node->get_property ("Filename", filename);
	XMLNode* vmon = _session->extra_xml ("Videomonitor");
	bool monitor_was_active = false;
	if (vmon && !vmon->get_property ("active", monitor_was_active)) {
		monitor_was_active = false;
	}
	if (has_height) {
		editor->set_video_timeline_height (height);
	}
	if (has_filename) {
		video_file_info (filename, local_file);
	}

	// The monitor comes back only if it was open at the last save, its program was found, a file
	// name is set and the file is local.
	if (monitor_was_active && !monitor_exe.empty () && !video_filename_.empty () && local_file) {
		open_video_monitor ();
	}

	/* the saved undo steps of the offset find the lane again */
	_session->undo ().register_with_memento_command_factory (id (), this);
	_session->config.ParameterChanged.connect (
		_session_connections, invalidator (*this), [this] (string p) { parameter_changed (p); },
		Guikit::UI::instance ());
}

void
VideoTimeLine::save_session ()
{
	if (!_session) {
		return;
	}
	// The monitor node is written whether or not there is a video. The video node is only updated
	// if it already exists, so saving never invents a video for a session without one.
	XMLNode* vmon = new XMLNode ("Videomonitor");
	vmon->set_property ("active", monitor_running ());
	_session->add_extra_xml (*vmon);
	if (vmonitor) {
		// A running monitor is asked for its present state first, so that its own save below has
		// current values.
		if (vmonitor->is_started ()) {
			vmonitor->query_full_state (true);
		}
		vmonitor->save_session ();
	}

	XMLNode* node = _session->extra_xml ("Videotimeline");
	if (!node) {
		return;
	}
	node->set_property ("id", id ().to_s ());
	node->set_property ("Height", editor->get_videotl_bar_height ());
	node->set_property ("VideoOffsetLock", video_offset_lock);
	node->set_property ("VideoOffset", video_offset);
	node->set_property ("AutoFPS", auto_fps);
}

void
VideoTimeLine::sync_session_state ()
{
	if (_session && monitor_running ()) {
		save_session ();
	}
}

void
VideoTimeLine::close_session ()
{
	// A duration of zero stands for "no video", which makes a second call do nothing.
	if (video_duration == 0) {
		return;
	}
	close_video_monitor ();
	remove_frames ();
	video_filename_ = "";
	video_duration = 0;
	ViewStateChanged ("set-pellum-sensitive-off"); /* EMIT SIGNAL */
	ViewStateChanged ("video-unavailable");        /* EMIT SIGNAL */
}

/* Offset and undo */

void
VideoTimeLine::save_undo ()
{
	// Commits the live offset. Call it between the two get_state calls of an undo step: with a
	// drag from 0 to 48000 samples, get_state writes 0 before this call and 48000 after it.
	if (_session && video_offset_p != video_offset) {
		_session->set_dirty ();
	}
	video_offset_p = video_offset;
}

void
VideoTimeLine::toggle_offset_locked ()
{
	video_offset_lock = !video_offset_lock;
	mark_dirty ();
}

void
VideoTimeLine::set_offset_locked (bool yn)
{
	if (video_offset_lock != yn) {
		mark_dirty ();
	}
	video_offset_lock = yn;
}

// Writes the committed offset, not the live one that save_session stores. The node is newly
// allocated and not kept here, so the receiver has to dispose of it.
XMLNode&
VideoTimeLine::get_state ()
{
	XMLNode* node = new XMLNode ("Videotimeline");
	node->set_property ("VideoOffset", video_offset_p);
	return *node;
}

int
VideoTimeLine::set_state (XMLNode const& node, int /*version*/)
{
	// A node without the offset leaves the present one alone and still returns 0. The flush also
	// hands the offset to a running monitor.
	int64_t offset;
	if (node.get_property ("VideoOffset", offset)) {
		video_offset = offset;
	}
	flush_local_cache ();
	editor->queue_visual_videotimeline_update ();
	return 0;
}

/* Layout */

double
VideoTimeLine::lane_fps () const
{
	if (!_session) {
		return 0;
	}
	return _session->config.get_use_video_file_fps () ? video_file_fps
							  : _session->timecode ().timecode_frames_per_second ();
}

// Audio samples per video frame: 48000 samples per second at 25 frames per second give 1920.
// Without a session or a frame rate it returns -1, which callers must not use as a length. The
// pullup setting picks the session's actual sample rate over its nominal one.
float
VideoTimeLine::get_apv ()
{
	double const fps = lane_fps ();
	if (!_session || fps == 0) {
		return -1;
	}
	float const rate = _session->config.get_videotimeline_pullup () ? (float) _session->sample_rate ()
									: (float) _session->nominal_sample_rate ();
	return (float) ((double) rate / fps);
}

void
VideoTimeLine::flush_local_cache ()
{
	// Only marks the frames as stale; they are deleted in the next update_video_timeline, so a
	// caller that wants to see the change must also cause a redraw.
	flush_frames = true;
	vmon_update ();
}

void
VideoTimeLine::remove_frames ()
{
	// The lane owns its frames, and pointers handed out by get_video_frame or frames end here.
	for (VideoImageFrame* f : video_frames) {
		delete f;
	}
	video_frames.clear ();
}

void
VideoTimeLine::set_height (int height)
{
	if (_session && bar_height != height) {
		_session->set_dirty ();
	}
	bar_height = height;
	flush_local_cache ();
}

VideoImageFrame*
VideoTimeLine::get_video_frame (int64_t vfn, int cut, int rightend)
{
	// cut is how many video frames a picture may be off. The first frame of the video must match
	// exactly, and so must the right end, since a picture clipped at the video's end does not fit
	// elsewhere.
	if (vfn == 0) {
		cut = 0;
	}
	for (VideoImageFrame* f : video_frames) {
		if (std::llabs (f->get_video_frame_number () - vfn) <= cut && f->get_rightend () == rightend) {
			return f;
		}
	}
	return 0;
}

void
VideoTimeLine::update_video_timeline ()
{
	if (!_session || lane_fps () == 0) {
		return;
	}

	double const samples_per_pixel = (double) editor->get_current_zoom ();
	int64_t const leftmost_sample = editor->leftmost_sample ();
	float const apv = get_apv ();
	double const vtl_dist = bar_height * video_aspect_ratio;

	int64_t vtl_dist_samples;
	// Distance between thumbnails in samples, a whole number of video frames and wide enough for
	// one picture. With 1920 samples per frame and an 80 pixel picture, 10 samples per pixel need
	// only 800, so every frame is shown, 1920 apart. At 100 samples per pixel 8000 are needed,
	// which rounds up to 5 frames, or 9600.
	if (apv > samples_per_pixel * vtl_dist) {
		vtl_dist_samples = (int64_t) rint (apv);
	} else {
		vtl_dist_samples = (int64_t) (apv * ceil (samples_per_pixel * vtl_dist / apv));
	}
	// The distance is a divisor from here on.
	if (vtl_dist_samples < 1) {
		return;
	}
	int64_t const d = vtl_dist_samples;

	// The grid is anchored to the video rather than to the view, so scrolling does not shift the
	// pictures. With a distance of 9600, no offsets and the left edge at 100000, the floor gives
	// step 10, which is video frame 50 at sample 96000.
	int64_t const first = (int64_t) floorl (
		(long double) d *
		floorl ((long double) (leftmost_sample - video_start_offset - video_offset) / (long double) d) /
		(long double) apv);
	int64_t vtl_start = (int64_t) rint ((float) first * apv + (float) (video_start_offset + video_offset));
	// The extra 2 covers partly visible pictures at the edges. Three pages are laid out, one of
	// them before the view, so that short scrolls find pictures already in place.
	int const visible_video_frames = (int) (ceil ((double) editor->current_page_samples () / (double) d) + 2);
	vtl_start -= visible_video_frames * d;
	int64_t vtl_count = 3 * visible_video_frames;

	// Places before the video are dropped from the count. For a page of 480000 samples in the
	// example above, 156 places starting at -403200 lose 42 and become 114 starting at 0.
	if (vtl_start < video_offset) {
		vtl_count = std::max<int64_t> (0, vtl_count + (int64_t) ceil ((double) (vtl_start - video_offset) / d));
		vtl_start = video_offset;
	}
	int64_t const video_end = video_offset + video_start_offset + video_duration;
	if (vtl_start > video_end) {
		vtl_count = 0;
	} else {
		// Drops places that begin at or after the end of the video: if it ends at sample 960000,
		// 100 of those 114 places remain.
		while (vtl_count > 0 && vtl_start + (vtl_count - 1) * d >= video_end) {
			--vtl_count;
		}
	}

	// Done before the pool is filled, so that the new frames take the current height, server
	// address and file.
	if (flush_frames) {
		remove_frames ();
		flush_frames = false;
	}

	// The pool grows as needed and shrinks only through a flush; frames beyond the count are
	// parked further down.
	while ((int64_t) video_frames.size () < vtl_count) {
		VideoImageFrame* frame = new VideoImageFrame (*editor, *videotl_group, (int) vtl_dist, bar_height,
							      video_server_url, translated_filename ());
		video_frames.push_back (frame);
		frame->ImageUpdated.connect (
			frame->updated_connection, invalidator (*this),
			[this] () { editor->queue_visual_videotimeline_update (); }, Guikit::UI::instance ());
	}

	// Starts as the whole pool. The first pass below takes out each frame whose picture can stay,
	// and what is left may be given a new picture.
	std::list<VideoImageFrame*> outdated = video_frames;
	std::list<int> remaining;
	// One video frame of difference is tolerated only when places are at least three frames apart,
	// so one picture does not serve two neighbouring places.
	int const cut = ((float) d / apv) >= 3.0f ? 1 : 0;
	float const inv_apv = 1.f / apv;

	// Pixels to draw of a picture that runs past the video's end, or -1 for a whole one. With 4800
	// of 9600 samples left and a width of 80, the result is 40.
	auto right_end_at = [&] (int64_t p) {
		if (p + d > video_end) {
			return (int) ((double) (video_end - p) * (vtl_dist / (double) d));
		}
		return -1;
	};

	// First pass: keep pictures that already fit and note the places without one. The position is
	// computed back from the rounded frame number, so a picture sits where its frame begins.
	for (int64_t i = 0; i < vtl_count; ++i) {
		int64_t const vfpos = vtl_start + i * d;
		int64_t const vframeno = (int64_t) rint ((float) (vfpos - video_offset) * inv_apv);
		int64_t const sp = (int64_t) ((float) vframeno * apv + (float) video_offset);
		int const re = right_end_at (sp);
		if (VideoImageFrame* frame = get_video_frame (vframeno, cut, re)) {
			frame->set_position (sp);
			outdated.remove (frame);
		} else {
			remaining.push_back ((int) i);
		}
	}

	// Second pass: leftover frames fill the open places. It has to follow the complete first pass,
	// or a frame still needed further right could be given away.
	for (VideoImageFrame* frame : outdated) {
		if (remaining.empty ()) {
			/* parked left of the view, keeping its picture */
			frame->set_position (leftmost_sample - 2 * d);
			continue;
		}
		int const i = remaining.front ();
		remaining.pop_front ();
		int64_t const vfpos = vtl_start + i * d;
		int64_t const vframeno = (int64_t) rint ((float) (vfpos - video_offset) * inv_apv);
		frame->set_position (vfpos);
		frame->set_videoframe (vframeno, right_end_at (vfpos));
	}
}

/* Reactions */

void
VideoTimeLine::gui_update (string const& t)
{
	struct {
		char const* text;
		int option;
	} const viewoptions[] = {
		{ "pellum-window-ontop-", 1 },      { "pellum-window-osd-timecode-", 2 },
		{ "pellum-window-osd-frame-", 3 },  { "pellum-window-osd-box-", 4 },
		{ "pellum-window-fullscreen-", 5 }, { "pellum-window-letterbox-", 6 },
	};
	if (t == "videotimeline-update") {
		editor->queue_visual_videotimeline_update ();
	} else if (t == "set-pellum-active-off") {
		editor->toggle_pellum_proc (0);
	} else if (t == "set-pellum-active-on") {
		editor->toggle_pellum_proc (1);
	} else if (t == "set-pellum-sensitive-on") {
		editor->set_pellum_sensitive (true);
	} else if (t == "set-pellum-sensitive-off") {
		// The monitor is switched off before its control is disabled, so the control does not stay
		// active while greyed out.
		editor->toggle_pellum_proc (0);
		editor->set_pellum_sensitive (false);
	} else if (t == "video-available") {
		editor->set_close_video_sensitive (true);
	} else if (t == "video-unavailable") {
		editor->set_close_video_sensitive (false);
	} else {
		// The remaining texts are a prefix with "on" or "off" added: "pellum-window-osd-box-on"
		// sets option 4 to 1. Unknown texts are ignored.
		for (auto const& v : viewoptions) {
			string const on = string (v.text) + "on";
			string const off = string (v.text) + "off";
			if (t == on || t == off) {
				editor->toggle_pellum_viewoption (v.option, t == on ? 1 : 0);
				return;
			}
		}
	}
}

void
VideoTimeLine::parameter_changed (string const& p)
{
	// Serves both the program's and the session's configuration, so names from either can arrive
	// here. A switch of the setup mode reads the address and the docroot again.
	if (p == "video-server-url") {
		set_video_server_url (VideoUtils::video_get_server_url (SORREL::Config));
	} else if (p == "video-server-docroot") {
		set_video_server_docroot (VideoUtils::video_get_docroot (SORREL::Config));
	} else if (p == "video-advanced-setup") {
		set_video_server_url (VideoUtils::video_get_server_url (SORREL::Config));
		set_video_server_docroot (VideoUtils::video_get_docroot (SORREL::Config));
	}
	if (p == "use-video-file-fps" || p == "videotimeline-pullup") {
		RedrawRequested (); /* EMIT SIGNAL */
	}
}

void
VideoTimeLine::set_video_server_url (string vsu)
{
	flush_local_cache ();
	// Frames receive the address when they are created, so the old ones must go. The new value has
	// to be stored before the redraw is requested, as that rebuilds them.
	video_server_url = vsu;
	RedrawRequested (); /* EMIT SIGNAL */
}

void
VideoTimeLine::set_video_server_docroot (string vsr)
{
	flush_local_cache ();
	server_docroot_ = vsr;
	RedrawRequested (); /* EMIT SIGNAL */
}
