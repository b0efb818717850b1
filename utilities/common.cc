#include "common.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>

#include <glibmm.h>
#include <glibmm/threads.h>

#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/event_loop.h"
#include "kiln/failed_constructor.h"
#include "kiln/file_utils.h"
#include "kiln/receiver.h"
#include "kiln/scoped_connections.h"
#include "kiln/thread.h"
#include "kiln/transmitter.h"

#include "sorrel/audioengine.h"
#include "sorrel/filename_extensions.h"
#include "sorrel/init.h"
#include "sorrel/lv2_plugin.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/port_manager.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_event.h"
#include "sorrel/session_media.h"
#include "sorrel/sorrel.h"

using namespace std;
using namespace SORREL;

namespace {

/* Prints the message streams on standard output, one line each. */
class TestReceiver : public Receiver
{
public:
	std::string lead = ": ";

protected:
	void receive (Transmitter::Channel chn, const char* str) override;
};

void
TestReceiver::receive (Transmitter::Channel chn, const char* str)
{
	const char* level = 0;

	switch (chn) {
	case Transmitter::Error:
		level = "[ERROR]: ";
		break;
	case Transmitter::Info:
		/* ignore */
		return;
	case Transmitter::Warning:
		level = "[WARNING]: ";
		break;
	case Transmitter::Fatal:
		level = "[FATAL]: ";
		break;
	default:
		break;
	}

	if (level) {
		cout << lead << level;
	}
	cout << str << endl;

	if (chn == Transmitter::Fatal) {
		::exit (9);
	}
}

/* The tools run no loop that could deliver a slot later: slots posted
 * from the main thread run at once, others are dropped, or (for the Lua
 * shell) every slot runs at once where it is posted, after a trace line. */
class MyEventLoop : public sigc::trackable, public Kiln::EventLoop
{
public:
	MyEventLoop (std::string const& name, bool run_every_slot)
		: EventLoop (name)
		, run_loop_thread (Glib::Threads::Thread::self ())
		, run_every (run_every_slot)
	{
	}

	bool call_slot (InvalidationRecord* ir, const boost::function<void ()>& f) override
	{
		bool const here = Glib::Threads::Thread::self () == run_loop_thread;
		if (run_every) {
			char const* fmt =
				here ? "%1/%2 direct dispatch of call slot via functor @ %3, invalidation %4\n"
				     : "%1/%2 queue call-slot using functor @ %3, invalidation %4\n";
			cout << string_compose (fmt, event_loop_name (), pthread_name (), (void const*) &f,
						(void const*) ir);
		} else if (!here) {
			return false;
		}
		f ();
		return true;
	}

	Glib::Threads::Mutex& slot_invalidation_mutex () override { return request_buffer_map_lock; }

private:
	Glib::Threads::Thread* run_loop_thread;
	bool run_every;
	Glib::Threads::Mutex request_buffer_map_lock;
};

/* The tools have no one to ask: a missing audio file is skipped and plays
 * as silence; saving the session keeps its place, so nothing is lost. */
int
skip_missing_file (Session*, std::string path, DataType type)
{
	/* a file that is there but unreadable is no gap to fill with
	 * silence: what the tool makes would not be what the session holds */
	if (Glib::file_test (path, Glib::FILE_TEST_IS_REGULAR)) {
		cerr << "Error: cannot open audio file '" << path << "': it cannot be read as " << type.to_string ()
		     << "\n";
		return 1;
	}
	cerr << "Warning: " << type.to_string () << " file '" << path << "' is missing; it is replaced by silence\n";
	return -1;
}

int
skip_missing_file_quietly (Session*, std::string, DataType)
{
	return -1;
}

/* A tool that lets an exception escape says what it was in one line and
 * ends with 1, rather than aborting. */
[[noreturn]] void
report_uncaught ()
{
	std::string what = "unknown exception.";
	if (std::exception_ptr e = std::current_exception ()) {
		try {
			std::rethrow_exception (e);
		} catch (std::exception const& x) {
			what = x.what ();
		} catch (...) {
		}
	}
	fflush (stdout);
	cerr << "Error: " << what << endl;
	_exit (EXIT_FAILURE);
}

struct InstallTerminateHandler {
	InstallTerminateHandler () { std::set_terminate (&report_uncaught); }
} install_terminate_handler;

TestReceiver test_receiver;
Kiln::ScopedConnection missing_file_connection;
MyEventLoop* event_loop = 0;
const char* localedir = "/usr/local/share/sorrel6/locale";

/* Steps shared by creating and loading: the engine on the dummy back end. */
AudioEngine*
engine_on_dummy_backend ()
{
	AudioEngine* engine = AudioEngine::create ();

	if (!SessionUtils::use_dummy_backend (*engine)) {
		::exit (EXIT_FAILURE);
	}

	engine->set_input_channels (256);
	engine->set_output_channels (256);
	return engine;
}

Session*
_load_session (string dir, string state)
{
	AudioEngine* engine = engine_on_dummy_backend ();

	float sr;
	SampleFormat sf;
	std::string v;

	std::string s = Glib::build_filename (dir, state + statefile_suffix);
	/* file_test is true when any of the tests holds: ask for a regular
	 * file alone, so that a folder of that name is refused too. */
	if (!Glib::file_test (s, Glib::FILE_TEST_IS_REGULAR)) {
		cerr << "Cannot read session '" << s << "'\n";
		return 0;
	}

	/* the parser's own message and place say more than a missing rate */
	std::string why;
	if (Session::get_info_from_path (s, sr, sf, v, &why) != 0) {
		cerr << "Cannot get samplerate from session: " << why << "\n";
		return 0;
	}

	if (engine->set_sample_rate (sr)) {
		cerr << "Cannot set session's samplerate.\n";
		return 0;
	}

	if (engine->start () != 0) {
		cerr << "Cannot start Audio/MIDI engine\n";
		return 0;
	}

	Session* session = new Session (*engine, dir, state);
	engine->set_session (session);
	return session;
}

} // namespace

