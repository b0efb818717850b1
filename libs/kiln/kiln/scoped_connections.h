/* ScopedConnection and ScopedConnectionList: tie signal connections to the
   lifetime of their owner.

   ScopedConnection holds one connection handle; assigning another handle
   or destroying the holder disconnects the held one. ScopedConnectionList
   keeps any number of handles and disconnects them all in
   drop_connections() or its destructor.

   A ScopedConnection is used by one thread at a time. A
   ScopedConnectionList may be added to and dropped from any thread; it
   locks briefly and allocates one node per connection. */

#ifndef KILN_SCOPED_CONNECTIONS_H
#define KILN_SCOPED_CONNECTIONS_H

#include <list>
#include <mutex>

#include <kiln/connection.h>

namespace Kiln {

class ScopedConnection
{
public:
	ScopedConnection () {}
	ScopedConnection (UnscopedConnection c)
		: _c (c)
	{
	}
	~ScopedConnection ();

	ScopedConnection& operator= (UnscopedConnection const& c);

	/* ends the held connection; the handle stays held */
	void disconnect ();

	bool connected () const { return _c && _c->connected (); }
	UnscopedConnection const& the_connection () const { return _c; }

	ScopedConnection (ScopedConnection const&) = delete;
	ScopedConnection& operator= (ScopedConnection const&) = delete;

private:
	UnscopedConnection _c;
};

class ScopedConnectionList
{
public:
	ScopedConnectionList () {}
	virtual ~ScopedConnectionList ();

	void add_connection (UnscopedConnection const& c);
	void drop_connections ();
	bool empty () const;

	ScopedConnectionList (ScopedConnectionList const&) = delete;
	ScopedConnectionList& operator= (ScopedConnectionList const&) = delete;

private:
	/* not held while disconnecting: a disconnect takes the signal's mutex,
	   and a slot running elsewhere may add to this list */
	mutable std::mutex _mutex;
	std::list<UnscopedConnection> _list;
};

} // namespace Kiln

#endif
