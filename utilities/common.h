/* SessionUtils: the start-up shared by the session tools. Starts the
 * engine library without a GUI, gives the main thread an event loop and a
 * pool of engine request events, optionally prints the message streams on
 * the terminal, and creates or loads one session on the dummy back end.
 *
 * Main thread only. Every call may block and allocate; several end the
 * process on failure, as their comments say. */
#pragma once

#include <string>

namespace SORREL {
class Session;
struct BusProfile;
}

namespace SessionUtils {

/* Starts the engine library; exits with status 1 when it does not start.
 * With log_messages the error, info, fatal and warning streams are printed
 * on standard output (a fatal message then ends the process with 9). */
void init (bool log_messages = true);

/* Shuts the engine library down and deletes the event loop. */
void cleanup ();

/* Loads <dir>/<snapshot><statefile suffix>. Null when it cannot (the
 * reason is on standard error); with exit_at_failure the process ends
 * with status 1 instead. Engine exceptions always end it with 1. A
 * missing audio file is skipped with a warning on standard error: it
 * plays as silence, and saving keeps it in the session. */
SORREL::Session* load_session (std::string dir, std::string snapshot, bool exit_at_failure = true);

/* Creates a new empty session; null (with the reason on standard error)
 * when it cannot. */
SORREL::Session* create_session (std::string dir, std::string snapshot, float sample_rate);

/* The same with a master-bus profile (may be null: no master bus) and a
 * template folder (empty: none). */
SORREL::Session* create_session (std::string dir, std::string snapshot, float sample_rate,
                                 SORREL::BusProfile const* bus_profile, std::string const& template_path);

/* The snapshot name of the creation tools' operands <session-dir>
 * [session-name]: the second operand, else the folder's last component.
 * Ends the process with status 1 on a wrong operand count or an empty
 * name, with the message on standard error. */
std::string snapshot_name_from_operands (int argc, char* argv[], int first);

/* Deletes the session (may be null), then stops and destroys the engine. */
void unload_session (SORREL::Session*);

} // namespace SessionUtils
