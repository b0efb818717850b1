/*
 * Turns GUI actions and transport positions into one-line commands for the child process, and its
 * replies into stored settings and signals. start() creates the process, then open() loads the
 * file, restores the settings and starts two timers: querystate() asks for the window state,
 * srsupdate() seeks to the audible position. Replies arrive in parse_output(), and state_reply()
 * files them in monitor_settings, which open() replays and save_session() writes out.
 * settings_lock guards that map between the reader thread and the GUI. While the monitor follows
 * the transport by itself, the seek timer is off.
 */
#include "video/video_monitor.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>

#include <glibmm/timer.h>

#include "kiln/error.h"
#include "kiln/event_loop.h"
#include "kiln/file_utils.h"
#include "kiln/search_path.h"
#include "kiln/xml++.h"

#include "guikit/gtk_ui.h"

#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_timecode.h"
#include "sorrel/session_transport.h"
#include "sorrel/sorrel.h"
#include "sorrel/system_exec.h"

#include "config/i18n.h"
#include "config/timers.h"
#include "config/utils.h"
#include "lanes/editor_commands.h"

using std::string;

namespace {

// Stands for "leave the offset alone": srsupdate() passes it with its seeks, and set_offset()
// returns on it before any conversion.
int64_t const no_offset = std::numeric_limits<int64_t>::max ();

/* a line break in a value would end the command and start another */
bool
one_line (string const& s)
{
	return s.find_first_of ("\r\n") == string::npos;
}

} // namespace

VideoMonitor::VideoMonitor (EditorCommands& ed, string exe)
	: editor (ed)
	, program (exe)
{
	new_process ();
	KeyReceived.connect (
		*this, invalidator (*this), [this] (unsigned int k) { forward_keyevent (k); }, Guikit::UI::instance ());
	FollowBySeeks.connect (
		*this, invalidator (*this), [this] () { follow_by_seeks (); }, Guikit::UI::instance ());
}

// The handlers are connected before start() runs the process, so its first output already finds
// them. Output is handled in the thread that emits it, the end of the process in the GUI loop.
void
VideoMonitor::new_process ()
{
	if (process) {
		process->terminate ();
	}
	process.reset (new SORREL::SystemExec (program, std::vector<string> { program, "-R", "-J" }));
	process->ReadStdout.connect_same_thread (*this, [this] (string s, size_t n) { parse_output (s, n); });
	process->Terminated.connect (
		*this, invalidator (*this), [this] () { terminated (); }, Guikit::UI::instance ());
}

VideoMonitor::~VideoMonitor ()
{
	// The timers go first, since their callbacks write to the process that is taken down below.
	clock_connection.disconnect ();
	state_connection.disconnect ();
	/* the reader thread ends first: its replies still use this object */
	process->terminate ();
	drop_connections ();
	process.reset ();
}

bool
VideoMonitor::is_started () const
{
	return process->is_running ();
}

// The line break ends the command, so the text itself must not contain one. True means that the
// whole line, break included, was written.
bool
VideoMonitor::send (string const& line)
{
	string const text = line + "\n";
	return process->write_to_stdin (text) == text.size ();
}

bool
VideoMonitor::start ()
{
	if (process->is_running ()) {
		return true;
	}
	manually_seeked_frame = 0;
	sync_by_manual_seek = false;
	clock_connection.disconnect ();
	new_process ();
	return process->start (SORREL::SystemExec::IgnoreAndClose) == 0;
}

bool
VideoMonitor::open (string filename)
{
	if (!process->is_running ()) {
		return false;
	}
	if (!one_line (filename)) {
		Kiln::warning << _ ("The video monitor cannot open a file whose name holds a line break.") << endmsg;
		return false;
	}
	manually_seeked_frame = 0;
	// 10 is 8 | 2, box and timecode on, and matches the "osd mode 10" sent below, so send_cmd()
	// starts from the mode the program was given.
	osdmode = 10;
	// One bit for each of the on-screen display, ontop, fullscreen and letterbox replies. Until
	// all four have come once, state_reply() reports states to the GUI but does not mark the
	// session dirty.
	starting = 15;

	string font;
	if (Kiln::find_file (Kiln::Searchpath (SORREL::sorrel_data_search_path ()), "SorrelMono.ttf", font) &&
	    one_line (font)) {
		send ("osd font " + font);
	}
	send ("load " + filename);
	for (char const* c :
	     { "set fps -1", "window resize 100%", "window ontop on", "set seekmode 1", "set override 504",
	       "notify keyboard", "notify settings", "window letterbox on", "osd mode 10" }) {
		send (c);
	}
	MonitorSettings settings;
	{
		// Works on a copy, so the lock is not held while writing to the program; the reader thread
		// needs the same lock to file replies.
		std::lock_guard<std::mutex> l (settings_lock);
		settings = monitor_settings;
	}
	// Sent after the defaults above, so that a stored value wins over them. Each key is itself a
	// command: "window xy" and its value make one line.
	for (auto const& s : settings) {
		send (s.first + " " + s.second);
	}

	if (!state_connection.connected ()) {
		starting = 15;
		querystate ();
		state_clk_divide = 0;
		state_connection = Timers::rapid_connect (sigc::mem_fun (*this, &VideoMonitor::querystate));
	}
	// Must be set before pellum_sync_setup(), which compares it with the wanted mode: it then
	// drops the seek timer just connected if the monitor can follow by itself.
	sync_by_manual_seek = true;
	clock_connection = Timers::fps_connect (sigc::mem_fun (*this, &VideoMonitor::srsupdate));
	pellum_sync_setup ();
	return true;
}

