/* PortManager: the engine's registry of ports. For now it carries the
 * failure a port registration reports; the dummy back end registers no
 * device ports.
 *
 * Any thread may construct and throw the exception. */
#pragma once

#include <stdexcept>
#include <string>

namespace SORREL {

class PortManager
{
public:
	class PortRegistrationFailure : public std::runtime_error {
	public:
		explicit PortRegistrationFailure (std::string const& why = "port registration failed")
			: std::runtime_error (why) {}
	};

	virtual ~PortManager () {}
};

} // namespace SORREL
