/* What the process thread notes is told by the engine's notifier thread,
 * with no one pumping it: xruns, late disk data, record and transport
 * changes. Xruns are noted through the back end's hook from a thread that
 * plays the process thread; the engine freewheels, so that a slow machine
 * adds no xruns of its own. */
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <kiln/signals.h>
#include <kiln/thread.h>

#include "sorrel/disk_reader.h"
#include "sorrel/disk_writer.h"
#include "sorrel/engine_client.h"
#include "sorrel/session_record.h"
#include "sorrel/session_transport.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

void
xruns_from_another_thread (AudioEngine* e, int n)
{
	std::thread t ([e, n] {
		for (int i = 0; i < n; ++i) {
			e->xrun_callback ();
		}
	});
	t.join ();
}

/* holds the notifier in a handler until the test opens it */
class Gate
{
public:
	void pass ()
	{
		std::unique_lock<std::mutex> lm (_m);
		_cv.wait (lm, [this] { return _open; });
	}
	void open ()
	{
		{
			std::lock_guard<std::mutex> lm (_m);
			_open = true;
		}
		_cv.notify_all ();
	}
	/* opens at scope exit, so a failed assertion leaves no notifier held */
	struct Opener {
		Gate& g;
		explicit Opener (Gate& gate)
			: g (gate)
		{
		}
		~Opener () { g.open (); }
	};

private:
	std::mutex _m;
	std::condition_variable _cv;
	bool _open = false;
};

/* what handlers saw, and in which thread */
struct Heard {
	std::mutex m;
	std::vector<std::string> what;
	std::vector<samplepos_t> where;
	bool all_in_notifier = true;

	void note (std::string const& w, samplepos_t at = 0)
	{
		std::lock_guard<std::mutex> lm (m);
		what.push_back (w);
		where.push_back (at);
		all_in_notifier = all_in_notifier && pthread_name () == AudioEngine::notifier_thread_name ();
	}
	size_t count (std::string const& w)
	{
		std::lock_guard<std::mutex> lm (m);
		size_t n = 0;
		for (auto const& x : what) {
			n += x == w;
		}
		return n;
	}
	std::vector<std::string> all ()
	{
		std::lock_guard<std::mutex> lm (m);
		return what;
	}
};

} // namespace

TEST_F (SessionTest, XrunsAreToldByTheNotifierOncePerBatch)
{
	auto s = make_session ("xr");
	ASSERT_EQ (0, engine->freewheel (true));
	s->transport ().request_locate (48000);
	ASSERT_TRUE (eventually ([&] { return s->transport ().transport_sample () == 48000; }));
	/* a whole block after the locate, so the engine has its position */
	const uint64_t cycles = engine->processed_cycles ();
	ASSERT_TRUE (eventually ([&] { return engine->processed_cycles () > cycles + 2; }));

	/* a busy machine may have run a block late before the engine went
	 * freewheeling: those xruns are the engine's own, counted before and
	 * told before the handlers connect (the notifier may be telling them
	 * still: a handler connected between its engine and session signals
	 * would hear half a batch) */
	const uint32_t before = engine->xruns ();
	engine->emit_pending_xruns ();

	/* the first notice holds the notifier until a second batch is noted */
	Gate gate;
	Heard h;
	Kiln::ScopedConnectionList c;
	Gate::Opener opener (gate);
	engine->Xrun.connect_same_thread (c, [&] (samplepos_t) {
		h.note ("engine");
		gate.pass ();
	});
	s->Xrun.connect_same_thread (c, [&] (samplepos_t w) { h.note ("session", w); });

	xruns_from_another_thread (engine, 1);
	ASSERT_TRUE (eventually ([&] { return h.count ("engine") == 1; }));
	xruns_from_another_thread (engine, 3);
	gate.open ();
	/* at least: one too many is shown below, not waited out */
	ASSERT_TRUE (eventually ([&] { return h.count ("session") >= 2; }));
	EXPECT_EQ (before + 4u, engine->xruns ());

	/* the flush at stop finds nothing left */
	engine->stop ();
	EXPECT_EQ ((std::vector<std::string> { "engine", "session", "engine", "session" }), h.all ());
	EXPECT_EQ ((std::vector<samplepos_t> { 0, 48000, 0, 48000 }), h.where) << "at the transport position";
	EXPECT_TRUE (h.all_in_notifier);
}

