/* SORREL_COMMAND_LINE: the program's command-line options.
 *
 * parse_opts() writes them once in the main thread before the application
 * object exists; everything reads them afterwards without locking.
 */
#pragma once

#include <string>

namespace SORREL_COMMAND_LINE {

extern std::string session_name;
extern std::string backend_client_name;
extern std::string keybindings_path;
extern std::string menus_file;
extern std::string load_template;
extern bool show_key_actions;
extern bool show_actions;
extern bool no_splash;
extern bool just_version;
extern bool use_vst;
extern bool new_session;
extern bool try_hw_optimization;
extern bool no_connect_ports;
extern bool check_announcements;

/* 0: go on; 1: the command line was rejected (help printed). Ends the
 * process itself for -h (0) and for a -D answered with non-zero (0). */
int parse_opts (int argc, char* argv[]);

/* back to the initial values; for tests */
void reset ();

} // namespace SORREL_COMMAND_LINE

/* Prints the help text on standard output; always 1. */
int print_help (const char* execname);
