/* Connection, disconnection and teardown racing emissions in other threads. */

#include <atomic>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sigc++/trackable.h>

#include <kiln/signals.h>

#include "loop_fixture.h"

using namespace Kiln;

namespace {

struct Counter : public sigc::trackable {
	int hits = 0; /* loop thread only */
	ScopedConnectionList connections;
};

} // namespace

TEST (TeardownRace, ReceiversComeAndGoWhileAnotherThreadEmits)
{
	/* A call reaching a destroyed receiver would touch freed memory, which
	   the sanitizers report. Receivers live and die in the loop's thread. */
	ThreadLoop loop;
	Signal1<void, int> sig;
	std::atomic<bool> stop (false);
	std::atomic<int> emitted (0);

	std::thread emitter ([&] () {
		while (!stop) {
			sig (1);
			++emitted;
		}
	});

	for (int round = 0; round < 40; ++round) {
		Counter* c = 0;
		run_in_loop (loop, [&] () {
			c = new Counter;
			sig.connect (
				c->connections, invalidator (*c), [c] (int v) { c->hits += v; }, &loop);
		});
		int const target = emitted + 20;
		while (emitted < target) {
			std::this_thread::yield ();
		}
		run_in_loop (loop, [&] () { delete c; });
	}
	stop = true;
	emitter.join ();
	flush (loop);
	EXPECT_TRUE (sig.empty ());
}

TEST (TeardownRace, ConnectionListsDroppedWhileAnotherThreadEmits)
{
	Signal0<void> sig;
	std::atomic<bool> stop (false);
	std::atomic<int> calls (0);

	std::thread emitter ([&] () {
		while (!stop) {
			sig ();
		}
	});

	for (int round = 0; round < 200; ++round) {
		ScopedConnectionList l;
		for (int k = 0; k < 4; ++k) {
			sig.connect_same_thread (l, [&calls] () { ++calls; });
		}
		if (round % 2) {
			l.drop_connections ();
		}
	}
	stop = true;
	emitter.join ();
	EXPECT_TRUE (sig.empty ());
}

TEST (TeardownRace, SignalDestroyedWhileAnotherThreadDisconnects)
{
	/* the two take the same two mutexes in opposite orders */
	for (int round = 0; round < 50; ++round) {
		sigc::trackable receiver;
		EventLoop::InvalidationRecord* ir = invalidator (receiver);
		std::vector<std::unique_ptr<ScopedConnection>> held;
		Signal0<void>* sig = new Signal0<void>;
		for (int k = 0; k < 32; ++k) {
			held.emplace_back (new ScopedConnection);
			*held.back () = sig->_connect (ir, [] () {});
		}
		ASSERT_EQ (ir->use_count.load (), 32);

		std::atomic<bool> go (false);
		std::thread dropper ([&] () {
			while (!go) {
				std::this_thread::yield ();
			}
			for (auto& c : held) {
				c->disconnect ();
			}
		});
		go = true;
		delete sig;
		dropper.join ();
		/* each connection ended once, by one side or the other */
		EXPECT_EQ (ir->use_count.load (), 0);
	}
}

TEST (TeardownRace, SlotsConnectDisconnectAndEmitWhileOthersEmit)
{
	Signal1<void, int> sig;
	std::atomic<int> inner (0);
	ScopedConnectionList keep;

	/* a slot that grows and shrinks the signal and emits it again */
	sig.connect_same_thread (keep, [&] (int depth) {
		if (depth > 0) {
			ScopedConnection tmp;
			sig.connect_same_thread (tmp, [&inner] (int) { ++inner; });
			sig (depth - 1);
		}
	});

	std::vector<std::thread> ts;
	for (int t = 0; t < 4; ++t) {
		ts.emplace_back ([&] () {
			for (int i = 0; i < 200; ++i) {
				sig (2);
			}
		});
	}
	for (auto& t : ts) {
		t.join ();
	}
	EXPECT_GT (inner.load (), 0);
	EXPECT_EQ (sig.size (), 1u);
}

TEST (TeardownRace, SignalDestroyedWhileAnotherThreadIsInsideOneOfItsSlots)
{
	Signal0<void>* sig = new Signal0<void>;
	ScopedConnectionList l;
	std::promise<void> inside, destroyed;
	std::shared_future<void> destroyed_f (destroyed.get_future ());
	std::atomic<int> calls (0);
	for (int k = 0; k < 4; ++k) {
		sig->connect_same_thread (l, [&, destroyed_f] () {
			if (calls++ == 0) {
				inside.set_value ();
				destroyed_f.wait ();
			}
		});
	}
	std::thread emitter ([&] () { (*sig) (); });
	inside.get_future ().wait ();
	delete sig;
	destroyed.set_value ();
	emitter.join ();
	EXPECT_EQ (calls.load (), 1);
}

TEST (TeardownRace, FirstConnectionsFromManyThreadsAtOnceAllLand)
{
	/* a fresh signal makes its slot table on the first connection: every
	   one of several threads connecting first at once must land in the
	   same table, and emissions racing them see none or some, never a
	   torn one */
	const int threads = 8;
	for (int round = 0; round < 50; ++round) {
		Signal0<void> sig;
		std::atomic<int> hits (0);
		std::atomic<bool> go (false);
		std::vector<ScopedConnection> held (threads);
		std::vector<std::thread> ts;
		for (int t = 0; t < threads; ++t) {
			ts.emplace_back ([&, t] () {
				while (!go) {
					std::this_thread::yield ();
				}
				sig.connect_same_thread (held[t], [&hits] () { ++hits; });
			});
		}
		std::thread emitter ([&] () {
			while (!go) {
				std::this_thread::yield ();
			}
			for (int i = 0; i < 20; ++i) {
				sig ();
			}
		});
		go = true;
		for (auto& t : ts) {
			t.join ();
		}
		emitter.join ();
		ASSERT_EQ (sig.size (), (size_t) threads);
		hits = 0;
		sig ();
		EXPECT_EQ (hits.load (), threads);
	}
}
