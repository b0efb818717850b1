/* martenzeta6-lua: an interactive Lua shell with the engine's bindings,
 * opening one session at a time on the dummy back end.
 *
 * Everything runs in the main thread; slots the engine posts to the
 * shell's event loop run at once in the posting thread. Start-up, the
 * log receiver and the engine's back end are the tools' common module's. */

#include <cstdio>
#include <cstdlib>
#include <iostream>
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
Kiln::ScopedConnectionList session_connections;
Kiln::ScopedConnectionList lua_connections; // the interpreter's print
bool keep_running = true;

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

Session*
adopt_session (Session* s)
{
	Glib::usleep (1000000);
	if (!s) {
		return 0;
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

		if (Glib::file_test (dir, Glib::FILE_TEST_EXISTS)) {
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
 * plain lines, as readline would act on bytes that are not typing. */
bool
read_line (char const* prompt, bool terminal, std::string& line)
{
	if (!terminal) {
		return (bool) std::getline (cin, line);
	}
	char* l = readline (prompt);
	if (!l) {
		return false;
	}
	line = l;
	free (l);
	return true;
}

} // namespace

int
main (int argc, char* argv[])
{
	(void) argc;
	(void) argv;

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
			chunk += "\n" + next;
		}

		if (lua->do_command (chunk) == 0) {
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
	return 0;
}