void
SessionUtils::init (bool print_log)
{
	Setup setup;
	setup.log_messages = print_log;
	init (setup);
}

void
SessionUtils::init (Setup const& setup)
{
	if (!SORREL::init (false, true, localedir)) {
		cerr << "Sorrel failed to initialize\n" << endl;
		::exit (EXIT_FAILURE);
	}

	event_loop = new MyEventLoop (setup.name, setup.run_every_slot);
	Kiln::EventLoop::set_event_loop_for_thread (event_loop);

	SessionEvent::create_per_thread_pool (setup.name, setup.request_events);

	if (setup.log_messages) {
		test_receiver.lead = setup.log_lead;
		test_receiver.listen_to (Kiln::error);
		test_receiver.listen_to (Kiln::info);
		test_receiver.listen_to (Kiln::fatal);
		test_receiver.listen_to (Kiln::warning);
	}

	Session::MissingFile.connect_same_thread (missing_file_connection, setup.announce_missing_files
										   ? &skip_missing_file
										   : &skip_missing_file_quietly);

	/* the user's settings, as the program reads them ("processor-usage"
	 * among them); an unreadable file leaves the defaults */
	if (Config->load_state () != 0) {
		cerr << "The user's configuration (" << Config->config_file_path ()
		     << ") could not be read: the defaults are used\n";
	}
	/* the plug-ins the program hosts, as its start-up finds them: a
	 * session's LADSPA plug-in loads only from this list; its LV2
	 * plug-ins load without one, so that list waits until asked for */
	PluginManager::instance ().refresh (true, true);
}

void
SessionUtils::cleanup ()
{
	missing_file_connection.disconnect ();
	SORREL::cleanup ();
	delete event_loop;
	event_loop = 0;
	pthread_cancel_all ();
}

bool
SessionUtils::use_dummy_backend (AudioEngine& engine)
{
	if (engine.current_backend ()) {
		return true;
	}
	if (!engine.set_backend ("None (Dummy)", "Unit-Test", "")) {
		cerr << "Cannot create Audio/MIDI engine\n";
		return false;
	}
	return true;
}

bool
SessionUtils::report_construction (std::function<void ()> const& make)
{
	try {
		make ();
		return true;
	} catch (failed_constructor& e) {
		cerr << "failed_constructor: " << e.what () << "\n";
	} catch (PortManager::PortRegistrationFailure& e) {
		cerr << "PortRegistrationFailure: " << e.what () << "\n";
	} catch (exception& e) {
		cerr << "exception: " << e.what () << "\n";
	} catch (...) {
		cerr << "unknown exception.\n";
	}
	return false;
}

Session*
SessionUtils::create_session (string dir, string state, float sample_rate)
{
	return create_session (dir, state, sample_rate, 0, std::string ());
}

