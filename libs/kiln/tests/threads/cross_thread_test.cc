/* Cross-thread delivery through an event loop running in its own thread. */

#include <algorithm>
#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <gtest/gtest.h>
#include <sigc++/trackable.h>

#include <kiln/signals.h>
#include <kiln/thread.h>

#include "loop_fixture.h"

using namespace Kiln;

namespace {

struct Receiver : public sigc::trackable {
	std::vector<int> values;   /* loop thread only */
	std::vector<bool> in_loop; /* loop thread only */
	ScopedConnectionList connections;

	void got (int v)
	{
		values.push_back (v);
		in_loop.push_back (EventLoop::get_event_loop_for_thread () != 0);
	}
};

/* Blocks the loop's thread until open() so that calls stay queued. */
struct Gate {
	std::promise<void> p;
	std::shared_future<void> f;
	Gate ()
		: f (p.get_future ().share ())
	{
	}
	/* then, still in the loop's thread, runs after () */
	void close_on (
		EventLoop& loop, std::function<void ()> after = [] () {})
	{
		std::shared_future<void> w (f);
		loop.call_slot (0, [w, after] () {
			w.wait ();
			after ();
		});
	}
	void open () { p.set_value (); }
};

} // namespace

TEST (CrossThread, EachEmissionRunsOnceInTheLoopThread)
{
	ThreadLoop loop;
	Signal1<void, int> sig;
	Receiver* r = new Receiver;
	run_in_loop (loop, [&] () {
		sig.connect (
			r->connections, invalidator (*r), [r] (int v) { r->got (v); }, &loop);
	});

	/* from the test thread (unregistered) and from a registered thread */
	for (int i = 0; i < 50; ++i) {
		sig (i);
	}
	std::thread other ([&] () {
		EventLoop::pre_register ("emitter", 8); /* a small ring: overflow too */
		for (int i = 50; i < 100; ++i) {
			sig (i);
		}
	});
	other.join ();
	flush (loop);

	run_in_loop (loop, [&] () {
		ASSERT_EQ (r->values.size (), 100u);
		std::vector<int> sorted (r->values);
		std::sort (sorted.begin (), sorted.end ());
		for (int i = 0; i < 100; ++i) {
			EXPECT_EQ (sorted[i], i);
		}
		/* the unregistered sender's calls keep their order */
		std::vector<int> mine;
		for (int v : r->values) {
			if (v < 50) {
				mine.push_back (v);
			}
		}
		EXPECT_TRUE (std::is_sorted (mine.begin (), mine.end ()));
		for (bool b : r->in_loop) {
			EXPECT_TRUE (b);
		}
		delete r;
	});
}

TEST (CrossThread, CallFromTheLoopThreadRunsInsideTheEmission)
{
	ThreadLoop loop;
	Signal1<void, int> sig;
	Receiver* r = new Receiver;
	run_in_loop (loop, [&] () {
		sig.connect (
			r->connections, invalidator (*r), [r] (int v) { r->got (v); }, &loop);
		sig (7);
		/* already run, before the emission returned */
		ASSERT_EQ (r->values.size (), 1u);
		EXPECT_EQ (r->values[0], 7);
		delete r;
	});
}

TEST (CrossThread, CallForAGoneReceiverNeverRunsAndReleasesItsCopies)
{
	ThreadLoop loop;
	Signal1<void, boost::shared_ptr<int>> sig;
	std::atomic<int> runs (0);
	boost::shared_ptr<int> payload (new int (5));

	Receiver* r = new Receiver;
	run_in_loop (loop, [&] () {
		sig.connect (
			r->connections, invalidator (*r), [&runs] (boost::shared_ptr<int>) { ++runs; }, &loop);
	});

	/* the receiver goes, in the loop's thread, before the calls are served */
	Gate gate;
	gate.close_on (loop, [r] () { delete r; });
	sig (payload);
	sig (payload);
	EXPECT_EQ (payload.use_count (), 3); /* the two queued calls hold copies */
	gate.open ();
	flush (loop);

	EXPECT_EQ (runs.load (), 0);
	EXPECT_EQ (payload.use_count (), 1);
}

TEST (CrossThread, ValuesAreCopiedAtEmission)
{
	ThreadLoop loop;
	Signal1<void, std::string const&> sig;
	std::string seen;
	ScopedConnection c;
	sig.connect (
		c, 0, [&seen] (std::string const& s) { seen = s; }, &loop); /* null record: still posted */

	Gate gate;
	gate.close_on (loop);
	std::string text ("before");
	sig (text);
	text = "after";
	gate.open ();
	flush (loop);
	EXPECT_EQ (seen, "before");
}

