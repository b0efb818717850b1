/* martenzeta6-lua: an interactive Lua shell with the engine's bindings,
 * opening one session at a time on the dummy back end.
 *
 * Everything runs in the main thread; slots the engine posts to the
 * shell's event loop run at once in the posting thread. Start-up, the
 * log receiver and the engine's back end are the tools' common module's. */

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <getopt.h>
#include <iostream>
#include <signal.h>
#include <string>
#include <unistd.h>

#include <glibmm.h>

#include <readline/history.h>
#include <readline/readline.h>

#include <lua5.3/lua.hpp>

#include "kiln/debug.h"
#include "kiln/file_utils.h"
#include "kiln/scoped_connections.h"

#include "luabridge/luabridge.h"

#include "sorrel/audioengine.h"
#include "sorrel/bus_profile.h"
#include "sorrel/filename_extensions.h"
#include "sorrel/luabindings.h"
#include "sorrel/luastate.h"
#include "sorrel/session.h"
#include "sorrel/sorrel.h"

#include "common.h"

using namespace std;
using namespace SORREL;

namespace {

LuaState* lua = 0;
Session* session = 0;
/* the most one line and one chunk of input may hold: standard input may
 * be a device or a line that never ends */
const size_t max_line = size_t (1) << 20;
const size_t max_chunk = size_t (64) << 20;
Kiln::ScopedConnectionList session_connections;
Kiln::ScopedConnectionList lua_connections; // the interpreter's print
bool keep_running = true;
/* 1 once input was refused for its length or a session lacked plug-ins */
int exit_status = 0;

/* The tools' start-up with the shell's own choices: its name and a larger
 * request pool, the log always printed and without the tools' ": " lead,
 * every slot run at once where it is posted (with a trace line), and a
 * missing audio file skipped quietly (the engine's warning says so). */
void
init ()
{
	SessionUtils::Setup setup;
	setup.name = "lua";
	setup.request_events = 4096;
	setup.log_messages = true;
	setup.log_lead = "";
	setup.run_every_slot = true;
	setup.announce_missing_files = false;
	SessionUtils::init (setup);
}

/* Unlike the tools the shell goes on without a back end, and leaves the
 * channel counts to the engine. */
int
prepare_engine ()
{
	AudioEngine* engine = AudioEngine::instance ();

	if (!SessionUtils::use_dummy_backend (*engine)) {
		return -1;
	}

	if (engine->running ()) {
		engine->stop ();
	}
	return 0;
}

void
unset_session ()
{
	session_connections.drop_connections ();
	session = 0;
	SORREL::LuaBindings::set_session (lua->getState (), 0);
	lua->collect_garbage ();
}

/* The engine was started for the session: it is ready once it has run a
 * whole cycle since the session was made. A back end that stops or never
 * cycles is given up on after a while. */
void
wait_for_engine ()
{
	AudioEngine* e = AudioEngine::instance ();
	if (!e || !e->running ()) {
		return;
	}
	/* a cycle counts as it starts: the second one after makes one whole */
	uint64_t const was = e->processed_cycles ();
	gint64 const until = g_get_monotonic_time () + 10 * G_USEC_PER_SEC;
	while (e->running () && e->processed_cycles () < was + 2 && g_get_monotonic_time () < until) {
		Glib::usleep (1000);
	}
}

Session*
adopt_session (Session* s)
{
	if (!s) {
		return 0;
	}
	wait_for_engine ();
	/* it stays open as the GUI opens it, and the shell's status says so */
	if (SessionUtils::report_missing_plugins (*s)) {
		exit_status = 1;
	}
	session = s;
	SORREL::LuaBindings::set_session (lua->getState (), session);
	lua->collect_garbage ();
	session->DropReferences.connect_same_thread (session_connections, &unset_session);
	return session;
}

Session*
load_session (string dir, string state)
{
	if (session) {
		cerr << "Session already open"
		     << "\n";
		return 0;
	}

	AudioEngine* engine = AudioEngine::instance ();
	Session* s = 0;

	if (prepare_engine () == 0) {
		string path = Glib::build_filename (dir, state + statefile_suffix);
		float sr;
		SampleFormat sf;
		string v;
		string why;

		if (!Glib::file_test (dir, Glib::FILE_TEST_EXISTS)) {
			cerr << "Cannot find session: " << path << "\n";
		} else if (Session::get_info_from_path (path, sr, sf, v, &why) != 0) {
			cerr << "Cannot get samplerate from session: " << why << "\n";
		} else if (engine->set_sample_rate ((float) (uint32_t) sr)) {
			cerr << "Cannot set session's samplerate.\n";
		} else if (engine->start () != 0) {
			cerr << "Cannot start Audio/MIDI engine\n";
		} else if (!SessionUtils::report_construction (
				   [&] () { s = new Session (*engine, dir, state, 0, ""); })) {
			return 0;
		}
	}
	return adopt_session (s);
}

Session*
create_session (string dir, string state, uint32_t rate)
{
	if (session) {
		cerr << "Session already open"
		     << "\n";
		return 0;
	}

	AudioEngine* engine = AudioEngine::instance ();
	Session* s = 0;

	if (prepare_engine () == 0) {
		string path = Glib::build_filename (dir, state + statefile_suffix);

		if (Glib::file_test (dir, Glib::FILE_TEST_EXISTS) && !Glib::file_test (dir, Glib::FILE_TEST_IS_DIR)) {
			cerr << "Error: '" << dir << "' is not a folder\n";
		} else if (Glib::file_test (dir, Glib::FILE_TEST_EXISTS)) {
			cerr << "Session already exists: " << path << "\n";
		} else if (engine->set_sample_rate ((float) rate)) {
			cerr << "Cannot set session's samplerate.\n";
		} else if (engine->start () != 0) {
			cerr << "Cannot start Audio/MIDI engine\n";
		} else {
			BusProfile bus_profile;
			bus_profile.master_out_channels = 2;
			std::string const made = SessionUtils::outermost_missing_folder (dir);
			if (!SessionUtils::report_construction (
				    [&] () { s = new Session (*engine, dir, state, &bus_profile, ""); })) {
				/* a failed creation leaves no folder of its own behind */
				if (!made.empty ()) {
					Kiln::remove_directory (made);
				}
				return 0;
			}
		}
	}
	return adopt_session (s);
}

void
close_session ()
{
	delete session; // runs unset_session
}

int
close_session_lua (lua_State*)
{
	if (!session) {
		cerr << "No open session"
		     << "\n";
		return 0;
	}
	close_session ();
	return 0;
}

void
delay (float d)
{
	if (d > 0) {
		Glib::usleep ((unsigned long) (d * 1000000));
	}
}

int
do_quit (lua_State*)
{
	keep_running = false;
	return 0;
}

int
set_debug_options (const char* opts)
{
	return Kiln::parse_debug_options (opts ? opts : "");
}

/* quit() gives 0 to Lua */
int
quit_lua (lua_State* L)
{
	do_quit (L);
	lua_pushinteger (L, 0);
	return 1;
}

void
my_lua_print (std::string s)
{
	cout << s << "\n";
}

void
setup_lua ()
{
	lua = new LuaState ();
	lua->Print.connect_same_thread (lua_connections, &my_lua_print);

	lua_State* L = lua->getState ();
	SORREL::LuaBindings::stddef (L);
	SORREL::LuaBindings::common (L);
	SORREL::LuaBindings::session (L);
	SORREL::LuaBindings::osc (L);

	luabridge::getGlobalNamespace (L)
		.beginNamespace ("_G")
		.addFunction ("create_session", &create_session)
		.addFunction ("load_session", &load_session)
		.addFunction ("close_session", &close_session)
		.addFunction ("sleep", &delay)
		.addCFunction ("quit", &quit_lua)
		.addFunction ("set_debug_options", &set_debug_options)
		.endNamespace ()
		.beginNamespace ("SORREL")
		.beginClass<Session> ("Session")
		.addLuaCFunction ("close", &close_session_lua)
		.endClass ()
		.endNamespace ()
		.endNamespace ();
	lua_settop (L, 0);

	AudioEngine* engine = AudioEngine::create ();
	luabridge::push<AudioEngine*> (L, engine);
	lua_setglobal (L, "AudioEngine");
	if (engine) {
		engine->stop ();
	}
}

/* A chunk is incomplete when it fails to compile only for running out of
 * input. Each check uses a fresh interpreter, so nothing of the chunk
 * runs. */
bool
chunk_incomplete (std::string const& chunk)
{
	LuaState check;
	lua_State* L = check.getState ();
	int rc = luaL_loadbufferx (L, chunk.data (), chunk.size (), "=stdin", 0);
	if (rc != LUA_ERRSYNTAX) {
		return false;
	}
	size_t len = 0;
	char const* msg = lua_tolstring (L, -1, &len);
	return msg && len >= 5 && std::string (msg + len - 5) == "<eof>";
}

/* One line of input without its end, or false at the end of input. A
 * terminal gets readline (prompt, editing); a pipe or a file is read as
 * plain lines, as readline would act on bytes that are not typing. A line
 * longer than max_line ends the input too, with a message. */
bool
read_line (char const* prompt, bool terminal, std::string& line)
{
	if (!terminal) {
		switch (SessionUtils::read_line (cin, line, max_line)) {
		case SessionUtils::LineRead::Line:
			return true;
		case SessionUtils::LineRead::End:
			return false;
		case SessionUtils::LineRead::TooLong:
			cerr << "Error: a line of the input is longer than " << (max_line >> 20)
			     << " MB: the shell reads no more\n";
			exit_status = 1;
			return false;
		}
	}
	char* l = readline (prompt);
	if (!l) {
		return false;
	}
	line = l;
	free (l);
	return true;
}

/* Ctrl-C while a chunk runs stops that chunk: the hook raises an error in
 * it at the next instruction, also inside a pcall, until the chunk is
 * over, the long calls of the string library included. The shell and its
 * session stay. A second Ctrl-C ends the shell, for a chunk stuck in one
 * long call of an engine binding. */
lua_State* running = 0;

void
stop_chunk (lua_State* L, lua_Debug*)
{
	LuaState::set_stopped (L, true);
	luaL_error (L, "interrupted");
}

void
interrupt (int)
{
	std::signal (SIGINT, SIG_DFL);
	/* the one call Lua allows in a signal handler */
	lua_sethook (running, stop_chunk, LUA_MASKCALL | LUA_MASKRET | LUA_MASKLINE | LUA_MASKCOUNT, 1);
}

int
run_chunk (std::string const& chunk)
{
	running = lua->getState ();
	LuaState::set_stopped (running, false);
	lua_Hook const hook = lua_gethook (running);
	int const mask = lua_gethookmask (running);
	int const count = lua_gethookcount (running);
	struct sigaction on_int = {}, before = {};
	on_int.sa_handler = interrupt;
	sigemptyset (&on_int.sa_mask);
	sigaction (SIGINT, &on_int, &before);
	int const rc = lua->do_command (chunk);
	sigaction (SIGINT, &before, 0);
	lua_sethook (running, hook, mask, count);
	return rc;
}

void
usage ()
{
	printf ("martenzeta6-lua - an interactive Lua shell that opens, builds, changes and saves sessions.\n\n");
	printf ("Usage: martenzeta6-lua [ OPTIONS ]\n\n");
	printf ("Options:\n"
		"  -h, --help                 display this help and exit\n"
		"\n");
	printf ("\n"
		"Lua chunks are read from standard input and run one at a time, with the\n"
		"engine's bindings and these functions: create_session (dir, name, rate),\n"
		"load_session (dir, name), close_session (), sleep (seconds), quit () and\n"
		"set_debug_options (options). One session is open at a time, as Session.\n"
		"The line \"quit\" or the end of the input ends the shell; Ctrl-C stops the\n"
		"chunk that runs and keeps the session.\n"
		"\n");
	printf ("Report bugs to the MartenZeta issue tracker\n"
		"Website: the MartenZeta project pages\n\n");
	::exit (EXIT_SUCCESS);
}

} // namespace