// Counts timer ticks from 0 to 299. The full query goes out when the count wraps to 0, the short
// one at 25, 50 and so on up to 275.
void
VideoMonitor::querystate ()
{
	state_clk_divide = (state_clk_divide + 1) % 300;
	if (state_clk_divide == 0) {
		query_full_state (false);
	} else if (state_clk_divide % 25 == 0) {
		for (char const* c : { "get fullscreen", "get ontop", "get osdcfg", "get letterbox" }) {
			send (c);
		}
	}
}

void
VideoMonitor::query_full_state (bool wait)
{
	{
		std::lock_guard<std::mutex> l (settings_lock);
		// Cleared before asking, so the mask counts only replies that come in from here on; 127 is
		// all seven bits of the table in state_reply().
		knownstate = 0;
	}
	for (char const* c : { "get windowsize", "get windowpos", "get letterbox", "get fullscreen", "get ontop",
			       "get offset", "get osdcfg" }) {
		send (c);
	}
	if (wait) {
		bool known;
		{
			std::lock_guard<std::mutex> l (settings_lock);
			known = knownstate == 127;
		}
		if (!known) {
			// One pause of 50 ms for the reader thread, taken without the lock so that
			// state_reply() can get on.
			Glib::usleep (50000);
			std::this_thread::yield ();
		}
	}
}

void
VideoMonitor::quit ()
{
	if (!process->is_running ()) {
		return;
	}
	// With the timers off, no seek or periodic query can follow the "quit". The state is asked for
	// before it, while the program can still answer, so that monitor_settings holds the latest
	// window state.
	state_connection.disconnect ();
	clock_connection.disconnect ();
	query_full_state (true);
	send ("quit");
	// 40 rounds of 50 ms give the program two seconds to leave by itself before it is terminated.
	for (int timeout = 40; timeout > 0 && process->is_running (); --timeout) {
		Glib::usleep (50000);
	}
	if (process->is_running ()) {
		process->terminate ();
	}
}

void
VideoMonitor::set_session (SORREL::Session* s)
{
	SessionHandlePtr::set_session (s);
	if (!_session) {
		return;
	}
	Guikit::UI* gui = Guikit::UI::instance ();
	SORREL::Config->ParameterChanged.connect (
		*this, invalidator (*this), [this] (string p) { parameter_changed (p); }, gui);
	_session->config.ParameterChanged.connect (
		*this, invalidator (*this), [this] (string p) { parameter_changed (p); }, gui);

	XMLNode* node = _session->extra_xml ("PMSettings");
	if (!node) {
		return;
	}
	std::lock_guard<std::mutex> l (settings_lock);
	monitor_settings.clear ();
	for (XMLNode const* child : node->children ()) {
		string k, v;
		/* the values are sent as commands: one line each */
		if (child->get_property ("k", k) && child->get_property ("v", v) && one_line (k) && one_line (v)) {
			monitor_settings[k] = v;
		}
	}
}

void
VideoMonitor::save_session ()
{
	if (!_session) {
		return;
	}
	XMLNode* node = _session->extra_xml ("PMSettings", true);
	// The old entries go first, or each save would add a second set beside them.
	node->remove_nodes_and_delete ("PMSetting");
	std::lock_guard<std::mutex> l (settings_lock);
	for (auto const& s : monitor_settings) {
		XMLNode* child = node->add_child ("PMSetting");
		child->set_property ("k", s.first);
		child->set_property ("v", s.second);
	}
}

string
VideoMonitor::get_custom_setting (string const& k)
{
	std::lock_guard<std::mutex> l (settings_lock);
	return monitor_settings[k];
}

