/* SessionException: what a session refuses to be built or loaded with,
 * in words a user can act on, and SessionFailed, the kind the session
 * throws. A plain value; any thread. */
#pragma once

#include <stdexcept>
#include <string>

namespace SORREL {

class SessionException : public std::runtime_error
{
public:
	explicit SessionException (std::string const& what)
		: std::runtime_error (what)
	{
	}
};

/* a session, or a part of its state, cannot be built or loaded: what the
 * session and the layers below it throw (Session::Failed) */
class SessionFailed : public SessionException
{
public:
	explicit SessionFailed (std::string const& what)
		: SessionException (what)
	{
	}
};

} // namespace SORREL