TEST (CrossThread, RecordsAreFreedOnceNothingNamesThem)
{
	ThreadLoop loop;
	Signal0<void> sig;
	size_t const before = EventLoop::invalidated_record_count ();
	run_in_loop (loop, [&] () {
		for (int i = 0; i < 10; ++i) {
			Receiver r;
			sig.connect (
				r.connections, invalidator (r), [] () {}, &loop);
		}
	});
	/* every receiver left a record behind; sweeps in later passes free them */
	for (int i = 0; i < 4; ++i) {
		flush (loop);
	}
	EXPECT_LE (EventLoop::invalidated_record_count (), before);
	EXPECT_TRUE (sig.empty ());
}

TEST (CrossThread, ThreadsMadeByTheLibraryRegisterAndPost)
{
	ThreadLoop loop;
	Signal1<void, int> sig;
	std::atomic<int> sum (0);
	ScopedConnection c;
	sig.connect (
		c, 0, [&sum] (int v) { sum += v; }, &loop);

	struct Arg {
		Signal1<void, int>* sig;
		std::string name;
	} arg = { &sig, "" };
	pthread_t t;
	ASSERT_EQ (pthread_create_and_store (
			   "poster", &t,
			   [] (void* p) -> void* {
				   Arg* a = static_cast<Arg*> (p);
				   a->name = pthread_name ();
				   for (int i = 1; i <= 10; ++i) {
					   (*a->sig) (i);
				   }
				   return 0;
			   },
			   &arg),
		   0);
	pthread_join (t, 0);
	flush (loop);
	EXPECT_EQ (arg.name, "poster");
	EXPECT_EQ (sum.load (), 55);
}

TEST (CrossThread, RequestsRunInAnAttachedMainContext)
{
	/* the GUI's way: this thread runs the context itself */
	RequestLoop loop ("attached");
	Glib::RefPtr<Glib::MainContext> ctx = Glib::MainContext::create ();
	std::atomic<bool> posted (false);
	int got = 0;

	Signal1<void, int> sig;
	ScopedConnection c;
	sig.connect (
		c, 0, [&got] (int v) { got = v; }, &loop);

	std::thread emitter ([&] () {
		sig (42);
		posted = true;
	});
	emitter.join ();
	EXPECT_EQ (got, 0); /* queued: nobody has run the context yet */

	loop.attach_to_main_context (ctx);
	while (got == 0) {
		ctx->iteration (true);
	}
	EXPECT_EQ (got, 42);
	sig (43); /* now this is the loop's thread: at once */
	EXPECT_EQ (got, 43);
	loop.detach_from_main_context ();
}

TEST (CrossThread, PointerArgumentsAtRunTime)
{
	/* a shared pointer keeps its object until the call has run; a weak one
	   does not, and the receiver finds it expired */
	ThreadLoop loop;
	Signal2<void, boost::shared_ptr<int>, boost::weak_ptr<int>> sig;
	long strong_seen = 0;
	bool expired_seen = false;
	ScopedConnection c;
	sig.connect (
		c, 0,
		[&] (boost::shared_ptr<int> s, boost::weak_ptr<int> w) {
			strong_seen = s.use_count ();
			expired_seen = w.expired ();
		},
		&loop);

	boost::shared_ptr<int> strong (new int (1));
	boost::shared_ptr<int> weak_target (new int (2));
	Gate gate;
	gate.close_on (loop);
	sig (strong, weak_target);
	EXPECT_EQ (strong.use_count (), 2);
	EXPECT_EQ (weak_target.use_count (), 1);
	weak_target.reset ();
	gate.open ();
	flush (loop);

	EXPECT_GE (strong_seen, 2); /* ours and at least the queued call's */
	EXPECT_TRUE (expired_seen);
	EXPECT_EQ (strong.use_count (), 1);
}

TEST (CrossThread, LoopDestroyedWithQueuedCallsLetsGoOfThem)
{
	boost::shared_ptr<int> payload (new int (3));
	Receiver* r = new Receiver;
	EventLoop::InvalidationRecord* ir = invalidator (*r);
	{
		RequestLoop loop ("never run");
		Signal1<void, boost::shared_ptr<int>> sig;
		ScopedConnection c;
		sig.connect (
			c, ir, [] (boost::shared_ptr<int>) {}, &loop);
		std::thread t ([&] () {
			EventLoop::pre_register ("poster", 4);
			for (int i = 0; i < 10; ++i) {
				sig (payload); /* ring and overflow list */
			}
		});
		t.join ();
		EXPECT_EQ (loop.queued_requests (), 10u);
		EXPECT_EQ (ir->pending.load (), 10);
	}
	EXPECT_EQ (payload.use_count (), 1);
	EXPECT_EQ (ir->pending.load (), 0);
	delete r;
}