bool
VideoMonitor::set_custom_setting (string const& k, string const& v)
{
	std::lock_guard<std::mutex> l (settings_lock);
	monitor_settings[k] = v;
	return true;
}

int64_t
VideoMonitor::frames_of (int64_t sample) const
{
	double const rate = _session->config.get_videotimeline_pullup () ? (double) _session->sample_rate ()
									 : (double) _session->nominal_sample_rate ();
	if (_session->config.get_use_video_file_fps ()) {
		return (int64_t) floorf ((float) sample * fps_ / (float) rate);
	}
	// Rounds down to the frame that contains the sample: at 25 fps and 48000 Hz a frame is 1920
	// samples, so 96000 to 97919 all give frame 50.
	return (int64_t) floor ((double) sample * _session->timecode ().timecode_frames_per_second () / rate);
}

void
VideoMonitor::srsupdate ()
{
	// During a drag the seeks are left to whoever handles the drag; following the audible position
	// would pull the picture away from it.
	if (!_session || editor.dragging_playhead () || editor.preview_video_drag_active ()) {
		return;
	}
	manual_seek (_session->transport ().audible_sample (), false, no_offset);
}

void
VideoMonitor::manual_seek (int64_t when, bool, int64_t video_offset)
{
	if (!process->is_running () || !_session) {
		return;
	}
	int64_t frame = frames_of (when);
	if (frame < 0) {
		frame = 0;
	}
	// The timer can tick several times within one video frame; only a change of frame is worth a
	// command.
	if (frame == manually_seeked_frame) {
		return;
	}
	manually_seeked_frame = frame;
	send ("seek " + std::to_string (frame));
	set_offset (video_offset);
}

void
VideoMonitor::set_offset (int64_t offset)
{
	if (!process->is_running () || !_session || offset == no_offset) {
		return;
	}
	int64_t const frames = frames_of (offset);
	if (offset_sent && frames == video_offset_sent) {
		return;
	}
	offset_sent = true;
	video_offset_sent = frames;
	// The sign is turned round: video placed 50 frames into the session is sent as "set offset
	// -50".
	send ("set offset " + std::to_string (-frames));
}

// Commands 2 to 4 each change one bit of osdmode and fall through to the send at the end, which is
// skipped when nothing changed. From 10, command 3 with param 1 gives 11.
void
VideoMonitor::send_cmd (int what, int param)
{
	if (!process->is_running ()) {
		return;
	}
	int const before = osdmode;
	switch (what) {
	case 1:
		send (param ? "window ontop on" : "window ontop off");
		return;
	case 2:
		osdmode = param ? (osdmode | 2) : (osdmode & ~2);
		break;
	case 3:
		osdmode = param ? (osdmode | 1) : (osdmode & ~1);
		break;
	case 4:
		osdmode = param ? (osdmode | 8) : (osdmode & ~8);
		break;
	case 5:
		send (param ? "window zoom on" : "window zoom off");
		return;
	case 6:
		send (param ? "window letterbox on" : "window letterbox off");
		return;
	case 7:
		send ("window resize 100%");
		return;
	default:
		return;
	}
	if (osdmode != before) {
		send ("osd mode " + std::to_string (osdmode));
	}
}

void
VideoMonitor::parse_output (string d, size_t)
{
	string::size_type start = 0;
	string::size_type nl;
	/* text after the last line break is not kept for the next chunk */
	while ((nl = d.find ('\n', start)) != string::npos) {
		string line = d.substr (start, nl - start);
		start = nl + 1;
		if (line.size () < 4 || line[0] != '@') {
			continue;
		}
		int const status = atoi (line.substr (1, 3).c_str ());
		/* told to follow by itself, it says it cannot */
		if (status == 501 && line.compare (4, 6, " jack=") == 0) {
			FollowBySeeks (); /* EMIT SIGNAL */
			continue;
		}
		switch (status / 100) {
		case 4:
			if (status == 403) {
				Kiln::warning << _ ("Video Monitor: File Not Found.") << endmsg;
				send ("quit");
			}
			break;
		case 2:
		case 3: {
			string::size_type const hash = line.find ('#');
			if (hash != string::npos) {
				line = line.substr (0, hash);
			}
			// The key starts at index 5, after "@", three digits and a space. "@310 keypress=65"
			// has its "=" at 13, which gives the key "keypress" and the value "65".
			string::size_type const eq = line.find ('=');
			if (eq == string::npos || eq < 5) {
				break;
			}
			string const key = line.substr (5, eq - 5);
			string const value = line.substr (eq + 1);
			if (status / 100 == 3) {
				if (status == 310 && key == "keypress") {
					KeyReceived ((unsigned int) atoi (value.c_str ())); /* EMIT SIGNAL */
				}
			} else {
				state_reply (key, value);
			}
			break;
		}
		default:
			break;
		}
	}
}

