/* SessionHandlePtr: mix-in of every object that follows the current
 * session; it keeps the session pointer and the connections to its
 * signals, which go when the session goes.
 *
 * The thread of its owner (the GUI thread, or a tool's main thread). */
#pragma once

#include <kiln/scoped_connections.h>

namespace SORREL {

class Session;

class SessionHandlePtr
{
public:
	SessionHandlePtr () {}
	explicit SessionHandlePtr (Session* s);
	virtual ~SessionHandlePtr () {}

	virtual void set_session (Session*);
	virtual void session_going_away ();

	Session* session () const { return _session; }

protected:
	Session* _session = nullptr;
	Kiln::ScopedConnectionList _session_connections;
};

} // namespace SORREL
