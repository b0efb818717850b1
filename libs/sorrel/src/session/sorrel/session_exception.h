/* SessionException: what a session refuses to be built or loaded with,
 * in words a user can act on. A plain value; any thread. */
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

} // namespace SORREL