void
VideoMonitor::state_reply (string const& key, string const& value)
{
	// Each row ties a reply to its bit in knownstate and to the command that restores the value.
	// Bits 1 to 8 are also the ones kept in starting.
	struct Reply {
		char const* key;
		int bit;
		char const* setting;
		char const* texts; /* the "pellum-window-...-" stem, or none */
	} const replies[] = {
		{ "windowpos", 16, "window xy", 0 },
		{ "windowsize", 32, "window size", 0 },
		{ "windowontop", 2, "window ontop", "pellum-window-ontop-" },
		{ "fullscreen", 4, "window zoom", "pellum-window-fullscreen-" },
		{ "letterbox", 8, "window letterbox", "pellum-window-letterbox-" },
		{ "osdmode", 1, "osd mode", 0 },
		{ "offset", 64, "set offset", 0 },
	};
	for (Reply const& r : replies) {
		if (key != r.key) {
			continue;
		}
		std::vector<string> texts;
		bool mark_dirty;
		{
			std::lock_guard<std::mutex> l (settings_lock);
			knownstate |= r.bit;
			// A reference into the map, so the comparison has to come before the new value is
			// stored at the end of this block.
			string const& stored = monitor_settings[r.setting];
			bool changed;
			int const v = atoi (value.c_str ());
			if (r.bit == 1) {
				osdmode = v & ~64;
				changed = atoi (stored.c_str ()) != osdmode;
			} else {
				changed = stored != value;
			}
			bool const is_starting = starting != 0;
			mark_dirty = changed && !is_starting && _session;
			if (is_starting || changed) {
				if (r.texts) {
					texts.push_back (string (r.texts) + (v ? "on" : "off"));
				} else if (r.bit == 1) {
					texts.push_back (string ("pellum-window-osd-frame-") +
							 ((osdmode & 1) ? "on" : "off"));
					texts.push_back (string ("pellum-window-osd-timecode-") +
							 ((osdmode & 2) ? "on" : "off"));
					texts.push_back (string ("pellum-window-osd-box-") +
							 ((osdmode & 8) ? "on" : "off"));
				}
			}
			if (r.bit & 15) {
				starting &= ~r.bit;
			}
			monitor_settings[r.setting] = value;
		}
		if (mark_dirty) {
			_session->set_dirty ();
		}
		// Emitted after the lock is released: a listener that calls get_custom_setting() would
		// otherwise lock the same mutex twice.
		for (string const& t : texts) {
			ViewStateChanged (t); /* EMIT SIGNAL */
		}
		return;
	}
}

void
VideoMonitor::terminated ()
{
	/* the notice of an earlier run, delivered after a new start */
	if (process->is_running ()) {
		return;
	}
	process->terminate ();
	MonitorEnded (); /* EMIT SIGNAL */
}

void
VideoMonitor::forward_keyevent (unsigned int keyval)
{
	SORREL_UI_UTILS::emulate_key_event (keyval);
}

void
VideoMonitor::parameter_changed (string const& p)
{
	if (!process->is_running () || !_session) {
		return;
	}
	if (p == "external-sync" || p == "sync-source") {
		pellum_sync_setup ();
	}
}

// Reached through the GUI loop, so the mode may have changed since the reply; if seeks are already
// on, a second timer must not be added.
void
VideoMonitor::follow_by_seeks ()
{
	if (!process->is_running () || !_session || sync_by_manual_seek) {
		return;
	}
	clock_connection.disconnect ();
	clock_connection = Timers::fps_connect (sigc::mem_fun (*this, &VideoMonitor::srsupdate));
	sync_by_manual_seek = true;
}

// Keeps the timer and sync_by_manual_seek in step: the clock runs while the GUI seeks and is
// stopped before the monitor is told to follow by itself. Called again without a change of mode,
// it sends nothing.
void
VideoMonitor::pellum_sync_setup ()
{
	if (!process->is_running () || !_session) {
		return;
	}
	/* a transport the engine's own master drives is one the monitor can
	 * follow by itself; any other the GUI follows by seeks */
	bool const want_manual = !_session->transport ().synced_to_engine ();
	if (sync_by_manual_seek == want_manual) {
		return;
	}
	if (sync_by_manual_seek) {
		clock_connection.disconnect ();
		send ("jack connect");
	} else {
		send ("jack disconnect");
		clock_connection = Timers::fps_connect (sigc::mem_fun (*this, &VideoMonitor::srsupdate));
	}
	sync_by_manual_seek = want_manual;
}
