/* The JACK back end on servers the tests start themselves ("jackd -d
 * dummy" under a private name), with a client of the test's own beside
 * the engine to listen and to come and go. */
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <kiln/tsan_lock.h>

#include <sndfile.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/mididm.h"
#include "sorrel/mtdm.h"
#include "sorrel/playlist.h"
#include "sorrel/port_manager.h"
#include "sorrel/route.h"
#include "sorrel/session_latency.h"
#include "sorrel/session_media.h"
#include "sorrel/session_record.h"
#include "sorrel/session_render.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "sorrel/speakers.h"

#include "../session_fixture.h"
#include "jack_test_server.h"

using namespace SORREL;

namespace {

/* a jackd with a dummy card, paced in real time and in step with its
 * clients: a server that went on without a late client (a busy machine)
 * would drop a block from what it records */
class JackServer : public SorrelTest::JackTestServer
{
public:
	JackServer ()
		: JackTestServer ({ "-r", "48000", "-p", "256", "-C", "2", "-P", "2" }, { "--sync", "-t", "10000" })
	{
	}
};

/* the test's own JACK client: one input that measures, one output that
 * carries a constant */
class Listener
{
public:
	explicit Listener (const char* name = "listener")
	{
		jack_status_t st;
		client = SorrelTest::open_test_client (name, JackNullOption, &st);
		if (!client) {
			return;
		}
		in = jack_port_register (client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
		out = jack_port_register (client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
		jack_set_process_callback (client, &Listener::process, this);
		jack_activate (client);
	}
	~Listener () { close (); }
	void close ()
	{
		if (client) {
			jack_deactivate (client);
			jack_client_close (client);
			client = nullptr;
		}
	}

	/* the buffers are shared with the engine's client through the server,
	 * which orders the two clients in ways the thread checker cannot see */
	__attribute__ ((no_sanitize ("thread"))) static int process (jack_nframes_t n, void* arg)
	{
		Listener* l = static_cast<Listener*> (arg);
		float const* d = static_cast<float const*> (jack_port_get_buffer (l->in, n));
		float peak = 0.f;
		for (jack_nframes_t i = 0; i < n; ++i) {
			peak = std::max (peak, std::fabs (d[i]));
		}
		if (peak > l->peak.load ()) {
			l->peak.store (peak);
		}
		l->last.store (peak);
		float* o = static_cast<float*> (jack_port_get_buffer (l->out, n));
		for (jack_nframes_t i = 0; i < n; ++i) {
			o[i] = 0.5f;
		}
		return 0;
	}

	jack_client_t* client = nullptr;
	jack_port_t* in = nullptr;
	jack_port_t* out = nullptr;
	std::atomic<float> peak { 0.f };
	/* of the latest cycle */
	std::atomic<float> last { 0.f };
};

class JackTest : public SorrelTest::SessionTest
{
protected:
	void SetUp () override
	{
		ASSERT_FALSE (server.name ().empty ()) << server.error ();
		ASSERT_TRUE (server.start ()) << server.error ();
		SessionTest::SetUp ();
		ASSERT_EQ (engine->stop (), 0);
		ASSERT_TRUE (engine->set_backend ("JACK", "Unit-Test", ""));
		EXPECT_FALSE (engine->setup_required ()) << "a running server is only connected to";
		ASSERT_EQ (engine->start (), 0) << engine->last_backend_error ();
	}
	void TearDown () override
	{
		SessionTest::TearDown ();
		server.stop ();
	}

	/* the engine on a JACK back end made anew with no server running,
	 * through the dummy back end so that JACK's is built afresh */
	boost::shared_ptr<AudioBackend> jack_without_server ()
	{
		EXPECT_EQ (engine->stop (), 0);
		server.stop ();
		EXPECT_TRUE (engine->set_backend ("None (Dummy)", "Unit-Test", ""));
		return engine->set_backend ("JACK", "Unit-Test", "");
	}

	bool jack_connected (std::string const& a, std::string const& b)
	{
		PortEngine* pe = engine->port_engine ();
		PortEngine::PortHandle h = pe->get_port_by_name (a);
		return h && pe->connected_to (h, b);
	}

	/* A connection the server made shows in a client's view of the graph
	 * only from a later cycle, and cycles run long on a busy machine or
	 * under the thread checker. The view takes the server's changes in
	 * their order: once a connection asked for after the others shows
	 * (and its undoing too), so does everything asked for before it. */
	bool view_caught_up ()
	{
		PortEngine* pe = engine->port_engine ();
		PortEngine::PortHandle h = pe->get_port_by_name ("system:capture_2");
		if (!h || pe->connect ("system:capture_2", "system:playback_2")) {
			return false;
		}
		if (!SorrelTest::eventually ([&] { return pe->connected_to (h, "system:playback_2"); })) {
			return false;
		}
		pe->disconnect ("system:capture_2", "system:playback_2");
		return SorrelTest::eventually ([&] { return !pe->connected_to (h, "system:playback_2"); });
	}

	JackServer server;
};

} // namespace

TEST_F (JackTest, SessionPlaysThroughTheServer)
{
	std::vector<std::string> outs, ins;
	engine->get_physical_outputs (DataType::AUDIO, outs);
	engine->get_physical_inputs (DataType::AUDIO, ins);
	ASSERT_EQ (outs.size (), 2u);
	ASSERT_EQ (ins.size (), 2u);
	EXPECT_EQ (outs[0], "system:playback_1");
	EXPECT_EQ (engine->sample_rate (), 48000.f);
	EXPECT_EQ (engine->samples_per_cycle (), 256u);

	auto s = make_session ("jack");
	auto t = add_tone_track (*s, 2, 0.5, rate);
	auto t2 = add_tone_track (*s, 1, 0.5, rate, "Second");
	/* the master to the first physical outputs, tracks' inputs to the
	 * physical inputs, the next track to the next ones */
	ASSERT_TRUE (view_caught_up ());
	EXPECT_TRUE (jack_connected ("Unit-Test:Master/audio_out 1", "system:playback_1"));
	EXPECT_TRUE (jack_connected ("Unit-Test:Master/audio_out 2", "system:playback_2"));
	EXPECT_TRUE (jack_connected ("Unit-Test:Tone/audio_in 1", "system:capture_1"));
	EXPECT_TRUE (jack_connected ("Unit-Test:Tone/audio_in 2", "system:capture_2"));
	EXPECT_TRUE (jack_connected ("Unit-Test:Second/audio_in 1", "system:capture_1"));

	Listener l;
	ASSERT_TRUE (l.client);
	ASSERT_EQ (engine->connect ("Unit-Test:Master/audio_out 1", "listener:in"), 0);
	EXPECT_TRUE (s->routes ().master_out ()->output ()->connected_to ("listener:in"));
	s->transport ().request_transport_speed (1.0);
	EXPECT_TRUE (SorrelTest::eventually ([&] { return l.peak.load () > 0.1f; }));
	s->transport ().request_transport_speed (0.0);
}

TEST_F (JackTest, ACycleTheSessionSitsOutIsSilent)
{
	auto s = make_session ("held");
	auto t = add_tone_track (*s, 1, 0.5, rate * 30);
	Listener l;
	ASSERT_TRUE (l.client);
	ASSERT_EQ (engine->connect ("Unit-Test:Master/audio_out 1", "listener:in"), 0);
	s->transport ().request_transport_speed (1.0);
	ASSERT_TRUE (SorrelTest::eventually ([&] { return l.last.load () > 0.1f; }));
	{
		/* the server goes on; the session waits for the lock */
		Kiln::TsanLock lm (engine->process_lock ());
		EXPECT_TRUE (SorrelTest::eventually ([&] { return l.last.load () == 0.f; }))
			<< "the block played last is not played again";
	}
	EXPECT_TRUE (SorrelTest::eventually ([&] { return l.last.load () > 0.1f; }));
	s->transport ().request_transport_speed (0.0);
}

TEST_F (JackTest, OwnOutputsFeedOwnInputsAndSurviveReload)
{
	{
		auto s = make_session ("wired");
		auto t = add_tone_track (*s, 2, 0.5, rate);
		ASSERT_EQ (engine->connect ("Unit-Test:Master/audio_out 1", "Unit-Test:Tone/audio_in 2"), 0);
		ASSERT_EQ (engine->disconnect ("Unit-Test:Tone/audio_in 1", "system:capture_1"), 0);
		ASSERT_TRUE (view_caught_up ());
		EXPECT_TRUE (jack_connected ("Unit-Test:Tone/audio_in 2", "Unit-Test:Master/audio_out 1"));
		EXPECT_FALSE (jack_connected ("Unit-Test:Tone/audio_in 1", "system:capture_1"));
		ASSERT_EQ (s->state ().save_state (""), 0);
		engine->remove_session ();
	}
	EXPECT_FALSE (engine->port_engine ()->get_port_by_name ("Unit-Test:Tone/audio_in 1"))
		<< "ports go with their session";
	/* made by the time the load returns, shown from a later cycle */
	auto s = load_session ("wired");
	EXPECT_TRUE (s->routes ().master_out ()->output ()->connected_to ("system:playback_1"));
	ASSERT_TRUE (view_caught_up ());
	EXPECT_TRUE (jack_connected ("Unit-Test:Tone/audio_in 2", "Unit-Test:Master/audio_out 1"));
	EXPECT_TRUE (jack_connected ("Unit-Test:Master/audio_out 1", "system:playback_1"));
	EXPECT_FALSE (jack_connected ("Unit-Test:Tone/audio_in 1", "system:capture_1")) << "a disconnection stays";
}

TEST_F (JackTest, MissingPortIsKeptAndReconnected)
{
	auto s = make_session ("missing");
	auto t = add_tone_track (*s, 1, 0.5, rate);
	std::unique_ptr<Listener> l (new Listener);
	ASSERT_EQ (engine->connect ("listener:out", "Unit-Test:Tone/audio_in 1"), 0);
	ASSERT_TRUE (view_caught_up ());
	EXPECT_TRUE (jack_connected ("Unit-Test:Tone/audio_in 1", "listener:out"));
	/* told through the notifier: the connection is gone in JACK, kept
	 * here once the engine has looked at its ports without the listener's.
	 * The port may go while a look runs: the look after the first that
	 * ended without it began without it. */
	std::atomic<int> looked_without { 0 };
	Kiln::ScopedConnectionList c;
	engine->PortsChanged.connect_same_thread (c, [&] {
		if (!engine->port_engine ()->get_port_by_name ("listener:out")) {
			++looked_without;
		}
	});
	l.reset ();
	ASSERT_TRUE (
		SorrelTest::eventually ([&] { return !jack_connected ("Unit-Test:Tone/audio_in 1", "listener:out"); }));
	ASSERT_TRUE (SorrelTest::eventually ([&] { return looked_without.load () > 1; }));
	EXPECT_TRUE (t->input ()->connected_to ("listener:out"));
	ASSERT_EQ (s->state ().save_state (""), 0);
	EXPECT_NE (SorrelTest::read_file (folder ("missing") + "/missing.sorrel").find ("listener:out"),
		   std::string::npos);

	l.reset (new Listener);
	EXPECT_TRUE (
		SorrelTest::eventually ([&] { return jack_connected ("Unit-Test:Tone/audio_in 1", "listener:out"); }));
}

TEST_F (JackTest, ConnectionBrokenOutsideIsForgotten)
{
	auto s = make_session ("outside");
	auto t = add_tone_track (*s, 1, 0.5, rate);
	Listener l;
	ASSERT_TRUE (l.client);
	std::string const in = "Unit-Test:Tone/audio_in 1";
	std::string const out = "Unit-Test:Master/audio_out 1";
	ASSERT_EQ (0, jack_connect (l.client, "listener:out", in.c_str ()));
	ASSERT_TRUE (SorrelTest::eventually ([&] { return t->input ()->connected_to ("listener:out"); }))
		<< "a connection made outside is taken in";

	/* one taken in from outside, one the engine made, on an input and an output */
	struct {
		std::string ours, other;
		boost::shared_ptr<IO> io;
	} const cases[] = {
		{ in, "listener:out", t->input () },
		{ in, "system:capture_1", t->input () },
		{ out, "system:playback_1", s->routes ().master_out ()->output () },
	};
	for (auto const& c : cases) {
		ASSERT_TRUE (c.io->connected_to (c.other)) << c.other;
		std::string const src = c.io->direction () == IO::Input ? c.other : c.ours;
		std::string const dst = c.io->direction () == IO::Input ? c.ours : c.other;
		ASSERT_EQ (0, jack_disconnect (l.client, src.c_str (), dst.c_str ())) << c.other;
		EXPECT_TRUE (SorrelTest::eventually ([&] { return !c.io->connected_to (c.other); }))
			<< c.other << ": broken outside, gone here too";
		EXPECT_FALSE (engine->connected_to (c.ours, c.other)) << c.other;
	}
	ASSERT_EQ (s->state ().save_state (""), 0);
	std::string const saved = SorrelTest::read_file (folder ("outside") + "/outside.sorrel");
	EXPECT_EQ (saved.find ("listener:out"), std::string::npos) << "not saved either";
	EXPECT_EQ (saved.find ("system:capture_1"), std::string::npos);

	/* undone outside between the refresh's look and its reconnecting */
	ASSERT_EQ (0, jack_connect (l.client, "listener:out", in.c_str ()));
	ASSERT_TRUE (SorrelTest::eventually ([&] { return t->input ()->connected_to ("listener:out"); }));
	Port& p = *t->input ()->audio (0);
	p.refresh_connections ();
	ASSERT_EQ (0, jack_disconnect (l.client, "listener:out", in.c_str ()));
	ASSERT_TRUE (view_caught_up ());
	ASSERT_FALSE (jack_connected (in, "listener:out"));
	p.reconnect (true);
	ASSERT_TRUE (view_caught_up ());
	EXPECT_FALSE (jack_connected (in, "listener:out")) << "not made again";
	EXPECT_TRUE (SorrelTest::eventually ([&] { return !t->input ()->connected_to ("listener:out"); }));
}

TEST_F (JackTest, RewiringOutsideIsToldOncePerChangeThatTouchesARoute)
{
	auto s = make_session ("rewired");
	auto t = add_tone_track (*s, 1, 0.5, rate);
	Listener l;
	ASSERT_TRUE (l.client);
	std::atomic<int> told { 0 };
	std::vector<std::pair<std::string, std::string>> named;
	std::mutex named_lock;
	Kiln::ScopedConnectionList c;
	s->routes ().RoutesReconnected.connect_same_thread (c, [&] { ++told; });
	engine->PortConnectedOrDisconnected.connect_same_thread (c, [&] (std::string a, std::string b, bool) {
		std::lock_guard<std::mutex> lm (named_lock);
		named.push_back ({ a, b });
	});
	std::string const in = "Unit-Test:Tone/audio_in 1";
	/* each change is told before the next is made: a change told twice
	 * (the server's echo of the engine's own) would show as one too many */
	int want = 0;
	auto told_once_more = [&] (char const* what) {
		++want;
		EXPECT_TRUE (SorrelTest::eventually ([&] { return told.load () >= want; })) << what;
		EXPECT_EQ (told.load (), want) << what;
	};
	ASSERT_EQ (0, t->input ()->connect (0, "listener:out"));
	told_once_more ("made by the engine");
	ASSERT_EQ (0, t->input ()->disconnect (0, "listener:out"));
	told_once_more ("broken by the engine");
	/* two other programs' ports: no route is touched */
	ASSERT_EQ (0, jack_connect (l.client, "listener:out", "system:playback_1"));
	ASSERT_EQ (0, jack_connect (l.client, "listener:out", in.c_str ()));
	told_once_more ("made outside");
	ASSERT_EQ (0, jack_disconnect (l.client, "listener:out", in.c_str ()));
	told_once_more ("broken outside");
	ASSERT_EQ (0, jack_connect (l.client, "system:capture_2", in.c_str ()));
	told_once_more ("made outside from a device");
	std::lock_guard<std::mutex> lm (named_lock);
	auto const has = [&] (std::string const& a, std::string const& b) {
		return std::count (named.begin (), named.end (), std::make_pair (a, b)) +
		       std::count (named.begin (), named.end (), std::make_pair (b, a));
	};
	EXPECT_EQ (has ("listener:out", in), 4) << "each change once, with both ports' names";
	EXPECT_EQ (has ("system:capture_2", in), 1);
	EXPECT_EQ (has ("listener:out", "system:playback_1"), 0);
}

TEST_F (JackTest, AnAddedOutputPortPlaysAndIsSaved)
{
	Listener l;
	ASSERT_TRUE (l.client);
	{
		auto s = make_session ("added");
		auto t = add_tone_track (*s, 1, 0.5, rate);
		boost::shared_ptr<IO> out = s->routes ().master_out ()->output ();
		/* three speakers: the master's panner spreads its pair over them */
		s->speakers ()->setup_default_speakers (3);
		ASSERT_EQ (0, out->add_port ("listener:in", nullptr, DataType::AUDIO));
		ASSERT_EQ (3u, out->n_ports ().n_audio ());
		ASSERT_TRUE (view_caught_up ());
		EXPECT_TRUE (jack_connected ("Unit-Test:Master/audio_out 3", "listener:in"));
		s->transport ().request_transport_speed (1.0);
		EXPECT_TRUE (SorrelTest::eventually ([&] { return l.peak.load () > 0.1f; }))
			<< "the new port carries the third speaker's share";
		s->transport ().request_transport_speed (0.0);
		ASSERT_EQ (s->state ().save_state (""), 0);
		engine->remove_session ();
	}
	EXPECT_FALSE (engine->port_engine ()->get_port_by_name ("Unit-Test:Master/audio_out 3"));
	auto s = load_session ("added");
	ASSERT_EQ (3u, s->routes ().master_out ()->output ()->n_ports ().n_audio ());
	ASSERT_TRUE (view_caught_up ());
	EXPECT_TRUE (jack_connected ("Unit-Test:Master/audio_out 3", "listener:in"));
	boost::shared_ptr<IO> out = s->routes ().master_out ()->output ();
	ASSERT_EQ (0, out->remove_port (out->audio (2).get (), nullptr));
	EXPECT_FALSE (engine->port_engine ()->get_port_by_name ("Unit-Test:Master/audio_out 3"));
	ASSERT_TRUE (view_caught_up ());
	EXPECT_FALSE (jack_connected ("Unit-Test:Master/audio_out 2", "listener:in"));
	EXPECT_TRUE (jack_connected ("Unit-Test:Master/audio_out 2", "system:playback_2"));
}

TEST_F (JackTest, ServerDeathHaltsTheEngine)
{
	auto s = make_session ("dies");
	std::atomic<int> halted { 0 };
	Kiln::ScopedConnectionList c;
	engine->Halted.connect_same_thread (c, [&] (const char*) { ++halted; });
	server.kill_hard ();
	ASSERT_TRUE (SorrelTest::eventually ([&] { return halted.load () > 0; }));
	EXPECT_FALSE (engine->running ());
	EXPECT_EQ (engine->stop (), 0);
	/* with no server to run on, one of its own that cannot start */
	ASSERT_EQ (engine->current_backend ()->set_driver ("ALSA"), 0);
	ASSERT_EQ (engine->current_backend ()->set_device_name ("nosuchdevice"), 0);
	EXPECT_NE (engine->start (), 0);
	EXPECT_FALSE (engine->last_backend_error ().empty ());

	/* a new server: the engine runs on it with the session's ports */
	ASSERT_TRUE (server.start ()) << server.error ();
	ASSERT_EQ (engine->start (), 0) << engine->last_backend_error ();
	EXPECT_TRUE (SorrelTest::eventually (
		[&] { return jack_connected ("Unit-Test:Master/audio_out 1", "system:playback_1"); }));
}

TEST_F (JackTest, StartsAServerWithTheChosenDriver)
{
	boost::shared_ptr<AudioBackend> b = jack_without_server ();
	ASSERT_TRUE (b);
	EXPECT_TRUE (engine->setup_required ()) << "no server runs: the engine starts one";
	EXPECT_TRUE (b->requires_driver_selection ());
	std::vector<std::string> d = b->enumerate_drivers ();
	ASSERT_NE (std::find (d.begin (), d.end (), "Dummy"), d.end ());
	EXPECT_EQ (b->set_driver ("Dummy"), 0);
	EXPECT_NE (b->set_driver ("No Such Driver"), 0);
	EXPECT_EQ (b->set_sample_rate (44100), 0);
	EXPECT_EQ (b->set_buffer_size (128), 0);
	EXPECT_EQ (b->set_input_channels (4), 0);
	ASSERT_EQ (engine->start (), 0) << engine->last_backend_error ();
	EXPECT_EQ (engine->sample_rate (), 44100.f);
	EXPECT_EQ (engine->samples_per_cycle (), 128u);
	EXPECT_EQ (b->input_channels (), 4u);
	ASSERT_EQ (engine->stop (), 0);
	jack_status_t st;
	jack_client_t* probe = jack_client_open ("mz-probe", JackNoStartServer, &st);
	EXPECT_FALSE (probe) << "the server went with the engine";
	if (probe) {
		jack_client_close (probe);
	}
}

namespace {

/* a jackd this process started itself, by its command's name */
pid_t
own_jackd ()
{
	DIR* d = opendir ("/proc");
	pid_t found = -1;
	for (struct dirent* e; d && found < 0 && (e = readdir (d));) {
		std::ifstream stat (std::string ("/proc/") + e->d_name + "/stat");
		pid_t pid, ppid;
		std::string comm;
		char state;
		if (stat >> pid >> comm >> state >> ppid && ppid == getpid () && comm == "(jackd)") {
			found = pid;
		}
	}
	if (d) {
		closedir (d);
	}
	return found;
}

/* what a server that answers would let end at once, while the server is
 * stopped; when it does not end in time the server is continued, so the
 * test fails instead of hanging */
bool
ends_while_stopped (pid_t server, std::function<void ()> what)
{
	kill (server, SIGSTOP);
	std::promise<void> done;
	std::future<void> ended = done.get_future ();
	std::thread t ([&] {
		what ();
		done.set_value ();
	});
	const bool in_time = ended.wait_for (std::chrono::seconds (60)) == std::future_status::ready;
	kill (server, SIGCONT);
	t.join ();
	return in_time;
}

} // namespace

TEST_F (JackTest, AServerThatStopsAnsweringHoldsNeitherSessionNorEngine)
{
	auto s = make_session ("stopped");
	boost::shared_ptr<AudioBackend> b = engine->current_backend ();
	/* and what the GUI asks once the engine stopped: whether the server
	 * needs setting up, and a start again */
	int started = 0;
	ASSERT_TRUE (ends_while_stopped (server.pid (), [&] {
		s.reset ();
		engine->stop ();
		engine->setup_required ();
		b->requires_driver_selection ();
		started = engine->start ();
	}));
	EXPECT_FALSE (engine->running ());
	EXPECT_NE (started, 0);
	EXPECT_NE (engine->last_backend_error ().find ("does not answer"), std::string::npos)
		<< engine->last_backend_error ();
	/* the server answers again: the engine runs on it */
	EXPECT_TRUE (SorrelTest::eventually ([&] { return engine->start () == 0; })) << engine->last_backend_error ();
}

/* a server stopped while the engine does not run: each probe of the
 * GUI's ends, and a start says why it fails */
TEST_F (JackTest, AServerStoppedWhileTheEngineRestsHoldsNoProbe)
{
	ASSERT_EQ (engine->stop (), 0);
	boost::shared_ptr<AudioBackend> b = engine->current_backend ();
	int started = 0;
	ASSERT_TRUE (ends_while_stopped (server.pid (), [&] {
		for (int i = 0; i < 3; ++i) {
			b->requires_driver_selection ();
			engine->setup_required ();
		}
		started = engine->start ();
	}));
	EXPECT_NE (started, 0);
	EXPECT_NE (engine->last_backend_error ().find ("does not answer"), std::string::npos)
		<< engine->last_backend_error ();
	EXPECT_TRUE (SorrelTest::eventually ([&] { return engine->start () == 0; })) << engine->last_backend_error ();
}

TEST_F (JackTest, AServerOfItsOwnThatStopsAnsweringEndsWithTheEngine)
{
	boost::shared_ptr<AudioBackend> b = jack_without_server ();
	ASSERT_TRUE (b);
	ASSERT_EQ (b->set_driver ("Dummy"), 0);
	ASSERT_EQ (engine->start (), 0) << engine->last_backend_error ();
	const pid_t own = own_jackd ();
	ASSERT_GT (own, 0);
	auto s = make_session ("own");
	ASSERT_TRUE (ends_while_stopped (own, [&] {
		s.reset ();
		engine->stop ();
	}));
	EXPECT_NE (kill (own, 0), 0) << "the server went with the engine";
}

namespace {

/* a mono file of noise: every offset of it looks different */
boost::shared_ptr<AudioTrack>
add_noise_track (Session& s, std::string const& path, int frames)
{
	std::vector<float> d (frames);
	uint32_t x = 12345;
	for (auto& v : d) {
		x = x * 1664525u + 1013904223u;
		v = ((float) (x >> 8) / 16777216.f - 0.5f) * 0.5f;
	}
	SF_INFO info = {};
	info.samplerate = 48000;
	info.channels = 1;
	info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
	SNDFILE* sf = sf_open (path.c_str (), SFM_WRITE, &info);
	sf_writef_float (sf, d.data (), frames);
	sf_close (sf);
	std::vector<boost::shared_ptr<AudioFileSource>> srcs = s.media ().import_audio_file (path);
	Region::SourceList sl (srcs.begin (), srcs.end ());
	boost::shared_ptr<AudioRegion> r = AudioRegion::create (s, sl, "Noise");
	boost::shared_ptr<AudioTrack> t = s.routes ().new_audio_track (1, 2, nullptr, 1, "Noise").front ();
	t->playlist ()->add_region (r, 0);
	return t;
}

} // namespace

TEST_F (JackTest, RecordsWhatTheSessionPlays)
{
	auto s = make_session ("rec");
	const int frames = 10 * rate;
	/* the limiter's look-ahead is the latency to compensate */
	s->routes ().master_out ()->limiter_enable_control ()->set_value (1.0, Kiln::Controllable::NoGroup);
	auto noise = add_noise_track (*s, tmp.file ("noise.wav"), frames);
	auto rec = s->routes ().new_audio_track (1, 2, nullptr, 1, "Rec").front ();
	rec->master_assign_control ()->set_value (0.0);
	rec->input ()->disconnect_all ();
	/* the master's output back into the recording track, through JACK */
	ASSERT_EQ (engine->connect ("Unit-Test:Master/audio_out 1", "Unit-Test:Rec/audio_in 1"), 0);

	/* what the master plays, rendered from the state a new route starts
	 * in (in this thread, with the engine stopped) */
	SorrelTest::Rendered played;
	ASSERT_EQ (engine->stop (), 0);
	ASSERT_EQ (s->renderer ().start_render_from_reset (
			   0, frames,
			   [&] (Sample const* const* ch, uint32_t n, pframes_t nf, samplepos_t) {
				   return played.collect (ch, n, nf);
			   },
			   std::function<void (bool)> (), SessionRender::FromRest),
		   0);
	ASSERT_EQ (played.chans[0].size (), (size_t) frames);
	ASSERT_EQ (engine->start (), 0);
	ASSERT_TRUE (SorrelTest::eventually (
		[&] { return jack_connected ("Unit-Test:Rec/audio_in 1", "Unit-Test:Master/audio_out 1"); }));
	/* the server hands the master's processing latency on to what it feeds */
	const samplecnt_t latency = 280;
	ASSERT_TRUE (SorrelTest::eventually ([&] {
		return s->latency ().worst_output_latency () == latency &&
		       rec->input ()->audio (0)->public_latency_range (false).max == (uint32_t) latency;
	}));

	const size_t undo_before = s->undo ().undo_depth ();
	rec->rec_enable_control ()->set_value (1.0);
	s->record ().maybe_enable_record ();
	{
		/* the same start for the played pass: no block between the reset and the roll */
		Kiln::TsanLock pl (engine->process_lock ());
		boost::shared_ptr<RouteList> rl = s->routes ().get_routes ();
		for (auto const& r : *rl) {
			r->reset_processing ();
		}
		s->transport ().request_locate (0, true);
	}
	ASSERT_TRUE (SorrelTest::eventually ([&] { return s->transport ().transport_sample () > frames + 4096; }));
	s->transport ().request_stop ();
	/* the take is on the playlist once the command is in the history */
	ASSERT_TRUE (SorrelTest::eventually ([&] { return s->undo ().undo_depth () == undo_before + 1; }));
	ASSERT_EQ (rec->playlist ()->region_list ().size (), 1u);
	EXPECT_EQ (s->undo ().next_undo (), "capture");

	boost::shared_ptr<AudioRegion> take =
		boost::dynamic_pointer_cast<AudioRegion> (rec->playlist ()->region_list ().front ());
	ASSERT_TRUE (take);
	std::vector<Sample> got (take->length ());
	take->audio_source (0)->read (got.data (), take->start (), take->length ());
	/* straight from the master's output: its latency is compensated, and
	 * the take lines up with what the master played that late, sample
	 * for sample */
	EXPECT_EQ (rec->capture_latency (), latency);
	const samplepos_t pos = take->position ();
	ASSERT_GE (pos, 0);
	ASSERT_GE (got.size (), (size_t) frames - latency - pos);
	size_t equal = 0;
	samplepos_t first_bad = -1;
	for (samplepos_t t = pos; t < frames - latency; ++t) {
		const bool same = got[t - pos] == played.chans[0][t + latency];
		equal += same;
		if (!same && first_bad < 0) {
			first_bad = t;
		}
	}
	EXPECT_EQ (equal, (size_t) (frames - latency - pos))
		<< "take at " << pos << ", first difference at " << first_bad;
	EXPECT_LT (pos, 1024) << "the take starts with the roll";

	/* one undo takes the take away */
	s->undo ().undo (1);
	EXPECT_TRUE (rec->playlist ()->region_list ().empty ());
}

TEST_F (JackTest, MeasuredRoundTripOfALoopBack)
{
	/* the engine's own output straight into its own input: the server
	 * hands it over one period (256 samples) later, and counts no
	 * latency for it */
	EXPECT_EQ (engine->mtdm (), nullptr) << "nothing prepared";
	ASSERT_EQ (engine->prepare_for_latency_measurement (), 0);
	ASSERT_TRUE (engine->mtdm ());
	engine->set_latency_output_port ("Unit-Test:latency_in");
	engine->set_latency_input_port ("Unit-Test:latency_out");
	ASSERT_EQ (engine->start_latency_detection (false), 0);
	ASSERT_TRUE (view_caught_up ());
	EXPECT_TRUE (jack_connected ("Unit-Test:latency_out", "Unit-Test:latency_in"));
	MTDM* m = engine->mtdm ();
	ASSERT_TRUE (SorrelTest::eventually ([&] { return m->resolve () == 0; }));
	EXPECT_NEAR (m->del (), 256.0, 1e-3);
	EXPECT_LT (m->err (), 0.05);
	EXPECT_FALSE (m->inv ());
	EXPECT_EQ (engine->latency_signal_delay (), 0u);

	engine->stop_latency_detection ();
	engine->stop_latency_detection ();
	ASSERT_EQ (engine->mtdm (), m) << "the result stays to be used";
	EXPECT_EQ (m->resolve (), 0);
	EXPECT_NEAR (m->del (), 256.0, 1e-3);
	EXPECT_FALSE (engine->port_engine ()->get_port_by_name ("Unit-Test:latency_out")) << "the ports go";
	EXPECT_TRUE (engine->running ());
	EXPECT_NE (engine->start_latency_detection (false), 0) << "not prepared";

	/* MIDI the same way: every test message back one period later */
	ASSERT_EQ (engine->prepare_for_latency_measurement (), 0);
	engine->set_latency_output_port ("Unit-Test:latency_midi_in");
	engine->set_latency_input_port ("Unit-Test:latency_midi_out");
	ASSERT_EQ (engine->start_latency_detection (true), 0);
	MIDIDM* d = engine->mididm ();
	ASSERT_TRUE (d);
	ASSERT_TRUE (SorrelTest::eventually ([&] { return d->processed () > 20; }));
	EXPECT_DOUBLE_EQ (d->mean (), 256.0);
	EXPECT_DOUBLE_EQ (d->var_m (), 0.0) << "no jitter in a server's own loop";
	EXPECT_LT (d->monotonic_cnt () - d->last_signal_tme (), d->signal_timeout ());
	engine->stop_latency_detection ();
}

/* The client library walks our own port list on its notification thread
 * at each latency notice, before it calls us, and a port's removal takes
 * the port out of that list at once: a removal during the walk would free
 * the node the walk is on. The server sends such notices at the cycle
 * after each change of the graph, so a removal in a row after another
 * meets the notices of the one before, as a session's close does. None
 * of the removed ports is left for other programs. */
TEST_F (JackTest, ConnectedPortsRemovedInARow)
{
	PortEngine* pe = engine->port_engine ();
	Listener other ("other");
	ASSERT_TRUE (other.client);
	/* a list as long as a large session's makes each walk longer */
	std::vector<PortEngine::PortHandle> kept;
	for (int i = 0; i < 100; ++i) {
		kept.push_back (pe->register_port ("kept " + std::to_string (i), DataType::AUDIO, IsOutput));
		ASSERT_TRUE (kept.back ());
	}
	for (int r = 0; r < 6; ++r) {
		std::vector<PortEngine::PortHandle> made;
		for (int i = 0; i < 16; ++i) {
			const std::string name = "removed " + std::to_string (i);
			const bool out = i % 2;
			made.push_back (pe->register_port (name, DataType::AUDIO, out ? IsOutput : IsInput));
			ASSERT_TRUE (made.back ());
			ASSERT_EQ (0, out ? pe->connect ("Unit-Test:" + name, "other:in")
					  : pe->connect ("other:out", "Unit-Test:" + name));
		}
		for (PortEngine::PortHandle h : made) {
			pe->unregister_port (h);
		}
	}
	for (PortEngine::PortHandle h : kept) {
		pe->unregister_port (h);
	}
	const char** left = jack_get_ports (other.client, "^Unit-Test:(removed|kept) ", nullptr, 0);
	EXPECT_EQ (nullptr, left) << left[0];
	jack_free (left);
}
