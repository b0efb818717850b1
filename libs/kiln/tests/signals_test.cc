/* Same-thread signal behaviour: emission order and results, connecting and
   disconnecting from inside slots, scoped connections, teardown. */

#include <stdexcept>
#include <string>
#include <vector>

#include <boost/bind/bind.hpp>
#include <gtest/gtest.h>
#include <sigc++/trackable.h>

#include <kiln/signals.h>

using namespace Kiln;

namespace {

// Slots are bound to a plain pointer to this object, so it has to outlive every emission that can
// still reach it.
struct Receiver : public sigc::trackable {
	std::vector<int> calls;
	void note (int v) { calls.push_back (v); }
};

} // namespace

TEST (Signals, EmptySignalEmitsNothing)
{
	Signal0<void> s0;
	s0 ();
	EXPECT_TRUE (s0.empty ());

	Signal1<bool, int> sb;
	boost::optional<bool> r = sb (3);
	// Tests for the absence of a result, not for a false one: the optional keeps "no slot ran"
	// apart from "a slot returned false".
	EXPECT_FALSE (r);
	EXPECT_EQ (sb.size (), 0u);
}

TEST (Signals, ConnectionOutlivingItsSignalAndOneMadeAfterEmissions)
{
	Receiver rx;
	// Declared outside the block so that the handle is still there after the signal has been
	// destroyed.
	ScopedConnection late;
	{
		Signal1<void, int> s;
		s (1);
		s.connect_same_thread (late, boost::bind (&Receiver::note, &rx, boost::placeholders::_1));
		EXPECT_EQ (s.size (), 1u);
		s (2);
	}
	/* the signal is gone: the handle ends without reaching it */
	late.disconnect ();
	// The 1 was emitted before anything was connected and is not replayed, so only the 2 was
	// noted.
	EXPECT_EQ (rx.calls, std::vector<int> ({ 2 }));
}

TEST (Signals, ResultIsThatOfTheSlotCalledLast)
{
	Signal1<int, int> s;
	ScopedConnectionList l;
	std::vector<int> order;
	for (int k = 1; k <= 4; ++k) {
		s.connect_same_thread (l, [k, &order] (int a) {
			order.push_back (k);
			return a * 10 + k;
		});
	}
	boost::optional<int> r = s (7);
	ASSERT_EQ (order.size (), 4u);
	ASSERT_TRUE (r);
	// No particular call order is assumed: each slot returns 70 + k, so if slot 3 ran last the
	// result must be 73.
	EXPECT_EQ (*r, 70 + order.back ());
}

TEST (Signals, OrderIsTheSameForEveryEmission)
{
	Signal0<void> s;
	ScopedConnectionList l;
	std::vector<int> order;
	for (int k = 0; k < 16; ++k) {
		s.connect_same_thread (l, [k, &order] () { order.push_back (k); });
	}
	s ();
	// Copied before clear (), because the same slots write the second pass into the same vector.
	std::vector<int> first (order);
	order.clear ();
	s ();
	EXPECT_EQ (first, order);
	EXPECT_EQ (first.size (), 16u);
}

TEST (Signals, ArgumentsReachEverySlot)
{
	Signal5<void, int, std::string, double, char, bool> s;
	ScopedConnection c;
	std::string seen;
	s.connect_same_thread (c, [&seen] (int a, std::string b, double d, char e, bool f) {
		seen = std::to_string (a) + b + std::to_string (int (d)) + e + (f ? "T" : "F");
	});
	s (4, "x", 2.0, 'q', true);
	EXPECT_EQ (seen, "4x2qT");
}

TEST (Signals, SlotsDisconnectingEachOtherDuringEmission)
{
	/* every slot ends all the others: only the first in map order runs */
	Signal0<void> s;
	std::vector<boost::shared_ptr<ScopedConnection>> held;
	int calls = 0;
	for (int k = 0; k < 5; ++k) {
		// All five handles exist before any slot is connected, since each slot reaches through
		// held to the other four.
		held.push_back (boost::shared_ptr<ScopedConnection> (new ScopedConnection));
	}
	for (int k = 0; k < 5; ++k) {
		s.connect_same_thread (*held[k], [&calls, &held, k] () {
			++calls;
			for (int j = 0; j < 5; ++j) {
				if (j != k) {
					held[j]->disconnect ();
				}
			}
		});
	}
	// The emission has to check each slot again just before calling it. The first one removes four
	// others that were connected when the pass began, and calling any of those would raise calls
	// above 1.
	s ();
	EXPECT_EQ (calls, 1);
	EXPECT_EQ (s.size (), 1u);
}

