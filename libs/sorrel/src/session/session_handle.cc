/*
 * Holds a session pointer that turns null when that session emits DropReferences.
 */
#include "sorrel/session_handle.h"

#include <boost/bind/bind.hpp>

#include "sorrel/session.h"

namespace SORREL {

SessionHandlePtr::SessionHandlePtr (Session* s)
{
	set_session (s);
}

void
SessionHandlePtr::set_session (Session* s)
{
	// Without this, the previous session's DropReferences would later null the pointer to the new
	// one.
	_session_connections.drop_connections ();
	_session = s;
	if (s) {
		s->DropReferences.connect_same_thread (_session_connections,
						       boost::bind (&SessionHandlePtr::session_going_away, this));
	}
}

void
SessionHandlePtr::session_going_away ()
{
	_session = nullptr;
	_session_connections.drop_connections ();
}

} // namespace SORREL
