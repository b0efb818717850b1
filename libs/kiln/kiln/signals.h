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

   Any thread may connect, emit and disconnect. Emission allocates (the map
   copy) unless nothing is connected; do not emit from the audio thread.
   A signal must outlive its emissions in progress. */

#ifndef KILN_SIGNALS_H
#define KILN_SIGNALS_H

#include <list>
#include <map>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

#include <boost/function.hpp>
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
	void connect (ScopedConnectionList& clist, EventLoop::InvalidationRecord* ir,
	              slot_function_type const& f, EventLoop* event_loop)
	{
		clist.add_connection (_connect (ir, stored_slot (f, event_loop, ir)));
	}

	void connect (ScopedConnection& c, EventLoop::InvalidationRecord* ir,
	              slot_function_type const& f, EventLoop* event_loop)
	{
		c = _connect (ir, stored_slot (f, event_loop, ir));
	}

	/* f runs in the emitting thread */
	void connect_same_thread (ScopedConnectionList& clist, slot_function_type const& f)
	{
		clist.add_connection (_connect (0, f));
	}

	void connect_same_thread (ScopedConnection& c, slot_function_type const& f)
	{
		c = _connect (0, f);
	}

	/* the posted-call builder that a cross-thread connection stores */
	static void compositor (slot_function_type f, EventLoop* event_loop,
	                        EventLoop::InvalidationRecord* ir, A... a)
	{
		/* values are captured by copy, references included, so the receiver
		   sees them as they were at emission */
		event_loop->call_slot (ir, [f, a...] () mutable { f (a...); });
	}

	result_type operator() (A... a);

	bool empty () const
	{
		std::lock_guard<std::mutex> lm (_mutex);
		return _slots.empty ();
	}

	size_t size () const
	{
		std::lock_guard<std::mutex> lm (_mutex);
		return _slots.size ();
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

	bool still_connected (boost::shared_ptr<Connection> const& c) const
	{
		std::lock_guard<std::mutex> lm (_mutex);
		return _slots.find (c) != _slots.end ();
	}

	Slots _slots;
};

template <typename R, typename C, typename... A>
UnscopedConnection
SignalN<R, C, A...>::_connect (EventLoop::InvalidationRecord* ir, slot_function_type f)
{
	UnscopedConnection c (new Connection (this, ir));
	std::lock_guard<std::mutex> lm (_mutex);
	_slots[c] = f;
	return c;
}

template <typename R, typename C, typename... A>
typename SignalN<R, C, A...>::result_type
SignalN<R, C, A...>::operator() (A... a)
{
	Slots s;
	{
		std::lock_guard<std::mutex> lm (_mutex);
		s = _slots;
	}

	if constexpr (std::is_void<R>::value) {
		for (auto const& e : s) {
			if (still_connected (e.first)) {
				e.second (a...);
			}
		}
	} else {
		std::list<R> r;
		for (auto const& e : s) {
			if (still_connected (e.first)) {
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
	{
		std::lock_guard<std::mutex> lm (_mutex);
		_slots.erase (c);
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
	Slots dead;
	for (;;) {
		std::unique_lock<std::mutex> lm (_mutex);
		typename Slots::iterator i = _slots.begin ();
		while (i != _slots.end ()) {
			if (!i->first->detach_from_signal ()) {
				break;
			}
			dead.insert (*i);
			i = _slots.erase (i);
		}
		if (_slots.empty ()) {
			break;
		}
		lm.unlock ();
		std::this_thread::yield ();
	}
}

/* The spelled-out forms, with the combiner last as callers write them. */

template <typename R, typename C = OptionalLastValue<R> >
using Signal0 = SignalN<R, C>;

template <typename R, typename A1, typename C = OptionalLastValue<R> >
using Signal1 = SignalN<R, C, A1>;

template <typename R, typename A1, typename A2, typename C = OptionalLastValue<R> >
using Signal2 = SignalN<R, C, A1, A2>;

template <typename R, typename A1, typename A2, typename A3, typename C = OptionalLastValue<R> >
using Signal3 = SignalN<R, C, A1, A2, A3>;

template <typename R, typename A1, typename A2, typename A3, typename A4, typename C = OptionalLastValue<R> >
using Signal4 = SignalN<R, C, A1, A2, A3, A4>;

template <typename R, typename A1, typename A2, typename A3, typename A4, typename A5,
          typename C = OptionalLastValue<R> >
using Signal5 = SignalN<R, C, A1, A2, A3, A4, A5>;

} // namespace Kiln

#endif
