/* VideoTimeLine: the editor's video lane, a row of thumbnails of the
 * session's video laid out along the visible timeline, and the session
 * state of that video (file, offset, lock, lane height). It asks the
 * video server about the file and keeps the editor's video actions in
 * step.
 *
 * GUI thread only. The server requests block it for their transfer; the
 * thumbnails fetch in threads of their own and reach it through the GUI
 * event loop.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string>

#include <sigc++/trackable.h>

#include "kiln/scoped_connections.h"
#include "kiln/signals.h"
#include "kiln/stateful_destructible.h"

#include "sorrel/session_handle.h"

class EditorCommands;
class VideoImageFrame;
class VideoMonitor;
class XMLNode;

namespace SorrelCanvas {
class Container;
}

class VideoTimeLine : public sigc::trackable,
		      public SORREL::SessionHandlePtr,
		      public Kiln::ScopedConnectionList,
		      public Kiln::StatefulDestructible
{
public:
	VideoTimeLine (EditorCommands*, SorrelCanvas::Container*, int height);
	virtual ~VideoTimeLine ();

	void set_session (SORREL::Session*) override;
	/* writes the session's video nodes; the session's notice before each
	 * save runs it */
	void save_session ();
	void sync_session_state ();
	void close_session ();

	void update_video_timeline ();
	VideoImageFrame* get_video_frame (int64_t vfn, int cut = 0, int rightend = -1);
	void flush_local_cache ();
	void remove_frames ();
	void set_height (int);
	float get_apv ();

	/* the video monitor (video_timeline_monitor.cc) */
	void open_video_monitor ();
	void close_video_monitor ();
	void control_video_monitor (int what, int value);
	void manual_seek_video_monitor (int64_t pos);
	void vmon_update ();
	void terminated_video_monitor ();
	bool monitor_running () const;
	VideoMonitor* video_monitor () const { return vmonitor; }
	void find_pellum ();
	void find_mirvox ();
	void pellum_readversion (std::string, size_t);
	void mirvox_readversion (std::string, size_t);

	/* the server's side (video_timeline_server.cc) */
	bool video_file_info (std::string filename, bool local);
	bool check_server ();
	bool check_server_docroot ();
	void flush_cache ();
	std::string translated_filename ();

	int64_t offset_samples () const { return video_offset; }
	bool offset_locked () const { return video_offset_lock; }
	int64_t duration_samples () const { return video_duration; }
	int64_t start_offset_samples () const { return video_start_offset; }
	double file_fps () const { return video_file_fps; }
	double aspect_ratio () const { return video_aspect_ratio; }
	bool file_is_local () const { return local_file; }
	std::string const& server_url () const { return video_server_url; }
	std::string const& server_docroot () const { return server_docroot_; }
	std::string const& video_filename () const { return video_filename_; }
	bool monitor_program_found () const { return !monitor_exe.empty (); }
	std::list<VideoImageFrame*> const& frames () const { return video_frames; }

	void set_offset_samples (int64_t s) { video_offset = s; }
	void set_auto_session_fps (bool yn) { auto_fps = yn; }
	void save_undo ();
	void toggle_offset_locked ();
	void set_offset_locked (bool);

	XMLNode& get_state () override;
	int set_state (XMLNode const&, int version) override;

	void parameter_changed (std::string const&);
	void gui_update (std::string const&);
	void set_video_server_url (std::string);
	void set_video_server_docroot (std::string);

	/* run when a session with a video is attached: the application
	 * starts the video server there if it does not answer */
	std::function<void ()> start_video_server;

	/* asks the editor to redraw the lane */
	Kiln::Signal0<void> RedrawRequested;
	/* an action-state text, handled by gui_update */
	Kiln::Signal1<void, std::string> ViewStateChanged;

private:
	EditorCommands* editor;
	SorrelCanvas::Container* videotl_group;
	int bar_height;

	std::string monitor_exe;
	int64_t video_start_offset = 0;
	int64_t video_offset = 0;
	int64_t video_offset_p = 0;
	int64_t video_duration = 0;
	std::string video_filename_;
	bool local_file = true;
	double video_aspect_ratio;
	double video_file_fps = 25.0;
	bool auto_fps = false;
	bool video_offset_lock = false;
	std::string video_server_url;
	std::string server_docroot_;
	/* the session's notice before a save */
	Kiln::ScopedConnection save_connection;

	std::mutex version_lock;
	std::string monitor_version_text;
	std::string server_version_text;

	std::list<VideoImageFrame*> video_frames;
	bool flush_frames = false;

	VideoMonitor* vmonitor = nullptr;
	bool reopen_vmonitor = false;

	/* the frame rate the lane follows, 0 without a session */
	double lane_fps () const;
	void mark_dirty ();
};
