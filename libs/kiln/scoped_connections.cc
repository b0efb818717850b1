/*
 * Ties signal connections to the lifetime of their holder, either one at a time or in a
 * mutex-guarded list that disconnects its entries when dropped or destroyed.
 */
#include <kiln/scoped_connections.h>

using namespace Kiln;

ScopedConnection::~ScopedConnection ()
{
	disconnect ();
}

ScopedConnection&
ScopedConnection::operator= (UnscopedConnection const& c)
{
	if (_c == c) {
		return *this;
	}
	disconnect ();
	_c = c;
	return *this;
}

void
ScopedConnection::disconnect ()
{
	if (_c) {
		_c->disconnect ();
	}
}

ScopedConnectionList::~ScopedConnectionList ()
{
	drop_connections ();
}

void
ScopedConnectionList::add_connection (UnscopedConnection const& c)
{
	std::lock_guard<std::mutex> lm (_mutex);
	_list.push_back (c);
}

void
ScopedConnectionList::drop_connections ()
{
	std::list<UnscopedConnection> l;
	{
		// Emptied under the lock but disconnected outside it, so a disconnect that leads back to
		// this list cannot deadlock on _mutex.
		std::lock_guard<std::mutex> lm (_mutex);
		l.swap (_list);
	}
	for (auto& c : l) {
		c->disconnect ();
	}
}

bool
ScopedConnectionList::empty () const
{
	std::lock_guard<std::mutex> lm (_mutex);
	return _list.empty ();
}
