#include "common.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>

#include <glibmm.h>
#include <glibmm/threads.h>

#include "kiln/error.h"
#include "kiln/event_loop.h"
#include "kiln/thread.h"
#if __has_include("kiln/failed_constructor.h")
#include "kiln/failed_constructor.h"
#define HAVE_FAILED_CONSTRUCTOR
#endif
#include "kiln/receiver.h"
#include "kiln/scoped_connections.h"
#include "kiln/transmitter.h"

#include "sorrel/audioengine.h"
#if __has_include("sorrel/port_manager.h")
#include "sorrel/port_manager.h"
#define HAVE_PORT_MANAGER
#endif
#include "sorrel/filename_extensions.h"
#include "sorrel/session.h"
#include "sorrel/session_event.h"
#include "sorrel/sorrel.h"

using namespace std;
using namespace SORREL;

namespace {

class TestReceiver : public Receiver
{
protected:
	void receive (Transmitter::Channel chn, const char* str) override;
};

void
TestReceiver::receive (Transmitter::Channel chn, const char* str)
{
	const char* prefix = "";

	switch (chn) {
	case Transmitter::Error:
		prefix = ": [ERROR]: ";
		break;
	case Transmitter::Info:
		/* ignore */
		return;
	case Transmitter::Warning:
		prefix = ": [WARNING]: ";
		break;
	case Transmitter::Fatal:
		prefix = ": [FATAL]: ";
		break;
	default:
		break;
	}

	cout << prefix << str << endl;

	if (chn == Transmitter::Fatal) {
		::exit (9);
	}
}

/* Runs slots posted from the main thread at once; slots posted from any
 * other thread are dropped: the tools run no loop that could deliver them. */
class MyEventLoop : public sigc::trackable, public Kiln::EventLoop
{
public:
	MyEventLoop (std::string const& name)
		: EventLoop (name)
	{
		run_loop_thread = Glib::Threads::Thread::self ();
	}

	bool call_slot (InvalidationRecord*, const boost::function<void ()>& f) override
	{
		if (Glib::Threads::Thread::self () == run_loop_thread) {
			f ();
			return true;
		}
		return false;
	}

	Glib::Threads::Mutex& slot_invalidation_mutex () override { return request_buffer_map_lock; }

private:
	Glib::Threads::Thread* run_loop_thread;
	Glib::Threads::Mutex request_buffer_map_lock;
};

/* The tools have no one to ask: a missing audio file is skipped and plays
 * as silence; saving the session keeps its place, so nothing is lost. */
int
skip_missing_file (Session*, std::string path, DataType type)
{
	cerr << "Warning: " << type.to_string () << " file '" << path << "' is missing; it is replaced by silence\n";
	return -1;
}

TestReceiver test_receiver;
Kiln::ScopedConnection missing_file_connection;
MyEventLoop* event_loop = 0;
const char* localedir = "/usr/local/share/sorrel6/locale";

/* Steps shared by creating and loading: the engine on the dummy back end. */
AudioEngine*
engine_on_dummy_backend ()
{
	AudioEngine* engine = AudioEngine::create ();

	if (!engine->set_backend ("None (Dummy)", "Unit-Test", "")) {
		cerr << "Cannot create Audio/MIDI engine\n";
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

	Session::MissingFile.connect_same_thread (missing_file_connection, &skip_missing_file);
	Session* session = new Session (*engine, dir, state);
	engine->set_session (session);
	return session;
}

} // namespace

void
SessionUtils::init (bool print_log)
{
	if (!SORREL::init (false, true, localedir)) {
		cerr << "Sorrel failed to initialize\n" << endl;
		::exit (EXIT_FAILURE);
	}

	event_loop = new MyEventLoop ("util");
	Kiln::EventLoop::set_event_loop_for_thread (event_loop);

	SessionEvent::create_per_thread_pool ("util", 512);

	if (print_log) {
		test_receiver.listen_to (Kiln::error);
		test_receiver.listen_to (Kiln::info);
		test_receiver.listen_to (Kiln::fatal);
		test_receiver.listen_to (Kiln::warning);
	}
}

void
SessionUtils::cleanup ()
{
	missing_file_connection.disconnect ();
	SORREL::cleanup ();
	delete event_loop;
	event_loop = 0;
	/* The support library keeps no list of its threads to cancel; the
	 * engine's own threads ended with SORREL::cleanup. */
}

Session*
SessionUtils::create_session (string dir, string state, float sample_rate)
{
	return create_session (dir, state, sample_rate, 0, std::string ());
}

Session*
SessionUtils::create_session (string dir, string state, float sample_rate,
                              BusProfile const* bus_profile, std::string const& template_path)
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
		cerr << "Session folder already exists '" << dir << "'\n";
	}
	if (Glib::file_test (s, Glib::FILE_TEST_EXISTS)) {
		cerr << "Session file exists '" << s << "'\n";
		return 0;
	}

	Session* session = new Session (*engine, dir, state, bus_profile, template_path);
	engine->set_session (session);
	return session;
}

Session*
SessionUtils::load_session (string dir, string state, bool exit_at_failure)
{
	Session* s = 0;
	try {
		s = _load_session (dir, state);
	}
#ifdef HAVE_FAILED_CONSTRUCTOR
	catch (failed_constructor& e) {
		cerr << "failed_constructor: " << e.what () << "\n";
		exit (EXIT_FAILURE);
	}
#endif
#ifdef HAVE_PORT_MANAGER
	catch (PortManager::PortRegistrationFailure& e) {
		cerr << "PortRegistrationFailure: " << e.what () << "\n";
		exit (EXIT_FAILURE);
	}
#endif
	catch (exception& e) {
		cerr << "exception: " << e.what () << "\n";
		exit (EXIT_FAILURE);
	} catch (...) {
		cerr << "unknown exception.\n";
		exit (EXIT_FAILURE);
	}
	if (!s && exit_at_failure) {
		exit (EXIT_FAILURE);
	}
	return s;
}

void
SessionUtils::unload_session (Session* s)
{
	delete s;
	AudioEngine::instance ()->stop ();
	AudioEngine::destroy ();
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

/* The engine library looks these up in every program that links it. */
int vstfx_init (void*) { return 0; }
void vstfx_exit () {}
void vstfx_destroy_editor (struct VSTState*) {}
