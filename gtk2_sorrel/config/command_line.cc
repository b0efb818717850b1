/*
 * Keeps the start-up options as globals with defaults and fills them from the command line.
 * parse_opts() overwrites only what an option or a session name sets, so a second parse in the
 * same process keeps earlier values unless reset() runs first. The two plug-in switches go
 * straight to static flags of the session class, which reset() leaves alone. A result of 0 means
 * the options were accepted; 1 follows the usage text.
 */
#include "config/command_line.h"

#include <getopt.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "kiln/compose.h"
#include "kiln/debug.h"
#include "sorrel/session.h"

#include "config/i18n.h"
#include "config/program_name.h"

using namespace std;

namespace SORREL_COMMAND_LINE {

// Set by -N or by the first plain argument; stays empty when neither is given.
string session_name;
string backend_client_name = "sorrel";
string keybindings_path;
string menus_file = "sorrel.menus";
string load_template;
bool show_key_actions = false;
bool show_actions = false;
bool no_splash = false;
bool just_version = false;
bool use_vst = true;
bool new_session = false;
bool try_hw_optimization = true;
bool no_connect_ports = false;
bool check_announcements = true;

// Repeats the initial values above by hand, so a changed default or a new option has to be entered
// in both places.
void
reset ()
{
	session_name.clear ();
	backend_client_name = "sorrel";
	keybindings_path.clear ();
	menus_file = "sorrel.menus";
	load_template.clear ();
	show_key_actions = show_actions = no_splash = just_version = false;
	use_vst = true;
	new_session = false;
	try_hw_optimization = true;
	no_connect_ports = false;
	check_announcements = true;
}

} // namespace SORREL_COMMAND_LINE

using namespace SORREL_COMMAND_LINE;

// Returns 1 so that parse_opts can pass it straight on as its failure result; the -h case drops it
// and exits with 0.
int
print_help (const char*)
{
	cout << _ ("Usage: ") << PROGRAM_NAME << _ (" [ OPTIONS ] [ SESSION-NAME ]") << "\n\n"
	     << string_compose (
			_ ("%1 is a multichannel hard disk recorder (HDR) and digital audio workstation (DAW)."),
			PROGRAM_NAME)
	     << "\n\n"
	     << _ ("Options:\n") << _ ("  -a, --no-announcements      Do not contact website for announcements\n")
	     << _ ("  -A, --actions               Print all possible menu action names\n")
	     << _ ("  -b, --bindings              Display all current key bindings\n")
	     << _ ("  -B, --bypass-plugins        Bypass all plugins in an existing session\n")
	     << _ ("  -c, --name <name>           Use a specific backend client name, default is sorrel\n")
	     << _ ("  -d, --disable-plugins       Disable all plugins (safe mode)\n")
	     << _ ("  -h, --help                  Print this message\n")
	     << _ ("  -k, --keybindings <file>    Name of key bindings to load\n")
	     << _ ("  -m, --menus file            Use \"file\" to define menus\n")
	     << _ ("  -n, --no-splash             Do not show splash screen\n")
	     << _ ("  -N, --new session-name      Create a new session from the command line\n")
	     << _ ("  -O, --no-hw-optimizations   Disable h/w specific optimizations\n")
	     << _ ("  -P, --no-connect-ports      Do not connect any ports at startup\n")
	     << _ ("  -S, --sync                  Draw the GUI synchronously\n")
	     << _ ("  -T, --template <name>       Use given template for new session\n")
	     << _ ("  -v, --version               Print version and exit\n") << "\n\n"
	     << _ ("Report bugs to the MartenZeta issue tracker of your distribution or build.\n")
	     << _ ("Website: the MartenZeta project page\n");
	return 1;
}

int
SORREL_COMMAND_LINE::parse_opts (int argc, char* argv[])
{
	// A colon after a letter means the option takes an argument; this must agree with the 1 in the
	// second column of the long table.
	const char* optstring = "aAbBc:C:dD:hHk:E:m:N:nOp:PST:U:vV";
	// Keeps what follows the last slash: "/usr/bin/sorrel" gives "sorrel". Without a slash strrchr
	// returns null and the whole of argv[0] is used.
	const char* execname = strrchr (argv[0], '/');
	execname = execname ? execname + 1 : argv[0];

	// The last column is the value getopt_long returns, so a long option runs the same case as its
	// letter. The row of zeros ends the table.
	static const struct option longopts[] = { { "no-announcements", 0, 0, 'a' },
						  { "actions", 0, 0, 'A' },
						  { "bindings", 0, 0, 'b' },
						  { "bypass-plugins", 0, 0, 'B' },
						  { "name", 1, 0, 'c' },
						  { "disable-plugins", 0, 0, 'd' },
						  { "debug", 1, 0, 'D' },
						  { "help", 0, 0, 'h' },
						  { "menus", 1, 0, 'm' },
						  { "no-splash", 0, 0, 'n' },
						  { "new", 1, 0, 'N' },
						  { "no-hw-optimizations", 0, 0, 'O' },
						  { "no-connect-ports", 0, 0, 'P' },
						  { "sync", 0, 0, 'S' },
						  { "template", 1, 0, 'T' },
						  { "version", 0, 0, 'v' },
						  { "novst", 0, 0, 'V' },
						  { 0, 0, 0, 0 } };

	int option_index = 0;
	int c;
	/* parsing may run more than once in a process (tests) */
	optind = 0;
	while ((c = getopt_long (argc, argv, optstring, longopts, &option_index)) != EOF) {
		switch (c) {
		case 'a':
			check_announcements = false;
			break;
		case 'A':
			show_actions = true;
			break;
		case 'b':
			show_key_actions = true;
			break;
		case 'B':
			SORREL::Session::_bypass_all_loaded_plugins = true;
			break;
		case 'c':
			backend_client_name = optarg;
			break;
		case 'd':
			SORREL::Session::_disable_all_loaded_plugins = true;
			break;
		case 'D':
			// A nonzero result ends the process here with status 0, before later options are read.
			if (Kiln::parse_debug_options (optarg)) {
				exit (0);
			}
			break;
		case 'h':
			print_help (execname);
			exit (0);
		case 'H':
		case 'S':
		case 'V':
			break;
		case 'k':
			keybindings_path = optarg;
			break;
		case 'm':
			menus_file = optarg;
			break;
		case 'n':
			no_splash = true;
			break;
		case 'N':
			new_session = true;
			session_name = optarg;
			break;
		case 'O':
			try_hw_optimization = false;
			break;
		case 'p':
			/* accepted for old scripts; the argument means nothing now */
			break;
		case 'P':
			no_connect_ports = true;
			break;
		case 'T':
			load_template = optarg;
			break;
		case 'v':
			// Unlike -h, this only sets a flag; parsing goes on.
			just_version = true;
			break;
		// getopt_long returns '?' for an unknown option or a missing argument, which ends up here
		// and stops the parse.
		default:
			return print_help (execname);
		}
	}

	// optind now indexes the first argument that is not an option. For "sorrel -n song", argc is 3
	// and optind 2, so session_name becomes "song"; further arguments are ignored.
	if (argc > optind) {
		// "-N one two" is refused here with 1, and session_name is left as "one".
		if (new_session) {
			cerr << _ ("Illogical combination: you can either create a new session, or a load an existing "
				   "session but not both!")
			     << endl;
			return print_help (execname);
		}
		session_name = argv[optind];
	}

	return 0;
}
