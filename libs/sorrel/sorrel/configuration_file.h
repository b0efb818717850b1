/* SORREL::ConfigurationFile: the base of the engine's configurations
   (RCConfiguration, SessionConfiguration): reading and writing the file a
   configuration keeps its options in.

   Non-audio threads; loading and saving do file I/O and allocate. */

#ifndef SORREL_CONFIGURATION_FILE_H
#define SORREL_CONFIGURATION_FILE_H

#include <string>

#include <kiln/configuration.h>

namespace Kiln {
class ConfigVariableBase;
}
class XMLNode;

namespace SORREL {

class ConfigurationFile : public Kiln::Configuration
{
public:
	/* reads the file (file_path() unless given) and applies it; a missing
	   file keeps the defaults, a damaged one too (with a message on
	   Kiln::error). 0 when applied or absent, -1 otherwise. */
	int load_state ();
	int load_state (std::string const& path);
	/* writes get_state() atomically; 0 on success, -1 with a message */
	int save_state ();
	int save_state (std::string const& path);

	/* where the file is by default (empty without a configuration folder) */
	virtual std::string file_path () const = 0;

protected:
	/* what the file is, for messages: "configuration", "session defaults" */
	virtual char const* file_description () const = 0;

	/* applies one variable from an "Option" list; true when the node held
	   it. A value the variable cannot take is reported and skipped. */
	static bool set_variable_from_node (Kiln::ConfigVariableBase& var, XMLNode const& node);
};

} // namespace SORREL

#endif