TEST (Signals, SlotDisconnectingItself)
{
	Signal0<void> s;
	ScopedConnection c;
	int calls = 0;
	s.connect_same_thread (c, [&] () {
		++calls;
		// The connection ends while its own slot is still running, so the emission has to cope
		// with losing the entry it is on.
		c.disconnect ();
	});
	s ();
	s ();
	EXPECT_EQ (calls, 1);
	EXPECT_TRUE (s.empty ());
}

TEST (Signals, SlotConnectedDuringEmissionRunsNextTime)
{
	Signal0<void> s;
	ScopedConnectionList l;
	int inner = 0;
	bool added = false;
	s.connect_same_thread (l, [&] () {
		if (!added) {
			// Set before the nested emission, which calls this slot again; otherwise it would
			// connect and emit without end.
			added = true;
			s.connect_same_thread (l, [&] () { ++inner; });
			s (); /* re-entrant emission is allowed too */
		}
	});
	s ();
	// The nested pass starts after the connection was made and runs the new slot once. The outer
	// pass, already under way, must not pick it up, or inner would be 2 here.
	EXPECT_EQ (inner, 1); /* from the nested emission only */
	s ();
	EXPECT_EQ (inner, 2);
}

TEST (Signals, ThrowingSlotEndsEmissionAndLeavesSignalUsable)
{
	Signal0<void> s;
	ScopedConnectionList l;
	int ok = 0;
	s.connect_same_thread (l, [] () { throw std::runtime_error ("boom"); });
	EXPECT_THROW (s (), std::runtime_error);
	// Removes the throwing slot, so that the next emission shows whether the signal itself
	// survived the exception.
	l.drop_connections ();
	s.connect_same_thread (l, [&] () { ++ok; });
	s ();
	EXPECT_EQ (ok, 1);

	// An empty function is accepted when connecting and throws only when called. ok was checked
	// earlier, so it does not matter whether the counting slot runs before the throw.
	s.connect_same_thread (l, boost::function<void ()> ());
	EXPECT_THROW (s (), boost::bad_function_call);
}

TEST (Signals, ConnectionListDropsEverything)
{
	Signal1<void, int> s;
	Receiver r;
	{
		ScopedConnectionList l;
		s.connect_same_thread (l, boost::bind (&Receiver::note, &r, boost::placeholders::_1));
		s.connect_same_thread (l, boost::bind (&Receiver::note, &r, boost::placeholders::_1));
		s (1);
		EXPECT_EQ (r.calls.size (), 2u); /* same slot twice: two connections */
		l.drop_connections ();
		EXPECT_TRUE (s.empty ());
		// The list can be used again after dropping its connections. This one is ended by the
		// list's destructor, which the check after the block relies on.
		s.connect_same_thread (l, boost::bind (&Receiver::note, &r, boost::placeholders::_1));
	}
	EXPECT_TRUE (s.empty ());
	s (2);
	EXPECT_EQ (r.calls.size (), 2u);
}

TEST (ScopedConnection, Assignment)
{
	Signal0<void> s;
	ScopedConnection c;
	int a = 0, b = 0;

	s.connect_same_thread (c, [&] () { ++a; });
	// A second handle to the same connection, kept so that its state can still be asked for once c
	// holds another.
	UnscopedConnection first = c.the_connection ();
	// Assignment must notice that both sides are the same connection; ending the old one first
	// would disconnect the one being kept.
	c = first; /* the same connection: nothing changes */
	s ();
	EXPECT_EQ (a, 1);
	EXPECT_TRUE (first->connected ());

	s.connect_same_thread (c, [&] () { ++b; }); /* replaces the first */
	EXPECT_FALSE (first->connected ());
	EXPECT_EQ (s.size (), 1u);
	s ();
	EXPECT_EQ (a, 1);
	EXPECT_EQ (b, 1);

	// Assigning an empty handle still ends the connection held until now.
	c = UnscopedConnection ();
	EXPECT_TRUE (s.empty ());
	EXPECT_FALSE (c.connected ());
	c.disconnect (); /* empty: nothing to do */
}

TEST (InvalidationRecord, UseCountFollowsConnections)
{
	Receiver r;
	EventLoop::InvalidationRecord* ir = invalidator (r);
	Signal0<void> s;
	ScopedConnection c1, c2;

	// _connect () takes the record directly, so the count can be followed without an event loop.
	c1 = s._connect (ir, [] () {});
	EXPECT_EQ (ir->use_count.load (), 1);
	c2 = s._connect (ir, [] () {});
	EXPECT_EQ (ir->use_count.load (), 2);

	c2.disconnect ();
	// The count falls once per connection, not once per call. A second decrement would give 0
	// while c1 still uses the record.
	c2.disconnect (); /* the second reaches nothing */
	EXPECT_EQ (ir->use_count.load (), 1);

	ScopedConnection plain;
	s.connect_same_thread (plain, [] () {});
	plain.disconnect ();
	// A connection made without a record leaves the count of this one alone.
	EXPECT_EQ (ir->use_count.load (), 1);
}