int
main (int argc, char* argv[])
{
	const struct option longopts[] = { { "help", no_argument, 0, 'h' }, { 0, 0, 0, 0 } };
	opterr = 0; // the usage error is ours
	int c;
	while (EOF != (c = getopt_long (argc, argv, "h", longopts, (int*) 0))) {
		switch (c) {
		case 'h':
			usage ();
			break;
		default:
			cerr << "Error: unrecognized option. See --help for usage information.\n";
			::exit (EXIT_FAILURE);
		}
	}
	if (optind < argc) {
		cerr << "Error: the shell takes no operands; it reads Lua from standard input. See --help for usage "
			"information.\n";
		::exit (EXIT_FAILURE);
	}

	init ();
	setup_lua ();

	bool const terminal = isatty (STDIN_FILENO);
	using_history ();
	if (terminal) {
		rl_bind_key ('\t', rl_insert);
	}
	/* no configuration folder (no home): no history file, rather than one
	 * at the top of the file system */
	std::string const config = user_config_directory (-1);
	std::string const histfile = config.empty () ? std::string () : Glib::build_filename (config, "luahist");
	if (!histfile.empty ()) {
		read_history (histfile.c_str ());
	}

	std::string chunk;
	while (keep_running && read_line ("> ", terminal, chunk)) {
		if (chunk == "quit") {
			break;
		}
		if (chunk.empty ()) {
			continue;
		}

		std::string next;
		while (chunk_incomplete (chunk)) {
			if (!read_line (">> ", terminal, next)) {
				break;
			}
			if (next.empty ()) {
				continue;
			}
			if (chunk.size () + next.size () >= max_chunk) {
				cerr << "Error: a chunk of the input is longer than " << (max_chunk >> 20)
				     << " MB: it is not run, and the shell reads no more\n";
				exit_status = 1;
				break;
			}
			chunk += "\n" + next;
		}
		/* a chunk cut short at a limit is not run as if it ended there */
		if (exit_status) {
			break;
		}

		if (run_chunk (chunk) == 0) {
			add_history (chunk.c_str ());
		}
	}

	cout << "\n";

	delete session; // runs unset_session
	delete lua;
	lua = 0;
	if (!histfile.empty ()) {
		write_history (histfile.c_str ());
	}

	SessionUtils::unload_session (0); // stops and destroys the engine
	SessionUtils::cleanup ();
	return exit_status;
}
