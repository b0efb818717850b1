/* SessionUtils: the start-up shared by the session tools and the Lua
 * shell. Starts the engine library without a GUI, gives the main thread an
 * event loop and a pool of engine request events, optionally prints the
 * message streams on the terminal, and creates or loads one session on the
 * dummy back end.
 *
 * Main thread only. Every call may block and allocate; several end the
 * process on failure, as their comments say. An exception that no tool
 * catches ends the process with status 1 and one "Error: " line. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

namespace SORREL {
class AudioEngine;
class Session;
struct BusProfile;
} // namespace SORREL

namespace SessionUtils {

/* How a program's messages and posted slots are handled. The defaults
 * are the tools'; the Lua shell names its own. */
struct Setup {
	char const* name = "util"; // the event loop and the request pool
	uint32_t request_events = 512;
	bool log_messages = true;    // print the error, warning and fatal streams
	char const* log_lead = ": "; // printed before "[ERROR]: " and the others
	/* false: a slot posted from another thread is dropped; true: every slot
	 * runs at once in the posting thread, after a trace line */
	bool run_every_slot = false;
	/* say on standard error when a missing audio file is replaced by silence */
	bool announce_missing_files = true;
};

/* Starts the engine library and finds the plug-ins the program hosts;
 * exits with status 1 when it does not start.
 * With log_messages the error, info, fatal and warning streams are printed
 * on standard output (a fatal message then ends the process with 9). */
void init (bool log_messages = true);
void init (Setup const&);

/* Shuts the engine library down and deletes the event loop. */
void cleanup ();

/* Gives the engine the dummy back end unless it has one; false (with the
 * message on standard error) when it cannot. */
bool use_dummy_backend (SORREL::AudioEngine&);

/* Runs make (which builds a session) and reports what it throws on
 * standard error, by kind, as the loaders do; false when it threw. */
bool report_construction (std::function<void ()> const& make);

/* Loads <dir>/<snapshot><statefile suffix>. Null when it cannot (the
 * reason is on standard error); with exit_at_failure the process ends
 * with status 1 instead. Engine exceptions always end it with 1. A
 * missing audio file is skipped with a warning on standard error: it
 * plays as silence, and saving keeps it in the session. A missing
 * plug-in is named there too (report_missing_plugins). */
SORREL::Session* load_session (std::string dir, std::string snapshot, bool exit_at_failure = true);

/* Creates a new empty session; null (with the reason on standard error,
 * exceptions included) when it cannot. A folder that the attempt made is
 * removed again; one that was there before is left as it was. */
SORREL::Session* create_session (std::string dir, std::string snapshot, float sample_rate);

/* The same with a master-bus profile (may be null: no master bus) and a
 * template folder (empty: none). */
SORREL::Session* create_session (std::string dir, std::string snapshot, float sample_rate,
				 SORREL::BusProfile const* bus_profile, std::string const& template_path);

/* The outermost folder of `dir` that does not exist yet, which creating a
 * session there makes (empty when `dir` exists): what to remove again when
 * the creation fails. */
std::string outermost_missing_folder (std::string const& dir);

/* The snapshot name of the creation tools' operands <session-dir>
 * [session-name]: the second operand, else the folder's last component.
 * Ends the process with status 1 on a wrong operand count or an empty
 * name, with the message on standard error. */
std::string snapshot_name_from_operands (int argc, char* argv[], int first);

/* An option's number: the argument's leading decimal integer, within
 * [lo, hi]. False when the argument starts with no number or the number
 * is out of range. */
bool option_number (char const* arg, long lo, long hi, int& value);

/* What read_line found. */
enum class LineRead {
	Line,   // a line (the last one may lack its end)
	End,    // no more input
	TooLong // the line went on past the limit: what was read is dropped
};

/* One line of `in` without its end, of at most `max` bytes, so that an
 * endless input (a device, a line without end) cannot fill the memory.
 * After TooLong the rest of that line is still unread. */
LineRead read_line (std::istream& in, std::string& line, size_t max);

/* Names the plug-ins of the session that this system does not have on
 * standard error; true when there are any. The tools' loader calls it. */
bool report_missing_plugins (SORREL::Session const&);

/* Deletes the session (may be null), then stops and destroys the engine. */
void unload_session (SORREL::Session*);

} // namespace SessionUtils
