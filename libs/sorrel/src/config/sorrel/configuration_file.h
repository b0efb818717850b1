/* SORREL::ConfigurationFile: the base of the engine's configurations
   (RCConfiguration, SessionConfiguration): reading and writing the file a
   configuration keeps its options in.

   Non-audio threads; loading and saving do file I/O and allocate. */

#ifndef SORREL_CONFIGURATION_FILE_H
#define SORREL_CONFIGURATION_FILE_H

#include <string>
#include <vector>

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
	   file keeps the defaults. Of a damaged one, what can be read applies
	   and its text is kept beside it (<file>.damaged), with a message on
	   Kiln::error that load_problem() keeps for the user to be shown.
	   0 when applied or absent, -1 otherwise. */
	int load_state ();
	int load_state (std::string const& path);
	/* what the last load found wrong with the file, or "" */
	std::string const& load_problem () const { return _load_problem; }
	/* writes get_state() atomically; 0 on success, -1 with a message,
	   also for the file of the last load when it could not be read and
	   its text could not be kept aside */
	int save_state ();
	int save_state (std::string const& path);

	/* where the file is by default (empty without a configuration folder) */
	virtual std::string file_path () const = 0;

	/* the key of every option, in the order of its list */
	void map_parameters (boost::function<void (std::string)>&) override;
	/* a new "Config" node of every option */
	XMLNode& get_variables () override;
	/* applies the options the node holds, announcing each one it set */
	void set_variables (XMLNode const&) override;

protected:
	/* from the constructor: each option once, in the order of its list */
	void add_variable (Kiln::ConfigVariableBase&);

	/* what the file is, for messages: "configuration", "session defaults" */
	virtual char const* file_description () const = 0;

	/* applies one variable from an "Option" list; true when the node held
	   it. A value the variable cannot take is reported and skipped. */
	static bool set_variable_from_node (Kiln::ConfigVariableBase& var, XMLNode const& node);

private:
	void salvage (std::string const& path, std::string const& damage);
	std::string _load_problem;
	/* the derived configuration's own members */
	std::vector<Kiln::ConfigVariableBase*> _variables;
	/* a file the last load could neither read nor keep aside: a save
	 * over it would lose it */
	std::string _not_saved_over;
};

} // namespace SORREL

#endif
