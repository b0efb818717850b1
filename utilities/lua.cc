/* martenzeta6-lua: an interactive Lua shell with the engine's bindings,
 * opening one session at a time on the dummy back end.
 *
 * Everything runs in the main thread; slots the engine posts to the
 * shell's event loop run at once in the posting thread. */

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include <glibmm.h>
#include <glibmm/threads.h>

#include <readline/history.h>
#include <readline/readline.h>

#include <lua5.3/lua.hpp>

#include "kiln/compose.h"
#include "kiln/debug.h"
#include "kiln/error.h"
#include "kiln/event_loop.h"
#include "kiln/failed_constructor.h"
#include "kiln/receiver.h"
#include "kiln/scoped_connections.h"
#include "kiln/thread.h"
#include "kiln/transmitter.h"

#include "sorrel/audioengine.h"
#include "sorrel/filename_extensions.h"
#include "sorrel/luabindings.h"
#include "sorrel/luabridge.h"
#include "sorrel/luastate.h"
#if __has_include("sorrel/port_manager.h")
#include "sorrel/port_manager.h"
#define HAVE_PORT_MANAGER
#endif
#include "sorrel/session.h"
#include "sorrel/session_event.h"
#include "sorrel/sorrel.h"

using namespace std;
using namespace SORREL;

namespace {

class LuaReceiver : public Receiver
{
protected:
	void receive (Transmitter::Channel chn, const char* str) override
	{
		const char* prefix = "";
		switch (chn) {
		case Transmitter::Error:
			prefix = "[ERROR]: ";
			break;
		case Transmitter::Info:
			return;
		case Transmitter::Warning:
			prefix = "[WARNING]: ";
			break;
		case Transmitter::Fatal:
			prefix = "[FATAL]: ";
			break;
		default:
			break;
		}
		cout << prefix << str << endl;
		if (chn == Transmitter::Fatal) {
			::exit (9);
		}
	}
};

/* Runs every slot at once in the posting thread, with a trace line: the
 * shell runs no loop that could deliver them later. */
class MyEventLoop : public sigc::trackable, public Kiln::EventLoop
{
public:
	explicit MyEventLoop (std::string const& name)
		: EventLoop (name)
		, run_loop_thread (Glib::Threads::Thread::self ())
	{
	}

	bool call_slot (InvalidationRecord* ir, const boost::function<void ()>& f) override
	{
		char const* fmt = Glib::Threads::Thread::self () == run_loop_thread
		                  ? "%1/%2 direct dispatch of call slot via functor @ %3, invalidation %4\n"
		                  : "%1/%2 queue call-slot using functor @ %3, invalidation %4\n";
		cout << string_compose (fmt, event_loop_name (), pthread_name (), (void const*) &f, (void const*) ir);
		f ();
		return true;
	}

	Glib::Threads::Mutex& slot_invalidation_mutex () override { return request_buffer_map_lock; }

private:
	Glib::Threads::Thread* run_loop_thread;
	Glib::Threads::Mutex request_buffer_map_lock;
};

LuaState* lua = 0;
Session* session = 0;
Kiln::ScopedConnectionList session_connections;
Kiln::ScopedConnectionList lua_connections; // the interpreter's print
/* no one to ask: a missing audio file is skipped (the engine's warning
 * says so) and plays as silence; saving keeps it in the session */
Kiln::ScopedConnection missing_file_connection;
bool keep_running = true;
MyEventLoop* event_loop = 0;
const char* localedir = "/usr/local/share/sorrel6/locale";

void
init ()
{
	if (!SORREL::init (false, true, localedir)) {
		cerr << "Sorrel failed to initialize\n" << endl;
		::exit (EXIT_FAILURE);
	}

	event_loop = new MyEventLoop ("lua");
	Kiln::EventLoop::set_event_loop_for_thread (event_loop);

	SessionEvent::create_per_thread_pool ("lua", 4096);

	static LuaReceiver lua_receiver;
	lua_receiver.listen_to (Kiln::error);
	lua_receiver.listen_to (Kiln::info);
	lua_receiver.listen_to (Kiln::fatal);
	lua_receiver.listen_to (Kiln::warning);

	Session::MissingFile.connect_same_thread (missing_file_connection,
	                                          [] (Session*, std::string, DataType) { return -1; });
}

int
prepare_engine ()
{
	AudioEngine* engine = AudioEngine::instance ();

	if (!engine->current_backend ()) {
		if (!engine->set_backend ("None (Dummy)", "Unit-Test", "")) {
			cerr << "Cannot create Audio/MIDI engine\n";
			return -1;
		}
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

/* Reports what the session constructor threw; true when it threw. */
template <class F>
bool
construct_reporting (F const& make)
{
	try {
		make ();
		return false;
	} catch (failed_constructor& e) {
		cerr << "failed_constructor: " << e.what () << "\n";
	}
#ifdef HAVE_PORT_MANAGER
	catch (PortManager::PortRegistrationFailure& e) {
		cerr << "PortRegistrationFailure: " << e.what () << "\n";
	}
#endif
	catch (exception& e) {
		cerr << "exception: " << e.what () << "\n";
	} catch (...) {
		cerr << "unknown exception.\n";
	}
	return true;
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
		cerr << "Session already open" << "\n";
		return 0;
	}

	AudioEngine* engine = AudioEngine::instance ();
	Session* s = 0;

	if (prepare_engine () == 0) {
		string path = Glib::build_filename (dir, state + statefile_suffix);
		float sr;
		SampleFormat sf;
		string v;
		string       why;

		if (!Glib::file_test (dir, Glib::FILE_TEST_EXISTS)) {
			cerr << "Cannot find session: " << path << "\n";
		} else if (Session::get_info_from_path (path, sr, sf, v, &why) != 0) {
			cerr << "Cannot get samplerate from session: " << why << "\n";
		} else if (engine->set_sample_rate ((float) (uint32_t) sr)) {
			cerr << "Cannot set session's samplerate.\n";
		} else if (engine->start () != 0) {
			cerr << "Cannot start Audio/MIDI engine\n";
		} else if (construct_reporting ([&] () { s = new Session (*engine, dir, state, 0, ""); })) {
			return 0;
		}
	}
	return adopt_session (s);
}

Session*
create_session (string dir, string state, uint32_t rate)
{
	if (session) {
		cerr << "Session already open" << "\n";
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
			if (construct_reporting ([&] () { s = new Session (*engine, dir, state, &bus_profile, ""); })) {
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
		cerr << "No open session" << "\n";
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

} // namespace

int
main (int argc, char* argv[])
{
	(void) argc;
	(void) argv;

	init ();
	setup_lua ();

	using_history ();
	rl_bind_key ('\t', rl_insert);
	std::string histfile = Glib::build_filename (user_config_directory (-1), "/luahist");
	read_history (histfile.c_str ());

	while (keep_running) {
		char* line = readline ("> ");
		if (!line) {
			break;
		}
		std::string chunk (line);
		free (line);
		if (chunk == "quit") {
			break;
		}
		if (chunk.empty ()) {
			continue;
		}

		while (chunk_incomplete (chunk)) {
			char* more = readline (">> ");
			if (!more) {
				break;
			}
			std::string next (more);
			free (more);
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
	write_history (histfile.c_str ());

	AudioEngine::instance ()->stop ();
	AudioEngine::destroy ();
	missing_file_connection.disconnect ();
	SORREL::cleanup ();
	delete event_loop;
	event_loop = 0;
	return 0;
}