TEST (InvalidationRecord, TeardownDropsEachReferenceOnce)
{
	Receiver r;
	EventLoop::InvalidationRecord* ir = invalidator (r);
	// Both holders outlive the signal, so its teardown has to release the references and their
	// later disconnects must find nothing left to release.
	ScopedConnection held;
	ScopedConnectionList list;
	{
		Signal1<void, int> s;
		held = s._connect (ir, [] (int) {});
		list.add_connection (s._connect (ir, [] (int) {}));
		list.add_connection (s._connect (0, [] (int) {}));
		// Three connections but a count of 2, as the one with a null record adds nothing.
		EXPECT_EQ (ir->use_count.load (), 2);
	}
	EXPECT_EQ (ir->use_count.load (), 0);
	EXPECT_FALSE (held.connected ());
	held.disconnect ();
	list.drop_connections ();
	// A second release by held or list would have taken the count to -1.
	EXPECT_EQ (ir->use_count.load (), 0);
}

namespace {

/* A loop whose own thread is every thread: calls run at once. */
struct ImmediateLoop : public EventLoop {
	ImmediateLoop ()
		: EventLoop ("immediate")
	{
	}
	~ImmediateLoop () { withdraw (); }
	bool call_slot (InvalidationRecord* ir, boost::function<void ()> const& f) override
	{
		// Stored before the failure check, so the record is noted even when the call is refused.
		last_record = ir;
		if (fail) {
			throw std::runtime_error ("queue full");
		}
		f ();
		return true;
	}
	Glib::Threads::Mutex& slot_invalidation_mutex () override { return m; }
	Glib::Threads::Mutex m;
	InvalidationRecord* last_record = 0;
	// When set, call_slot () throws without running the function, as a loop that cannot queue
	// would.
	bool fail = false;
};

} // namespace

TEST (CrossThreadConnect, RecordNamesTheLastLoopAndReachesCallSlot)
{
	ImmediateLoop a, b;
	Receiver r;
	EventLoop::InvalidationRecord* ir = invalidator (r);
	Signal1<void, int> s;
	ScopedConnectionList l;

	s.connect (
		l, ir, [&r] (int v) { r.note (v); }, &a);
	EXPECT_EQ (ir->event_loop.load (), &a);
	s.connect (
		l, ir, [&r] (int v) { r.note (v); }, &b);
	EXPECT_EQ (ir->event_loop.load (), &b); /* replaced */
	EXPECT_EQ (ir->use_count.load (), 2);

	s (3);
	EXPECT_EQ (r.calls, (std::vector<int> { 3, 3 }));
	// The record names b by now, yet the first connection still delivers through a: the loop is
	// fixed for each connection.
	EXPECT_EQ (a.last_record, ir);
	l.drop_connections ();
	EXPECT_EQ (ir->use_count.load (), 0);
}

TEST (CrossThreadConnect, FailingCallSlotReachesTheEmitterAndLeaksNothing)
{
	ImmediateLoop loop;
	loop.fail = true;
	Signal1<void, boost::shared_ptr<int>> s;
	ScopedConnection c;
	s.connect (
		c, 0, [] (boost::shared_ptr<int>) {}, &loop);
	boost::shared_ptr<int> p (new int (1));
	EXPECT_THROW (s (p), std::runtime_error);
	// The copies of p made for the call must be gone once the exception has left the emission;
	// only the test's own pointer remains.
	EXPECT_EQ (p.use_count (), 1);
	loop.fail = false;
	s (p);
	EXPECT_EQ (p.use_count (), 1);
}

TEST (Signals, SlotMayDestroyTheSignalItRunsFrom)
{
	/* an owner deleting itself from one of its own signal's slots */
	struct Owner {
		Signal0<void> Done;
	};
	Owner* o = new Owner;
	ScopedConnectionList l;
	int calls = 0;
	// Several slots, so that entries are still waiting when the first call destroys the signal.
	// Going on to another would delete o twice.
	for (int k = 0; k < 6; ++k) {
		o->Done.connect_same_thread (l, [&] () {
			++calls;
			delete o;
		});
	}
	(o->Done) ();
	EXPECT_EQ (calls, 1);  /* the emission ended with the signal */
	l.drop_connections (); /* the connections know their signal is gone */
}