TEST_F (SessionTest, ADetachedSessionHearsNoXrun)
{
	auto s = make_session ("detached");
	ASSERT_EQ (0, engine->freewheel (true));
	/* the engine's own xruns of a busy machine (a block that ran late before
	 * freewheeling) are told while still attached, before the handlers */
	const uint64_t cycles = engine->processed_cycles ();
	ASSERT_TRUE (eventually ([&] { return engine->processed_cycles () > cycles + 1; }));
	engine->emit_pending_xruns ();
	Heard h;
	Kiln::ScopedConnectionList c;
	engine->Xrun.connect_same_thread (c, [&] (samplepos_t) { h.note ("engine"); });
	s->Xrun.connect_same_thread (c, [&] (samplepos_t w) { h.note ("session", w); });
	engine->set_session (nullptr);
	xruns_from_another_thread (engine, 1);
	ASSERT_TRUE (eventually ([&] { return h.count ("engine") == 1; }));
	engine->stop ();
	EXPECT_EQ (0u, h.count ("session"));
}

TEST_F (SessionTest, TheProcessThreadsRecordAndTransportChangesAreToldOnce)
{
	auto s = make_session ("rec");
	s->record ().maybe_enable_record ();
	ASSERT_EQ (SessionRecord::Enabled, s->record ().record_status ());

	Heard h;
	Kiln::ScopedConnectionList c;
	s->record ().RecordStateChanged.connect_same_thread (
		c, [&] { h.note (s->record ().actively_recording () ? "recording" : "armed"); });
	s->transport ().TransportStateChange.connect_same_thread (c, [&] { h.note ("transport"); });

	s->transport ().request_transport_speed (1.0);
	ASSERT_TRUE (eventually ([&] { return h.count ("transport") == 1; }));
	EXPECT_TRUE (s->record ().actively_recording ());
	engine->stop ();
	EXPECT_EQ ((std::vector<std::string> { "recording", "transport" }), h.all ()) << "in order, once each";
	EXPECT_TRUE (h.all_in_notifier);
}

TEST_F (SessionTest, LateDiskDataIsToldOnceByTheNotifier)
{
	DiskReader::emit_pending ();
	Gate gate;
	Heard h;
	Kiln::ScopedConnection c;
	Gate::Opener opener (gate);
	DiskReader::Underrun.connect_same_thread (c, [&] {
		h.note ("underrun");
		gate.pass ();
	});
	DiskReader::note_underrun ();
	ASSERT_TRUE (eventually ([&] { return h.count ("underrun") == 1; }));
	DiskReader::note_underrun ();
	DiskReader::note_underrun ();
	gate.open ();
	ASSERT_TRUE (eventually ([&] { return h.count ("underrun") == 2; }));
	engine->stop ();
	EXPECT_EQ (2u, h.count ("underrun")) << "once per batch";
	EXPECT_TRUE (h.all_in_notifier);
}

/* the engine knows its session only as a client: one of the test's own is
 * run, told and let go like a session */
class Client : public EngineClient
{
public:
	std::atomic<int> blocks { 0 };
	std::atomic<samplepos_t> position { 0 };
	std::atomic<samplepos_t> xrun_at { -1 };
	std::atomic<int> overruns { 0 };
	std::atomic<int> notices { 0 };
	Kiln::Signal0<void> going;

	void engine_process (pframes_t n) override
	{
		position += n;
		++blocks;
	}
	samplepos_t engine_transport_sample () const override { return position.load (); }
	void engine_freewheel_idle () override {}
	void engine_xrun (samplepos_t at) override { xrun_at = at; }
	void engine_end_recording () override { ++overruns; }
	void engine_notices () override { ++notices; }
	Kiln::Signal0<void>& engine_client_going () override { return going; }
};