Session*
SessionUtils::create_session (string dir, string state, float sample_rate, BusProfile const* bus_profile,
			      std::string const& template_path)
{
	AudioEngine* engine = engine_on_dummy_backend ();

	if (engine->set_sample_rate (sample_rate)) {
		cerr << "Cannot set session's samplerate.\n";
		return 0;
	}

	if (engine->start () != 0) {
		cerr << "Cannot start Audio/MIDI engine\n";
		return 0;
	}

	string s = Glib::build_filename (dir, state + statefile_suffix);

	if (Glib::file_test (dir, Glib::FILE_TEST_EXISTS)) {
		if (!Glib::file_test (dir, Glib::FILE_TEST_IS_DIR)) {
			cerr << "Error: '" << dir << "' is not a folder\n";
			return 0;
		}
		cerr << "Session folder already exists '" << dir << "'\n";
	}
	if (Glib::file_test (s, Glib::FILE_TEST_EXISTS)) {
		cerr << "Session file exists '" << s << "'\n";
		return 0;
	}

	std::string const made = outermost_missing_folder (dir);
	Session* session = 0;
	try {
		session = new Session (*engine, dir, state, bus_profile, template_path);
	} catch (std::exception const& e) {
		cerr << "Error: " << e.what () << "\n";
	} catch (...) {
		cerr << "Error: unknown exception.\n";
	}

	if (!session) {
		/* what the failed attempt made, and nothing that was there */
		if (!made.empty ()) {
			Kiln::remove_directory (made);
		}
		return 0;
	}

	engine->set_session (session);
	return session;
}

Session*
SessionUtils::load_session (string dir, string state, bool exit_at_failure)
{
	Session* s = 0;
	if (!report_construction ([&] () { s = _load_session (dir, state); })) {
		exit (EXIT_FAILURE);
	}
	if (!s && exit_at_failure) {
		exit (EXIT_FAILURE);
	}
	if (s) {
		report_missing_plugins (*s);
	}
	return s;
}

bool
SessionUtils::report_missing_plugins (Session const& s)
{
	const std::list<std::string> missing = s.media ().unknown_processors ();
	if (missing.empty ()) {
		return false;
	}
	cerr << "Error: the session \"" << s.name ()
	     << "\" contains plug-ins that cannot be found on this system (LADSPA_PATH: \""
	     << PluginManager::ladspa_search_path () << "\", LV2_PATH: \"" << LV2Plugin::search_path () << "\"):\n";
	for (std::string const& name : missing) {
		cerr << "  " << name << "\n";
	}
	cerr << "They are replaced by inactive stand-ins that pass the sound through unchanged.\n";
	return true;
}

void
SessionUtils::unload_session (Session* s)
{
	delete s;
	AudioEngine::instance ()->stop ();
	AudioEngine::destroy ();
}

std::string
SessionUtils::outermost_missing_folder (std::string const& dir)
{
	std::string p = dir;
	std::string missing;
	while (!p.empty () && !Glib::file_test (p, Glib::FILE_TEST_EXISTS)) {
		/* a dangling link is there all the same; its target is not ours */
		if (Glib::file_test (p, Glib::FILE_TEST_IS_SYMLINK)) {
			break;
		}
		missing = p;
		std::string const parent = Glib::path_get_dirname (p);
		if (parent == p) {
			break;
		}
		p = parent;
	}
	return missing;
}

std::string
SessionUtils::snapshot_name_from_operands (int argc, char* argv[], int first)
{
	std::string snapshot_name;
	if (first + 2 == argc) {
		snapshot_name = argv[first + 1];
	} else if (first + 1 == argc) {
		snapshot_name = Glib::path_get_basename (argv[first]);
	} else {
		fprintf (stderr, "Error: Missing parameter. See --help for usage information.\n");
		exit (EXIT_FAILURE);
	}

	if (snapshot_name.empty ()) {
		fprintf (stderr, "Error: Invalid empty session/snapshot name.\n");
		exit (EXIT_FAILURE);
	}
	return snapshot_name;
}

SessionUtils::LineRead
SessionUtils::read_line (std::istream& in, std::string& line, size_t max)
{
	line.clear ();
	std::streambuf* buf = in.rdbuf ();
	for (;;) {
		int const c = buf->sbumpc ();
		if (c == std::char_traits<char>::eof ()) {
			in.setstate (std::ios::eofbit);
			return line.empty () ? LineRead::End : LineRead::Line;
		}
		if (c == '\n') {
			return LineRead::Line;
		}
		if (line.size () == max) {
			line.clear ();
			return LineRead::TooLong;
		}
		line.push_back ((char) c);
	}
}

bool
SessionUtils::option_number (char const* arg, long lo, long hi, int& value)
{
	if (!arg) {
		return false;
	}
	char* end = 0;
	errno = 0;
	long const v = strtol (arg, &end, 10);
	if (end == arg || errno == ERANGE || v < lo || v > hi) {
		return false;
	}
	value = (int) v;
	return true;
}
