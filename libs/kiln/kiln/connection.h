/* SignalBase and Connection: one attachment of one slot to one signal.

   A Connection is made by a signal's _connect() and always owned through
   boost::shared_ptr handles: one held by the signal's slot map while the
   connection is live, others by ScopedConnection / ScopedConnectionList.
   It ends once, either by disconnect() (it leaves the slot map and drops its
   reference on the receiver's InvalidationRecord) or by the destruction of
   its signal (detach_from_signal); both leave signal() null for good.

   Lock order: disconnect() takes the connection's mutex, then the signal's;
   a signal's teardown holds its own mutex and only try-locks connections,
   backing off when one is busy, so the two may even race safely.

   Any thread; disconnect() locks briefly and never allocates. */

#ifndef KILN_CONNECTION_H
#define KILN_CONNECTION_H

#include <mutex>

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>

#include <kiln/event_loop.h>

namespace Kiln {

class Connection;

class SignalBase
{
public:
	SignalBase () {}
	virtual ~SignalBase () {}
	/* reached only through Connection::disconnect() */
	virtual void disconnect (boost::shared_ptr<Connection>) = 0;

	SignalBase (SignalBase const&) = delete;
	SignalBase& operator= (SignalBase const&) = delete;
};

class Connection : public boost::enable_shared_from_this<Connection>
{
public:
	Connection (SignalBase* b, EventLoop::InvalidationRecord* ir);
	~Connection ();

	/* ends the connection if its signal still exists; idempotent */
	void disconnect ();

	/* teardown side: forget the signal and drop the record reference.
	   Returns false, changing nothing, when the connection's mutex is
	   busy (a disconnect in progress); the signal then backs off. */
	bool detach_from_signal ();

	SignalBase* signal () const;
	EventLoop::InvalidationRecord* invalidation_record () const { return _invalidation_record; }
	bool connected () const { return signal () != 0; }

	Connection (Connection const&) = delete;
	Connection& operator= (Connection const&) = delete;

private:
	mutable std::mutex _mutex;
	SignalBase* _signal;
	EventLoop::InvalidationRecord* const _invalidation_record;
};

typedef boost::shared_ptr<Connection> UnscopedConnection;

} // namespace Kiln

#endif