TEST_F (SessionTest, TheEngineRunsAndTellsAClientThatIsNoSession)
{
	Client client;
	engine->set_session (&client);
	EXPECT_EQ (&client, engine->running_session ());
	ASSERT_TRUE (eventually ([&] { return client.blocks.load () > 2 && client.notices.load () > 0; }));
	xruns_from_another_thread (engine, 1);
	ASSERT_TRUE (eventually ([&] { return client.xrun_at.load () >= 0; }));
	EXPECT_EQ (0, client.xrun_at.load () % block) << "at the position the client gave after a block";
	DiskWriter::note_overrun ();
	ASSERT_TRUE (eventually ([&] { return client.overruns.load () == 1; }));
	client.going ();
	EXPECT_EQ (nullptr, engine->session ());
	EXPECT_EQ (nullptr, engine->running_session ());
	int const ran = client.blocks.load ();
	ASSERT_TRUE (eventually ([&] { return engine->processed_cycles () > 3 + (uint64_t) ran; }));
	EXPECT_EQ (ran, client.blocks.load ()) << "a client that went is not run";
}

TEST_F (SessionTest, EveryRunTellsItsXrunsBeforeStoppedAndNothingAfter)
{
	auto s = make_session ("runs");
	ASSERT_EQ (0, engine->freewheel (true));
	std::atomic<int> told { 0 };
	std::atomic<int> after_stopped { 0 };
	std::atomic<bool> stopped { false };
	Kiln::ScopedConnectionList c;
	s->Xrun.connect_same_thread (c, [&] (samplepos_t) {
		++told;
		after_stopped += stopped.load ();
	});
	engine->Stopped.connect_same_thread (c, [&] { stopped = true; });
	for (int run = 0; run < 20; ++run) {
		if (run) {
			stopped = false;
			ASSERT_EQ (0, engine->start ());
		}
		const int before = told.load ();
		xruns_from_another_thread (engine, 1 + run % 3);
		engine->stop ();
		EXPECT_LT (before, told.load ()) << "told by stop at the latest, run " << run;
		xruns_from_another_thread (engine, 1);
	}
	EXPECT_EQ (0, after_stopped.load ());
}

TEST_F (SessionTest, AnXrunHandlerMayStopTheEngine)
{
	auto s = make_session ("halt");
	ASSERT_EQ (0, engine->freewheel (true));
	std::atomic<int> told { 0 };
	Kiln::ScopedConnectionList c;
	s->Xrun.connect_same_thread (c, [&] (samplepos_t) {
		if (++told == 1) {
			engine->stop ();
		}
	});
	const uint32_t stops = engine->stopped_count ();
	xruns_from_another_thread (engine, 1);
	ASSERT_TRUE (eventually ([&] { return engine->stopped_count () == stops + 1; }));
	EXPECT_FALSE (engine->running ());

	ASSERT_EQ (0, engine->start ());
	xruns_from_another_thread (engine, 1);
	ASSERT_TRUE (eventually ([&] { return told.load () == 2; })) << "the next run has its notifier";
	engine->stop ();
	EXPECT_EQ (2, told.load ());
}

TEST_F (SessionTest, AHaltIsToldByTheNotifierWithItsReason)
{
	auto s = make_session ("halted");
	Heard h;
	std::string reason;
	Kiln::ScopedConnection c;
	engine->Halted.connect_same_thread (c, [&] (const char* r) {
		reason = r;
		h.note ("halted");
	});
	std::thread t ([this] {
		/* the back end's reason may go as soon as the call returns */
		std::string gone ("the device went away");
		engine->halted_callback (gone.c_str ());
		gone.assign (gone.size (), 'x');
	});
	t.join ();
	ASSERT_TRUE (eventually ([&] { return h.count ("halted") == 1; }));
	EXPECT_TRUE (engine->has_died ());
	engine->stop ();
	EXPECT_EQ (1u, h.count ("halted"));
	EXPECT_EQ ("the device went away", reason);
	EXPECT_TRUE (h.all_in_notifier);
}
