/* VideoMonitor: the external video monitor program, run as a child
 * process and driven by text commands on its standard input: it loads the
 * session's video, follows the transport by seeks on the fps timer and
 * reports its window settings, which are kept with the session
 * ("PMSettings").
 *
 * GUI thread, but for parse_output, which runs in the process's reader
 * thread; the settings and masks it writes are guarded by a mutex and its
 * signals reach the GUI through the GUI event loop. quit blocks for up to
 * about two seconds.
 */
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include "kiln/scoped_connections.h"
#include "kiln/signals.h"

#include "sorrel/session_handle.h"

class EditorCommands;
namespace SORREL {
class SystemExec;
}

class VideoMonitor : public SORREL::SessionHandlePtr, public sigc::trackable, public Kiln::ScopedConnectionList
{
public:
	VideoMonitor (EditorCommands&, std::string program);
	virtual ~VideoMonitor ();

	void set_session (SORREL::Session*) override;

	bool start ();
	bool is_started () const;
	bool is_seek_driven () const { return sync_by_manual_seek; }
	/* false, and nothing sent, for a name the command line cannot carry */
	bool open (std::string filename);
	void set_frame_rate (float fps) { fps_ = fps; }
	void set_offset (int64_t);
	void manual_seek (int64_t when, bool force, int64_t video_offset);
	void send_cmd (int what, int param);
	void query_full_state (bool wait);
	void querystate ();
	void srsupdate ();
	void quit ();
	void save_session ();

	std::string get_custom_setting (std::string const&);
	bool set_custom_setting (std::string const&, std::string const&);

	/* the reader thread's handler of the program's output */
	void parse_output (std::string, size_t);

	/* the monitor process ended; GUI thread */
	sigc::signal<void> MonitorEnded;
	/* an action-state text for the GUI's toggles */
	Kiln::Signal1<void, std::string> ViewStateChanged;
	Kiln::Signal1<void, unsigned int> KeyReceived;
	/* the program cannot follow the engine's transport by itself ("@501
	 * jack=..."): the GUI goes on seeking it */
	Kiln::Signal0<void> FollowBySeeks;

private:
	typedef std::map<std::string, std::string> MonitorSettings;

	EditorCommands& editor;
	std::string program;
	/* one runner a run: a runner starts once */
	std::unique_ptr<SORREL::SystemExec> process;
	void new_process ();
	float fps_ = 0;
	mutable std::mutex settings_lock;
	MonitorSettings monitor_settings;
	int64_t manually_seeked_frame = 0;
	int64_t video_offset_sent = 0;
	bool offset_sent = false;
	bool sync_by_manual_seek = true;
	sigc::connection clock_connection;
	sigc::connection state_connection;
	int state_clk_divide = 0;
	int starting = 0;
	int knownstate = 0;
	int osdmode = 10;

	bool send (std::string const&);
	int64_t frames_of (int64_t sample) const;
	void terminated ();
	void forward_keyevent (unsigned int);
	void parameter_changed (std::string const&);
	void pellum_sync_setup ();
	void follow_by_seeks ();
	void state_reply (std::string const& key, std::string const& value);
};
