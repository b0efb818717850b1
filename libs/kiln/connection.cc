/*
 * Ties one slot to its signal and guards the link with a mutex, so either side can cut it. The
 * invalidation record is counted as held, which keeps the sweep from deleting it before the
 * connection is gone.
 */
#include <kiln/connection.h>

using namespace Kiln;

Connection::Connection (SignalBase* b, EventLoop::InvalidationRecord* ir)
	: _signal (b)
	, _invalidation_record (ir)
{
	if (_invalidation_record) {
		_invalidation_record->ref ();
		_invalidation_record->holders.fetch_add (1);
	}
}

Connection::~Connection ()
{
	if (_invalidation_record) {
		_invalidation_record->holders.fetch_sub (1);
	}
}

void
Connection::disconnect ()
{
	std::lock_guard<std::mutex> lm (_mutex);
	if (_signal) {
		/* our own handle keeps us alive while the signal drops its one */
		boost::shared_ptr<Connection> self (shared_from_this ());
		_signal->disconnect (self);
		_signal = 0;
	}
}

bool
Connection::detach_from_signal ()
{
	// Does not wait, since disconnect() holds _mutex while it calls into the signal. False means
	// the link is untouched.
	std::unique_lock<std::mutex> lm (_mutex, std::try_to_lock);
	if (!lm.owns_lock ()) {
		return false;
	}
	if (_signal && _invalidation_record) {
		_invalidation_record->unref ();
	}
	_signal = 0;
	return true;
}

SignalBase*
Connection::signal () const
{
	std::lock_guard<std::mutex> lm (_mutex);
	return _signal;
}
