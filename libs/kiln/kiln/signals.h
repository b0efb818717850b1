/* Signal0 .. Signal5: signals with zero to five arguments.

   A signal keeps an ordered map from connection handle to slot function.
   Emission copies the map under the signal's mutex, then calls each entry
   that is still connected, with no lock held, so slots may connect,
   disconnect and emit freely; a slot connected during an emission first
   runs at the next one. Slots run in the map's order (by handle), not in
   the order of connection.

   connect() with an event loop stores a call of compositor(), which binds
   copies of the emitted values into a call posted to the loop: it runs at
   once when the emitter is the loop's own thread, later in the loop's
   thread otherwise, and never once the receiver's record is invalid.
   connect_same_thread() runs the slot inside the emission.

   The map and its mutex live in a block that each emission shares, so a
   slot may destroy the signal it was called from (an owner deleting
   itself): the emission then ends after that slot. Emitting must not
   begin on a signal that is being destroyed. The block is made by the
   first connection: most signals of a big session (its regions', their
   lists') are never connected to, and cost neither a block nor its
   freeing.

   Any thread may connect, emit and disconnect. Emission allocates (the map
   copy) unless nothing is connected; do not emit from the audio thread.
   The mutexes are std::mutex so that the thread checker sees them. */

#ifndef KILN_SIGNALS_H
#define KILN_SIGNALS_H

#include <list>
#include <map>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

#include <boost/function.hpp>
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <kiln/connection.h>
#include <kiln/event_loop.h>
#include <kiln/optional_last_value.h>
#include <kiln/scoped_connections.h>

namespace Kiln {

template <typename R, typename C, typename... A>
class SignalN : public SignalBase
{
public:
	typedef boost::function<R (A...)> slot_function_type;
	typedef typename C::result_type result_type;

	SignalN () {}
	~SignalN ();

	/* Enters f as it is; the building block of the connects. */
	UnscopedConnection _connect (EventLoop::InvalidationRecord* ir, slot_function_type f);

	/* cross-thread: f runs in event_loop's thread */
	void connect (ScopedConnectionList& clist, EventLoop::InvalidationRecord* ir, slot_function_type const& f,
		      EventLoop* event_loop)
	{
		clist.add_connection (_connect (ir, stored_slot (f, event_loop, ir)));
	}

	void connect (ScopedConnection& c, EventLoop::InvalidationRecord* ir, slot_function_type const& f,
		      EventLoop* event_loop)
	{
		c = _connect (ir, stored_slot (f, event_loop, ir));
	}

	/* f runs in the emitting thread */
	void connect_same_thread (ScopedConnectionList& clist, slot_function_type const& f)
	{
		clist.add_connection (_connect (0, f));
	}

	void connect_same_thread (ScopedConnection& c, slot_function_type const& f) { c = _connect (0, f); }

	/* the posted-call builder that a cross-thread connection stores */
	static void compositor (slot_function_type f, EventLoop* event_loop, EventLoop::InvalidationRecord* ir, A... a)
	{
		/* values are captured by copy, references included, so the receiver
		   sees them as they were at emission */
		event_loop->call_slot (ir, [f, a...] () mutable { f (a...); });
	}

	result_type operator() (A... a);

	bool empty () const
	{
		boost::shared_ptr<Core> const c (core ());
		if (!c) {
			return true;
		}
		std::lock_guard<std::mutex> lm (c->mutex);
		return c->slots.empty ();
	}

	size_t size () const
	{
		boost::shared_ptr<Core> const c (core ());
		if (!c) {
			return 0;
		}
		std::lock_guard<std::mutex> lm (c->mutex);
		return c->slots.size ();
	}

	void disconnect (boost::shared_ptr<Connection> c) override;

private:
	typedef std::map<boost::shared_ptr<Connection>, slot_function_type> Slots;

	static slot_function_type stored_slot (slot_function_type const& f, EventLoop* event_loop,
					       EventLoop::InvalidationRecord* ir)
	{
		if (ir) {
			ir->event_loop = event_loop;
		}
		return [f, event_loop, ir] (A... a) { compositor (f, event_loop, ir, a...); };
	}

	struct Core {
		Core ()
			: dead (false)
		{
		}
		std::mutex mutex;
		Slots slots;
		bool dead; /* the signal has been destroyed */
	};

