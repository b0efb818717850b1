/* Kiln::Configuration: the base of the option stores (the engine's
   program-wide and session configurations, the GUI configuration), so that
   option editors can bind to any of them and follow ParameterChanged, which
   carries the key of every option that changed.

   Setters run in the owner's thread (the GUI thread for the GUI's stores);
   ParameterChanged is emitted in the setter's thread. */

#ifndef KILN_CONFIGURATION_H
#define KILN_CONFIGURATION_H

#include <string>

#include <boost/function.hpp>

#include "kiln/signals.h"
#include "kiln/stateful.h"

namespace Kiln {

class Configuration : public Stateful
{
public:
	Configuration () {}
	virtual ~Configuration () {}

	/* calls the functor with the key of every option */
	virtual void map_parameters (boost::function<void (std::string)>&) = 0;
	virtual int set_state (XMLNode const&, int) = 0;
	virtual XMLNode& get_state () = 0;
	/* a new node of Option children, owned by the caller */
	virtual XMLNode& get_variables () = 0;
	/* loads every option the node holds; announces nothing */
	virtual void set_variables (XMLNode const&) = 0;

	Signal1<void, std::string> ParameterChanged;
};

} // namespace Kiln

#endif
