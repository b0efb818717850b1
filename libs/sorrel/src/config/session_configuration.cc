#include "sorrel/session_configuration.h"
#include "sorrel/sorrel.h"

#include <glibmm/miscutils.h>

#include <kiln/xml++.h>

#include "config_file.h"

namespace SORREL {

SessionConfiguration::SessionConfiguration ()
	: Configuration ()
#define CONFIG_VARIABLE(Type, var, name, value) , var (name, value)
#define CONFIG_VARIABLE_SPECIAL(Type, var, name, value, mutator) , var (name, value, mutator)
#include "sorrel/session_configuration_vars.h"
#undef CONFIG_VARIABLE
#undef CONFIG_VARIABLE_SPECIAL
{
	register_config_enums ();
}

SessionConfiguration::~SessionConfiguration ()
{
}

std::string
SessionConfiguration::defaults_file_path ()
{
	std::string dir = user_config_directory ();
	return dir.empty () ? dir : Glib::build_filename (dir, "session.rc");
}

int
SessionConfiguration::load_state ()
{
	return load_state (defaults_file_path ());
}

int
SessionConfiguration::load_state (std::string const& path)
{
	return load_config_file (*this, path, "session defaults");
}

int
SessionConfiguration::save_state ()
{
	return save_state (defaults_file_path ());
}

int
SessionConfiguration::save_state (std::string const& path)
{
	return save_config_file (*this, path, "session defaults");
}

XMLNode&
SessionConfiguration::get_variables ()
{
	XMLNode* node = new XMLNode ("Config");
#define CONFIG_VARIABLE(Type, var, name, value) var.add_to_node (*node);
#define CONFIG_VARIABLE_SPECIAL(Type, var, name, value, mutator) var.add_to_node (*node);
#include "sorrel/session_configuration_vars.h"
#undef CONFIG_VARIABLE
#undef CONFIG_VARIABLE_SPECIAL
	return *node;
}

XMLNode&
SessionConfiguration::get_state ()
{
	return get_variables ();
}

int
SessionConfiguration::set_state (XMLNode const& node, int /*version*/)
{
	if (node.name () == "Config") {
		set_variables (node);
		return 0;
	}
	if (XMLNode const* config = node.child ("Config")) {
		set_variables (*config);
		return 0;
	}
	return -1;
}

void
SessionConfiguration::set_variables (XMLNode const& node)
{
#define CONFIG_VARIABLE(Type, var, name, value) \
	if (set_variable_from_node (var, node)) { \
		ParameterChanged (std::string (name)); \
	}
#define CONFIG_VARIABLE_SPECIAL(Type, var, name, value, mutator) CONFIG_VARIABLE (Type, var, name, value)
#include "sorrel/session_configuration_vars.h"
#undef CONFIG_VARIABLE
#undef CONFIG_VARIABLE_SPECIAL
}

void
SessionConfiguration::map_parameters (boost::function<void (std::string)>& functor)
{
#define CONFIG_VARIABLE(Type, var, name, value) functor (std::string (name));
#define CONFIG_VARIABLE_SPECIAL(Type, var, name, value, mutator) functor (std::string (name));
#include "sorrel/session_configuration_vars.h"
#undef CONFIG_VARIABLE
#undef CONFIG_VARIABLE_SPECIAL
}

} // namespace SORREL