	/* false once c is gone, or the signal is */
	static bool still_connected (Core& core, boost::shared_ptr<Connection> const& c)
	{
		std::lock_guard<std::mutex> lm (core.mutex);
		return !core.dead && core.slots.find (c) != core.slots.end ();
	}

	/* the block, or null before the first connection */
	boost::shared_ptr<Core> core () const { return boost::atomic_load (&_core); }
	/* the block, made if there is none yet: by one thread of any that
	 * connect at once */
	boost::shared_ptr<Core> made_core ()
	{
		boost::shared_ptr<Core> c (core ());
		if (!c) {
			boost::shared_ptr<Core> fresh (boost::make_shared<Core> ());
			if (boost::atomic_compare_exchange (&_core, &c, fresh)) {
				c = fresh;
			}
		}
		return c;
	}

	boost::shared_ptr<Core> _core;
};

template <typename R, typename C, typename... A>
UnscopedConnection
SignalN<R, C, A...>::_connect (EventLoop::InvalidationRecord* ir, slot_function_type f)
{
	UnscopedConnection c (new Connection (this, ir));
	boost::shared_ptr<Core> const core (made_core ());
	/* the function moves in: only the node is made under the lock */
	std::lock_guard<std::mutex> lm (core->mutex);
	core->slots.emplace (c, std::move (f));
	return c;
}

template <typename R, typename C, typename... A>
typename SignalN<R, C, A...>::result_type
SignalN<R, C, A...>::operator() (A... a)
{
	/* after the first slot runs, `this` may be gone: only core is used */
	boost::shared_ptr<Core> core (this->core ());
	Slots s;
	if (core) {
		std::lock_guard<std::mutex> lm (core->mutex);
		s = core->slots;
	}

	if constexpr (std::is_void<R>::value) {
		for (auto const& e : s) {
			if (still_connected (*core, e.first)) {
				e.second (a...);
			}
		}
	} else {
		std::list<R> r;
		for (auto const& e : s) {
			if (still_connected (*core, e.first)) {
				r.push_back (e.second (a...));
			}
		}
		C combiner;
		return combiner (r.begin (), r.end ());
	}
}

template <typename R, typename C, typename... A>
void
SignalN<R, C, A...>::disconnect (boost::shared_ptr<Connection> c)
{
	if (boost::shared_ptr<Core> const core = this->core ()) {
		std::lock_guard<std::mutex> lm (core->mutex);
		core->slots.erase (c);
	}
	if (c->invalidation_record ()) {
		c->invalidation_record ()->unref ();
	}
}

template <typename R, typename C, typename... A>
SignalN<R, C, A...>::~SignalN ()
{
	/* Detached entries leave the map as we go, so a retry never drops a
	   record reference twice. A busy connection is being disconnected by
	   another thread, which needs our mutex to finish: let it. */
	Slots gone;
	boost::shared_ptr<Core> const core (this->core ());
	if (!core) {
		/* never connected to */
		return;
	}
	for (;;) {
		std::unique_lock<std::mutex> lm (core->mutex);
		core->dead = true;
		Slots& slots (core->slots);
		typename Slots::iterator i = slots.begin ();
		while (i != slots.end ()) {
			if (!i->first->detach_from_signal ()) {
				break;
			}
			gone.insert (*i);
			i = slots.erase (i);
		}
		if (slots.empty ()) {
			break;
		}
		lm.unlock ();
		std::this_thread::yield ();
	}
	/* gone: slot functions and handles are released with no lock held */
}

/* The spelled-out forms, with the combiner last as callers write them. */

template <typename R, typename C = OptionalLastValue<R>>
using Signal0 = SignalN<R, C>;

template <typename R, typename A1, typename C = OptionalLastValue<R>>
using Signal1 = SignalN<R, C, A1>;

template <typename R, typename A1, typename A2, typename C = OptionalLastValue<R>>
using Signal2 = SignalN<R, C, A1, A2>;

template <typename R, typename A1, typename A2, typename A3, typename C = OptionalLastValue<R>>
using Signal3 = SignalN<R, C, A1, A2, A3>;

template <typename R, typename A1, typename A2, typename A3, typename A4, typename C = OptionalLastValue<R>>
using Signal4 = SignalN<R, C, A1, A2, A3, A4>;

template <typename R, typename A1, typename A2, typename A3, typename A4, typename A5,
	  typename C = OptionalLastValue<R>>
using Signal5 = SignalN<R, C, A1, A2, A3, A4, A5>;

} // namespace Kiln

#endif
