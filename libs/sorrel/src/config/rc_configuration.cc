#include "sorrel/rc_configuration.h"
#include "sorrel/sorrel.h"

#include <glibmm/miscutils.h>

#include <kiln/xml++.h>

#include "config_file.h"

namespace SORREL {

namespace {
/* Never freed: objects destroyed at exit may still read it. SORREL::init
   loads the user's file into it. */
RCConfiguration* make_config ()
{
	return new RCConfiguration;
}
} // anonymous namespace

RCConfiguration* Config = make_config ();

RCConfiguration::RCConfiguration ()
	: Configuration ()
#define CONFIG_VARIABLE(Type, var, name, value) , var (name, value)
#define CONFIG_VARIABLE_SPECIAL(Type, var, name, value, mutator) , var (name, value, mutator)
#include "sorrel/rc_configuration_vars.h"
#undef CONFIG_VARIABLE
#undef CONFIG_VARIABLE_SPECIAL
{
	register_config_enums ();
}

RCConfiguration::~RCConfiguration ()
{
}

std::string
RCConfiguration::config_file_path ()
{
	std::string dir = user_config_directory ();
	return dir.empty () ? dir : Glib::build_filename (dir, "config");
}

int
RCConfiguration::load_state ()
{
	return load_state (config_file_path ());
}

int
RCConfiguration::load_state (std::string const& path)
{
	return load_config_file (*this, path, "configuration");
}

int
RCConfiguration::save_state ()
{
	return save_state (config_file_path ());
}

int
RCConfiguration::save_state (std::string const& path)
{
	return save_config_file (*this, path, "configuration");
}

XMLNode&
RCConfiguration::get_variables ()
{
	XMLNode* node = new XMLNode ("Config");
#define CONFIG_VARIABLE(Type, var, name, value) var.add_to_node (*node);
#define CONFIG_VARIABLE_SPECIAL(Type, var, name, value, mutator) var.add_to_node (*node);
#include "sorrel/rc_configuration_vars.h"
#undef CONFIG_VARIABLE
#undef CONFIG_VARIABLE_SPECIAL
	return *node;
}

XMLNode&
RCConfiguration::get_state ()
{
	XMLNode* root = new XMLNode ("Sorrel");
	root->set_property ("version", Kiln::Stateful::current_state_version);
	root->add_child_nocopy (get_variables ());
	add_extra_xml_to (*root);
	return *root;
}

int
RCConfiguration::set_state (XMLNode const& root, int /*version*/)
{
	if (root.name () != "Sorrel") {
		return -1;
	}
	for (XMLNode const* child : root.children ()) {
		if (child->name () == "Config") {
			set_variables (*child);
		}
	}
	save_extra_xml (root);
	return 0;
}

void
RCConfiguration::set_variables (XMLNode const& node)
{
#define CONFIG_VARIABLE(Type, var, name, value) \
	if (set_variable_from_node (var, node)) { \
		ParameterChanged (std::string (name)); \
	}
#define CONFIG_VARIABLE_SPECIAL(Type, var, name, value, mutator) CONFIG_VARIABLE (Type, var, name, value)
#include "sorrel/rc_configuration_vars.h"
#undef CONFIG_VARIABLE
#undef CONFIG_VARIABLE_SPECIAL
}

void
RCConfiguration::map_parameters (boost::function<void (std::string)>& functor)
{
#define CONFIG_VARIABLE(Type, var, name, value) functor (std::string (name));
#define CONFIG_VARIABLE_SPECIAL(Type, var, name, value, mutator) functor (std::string (name));
#include "sorrel/rc_configuration_vars.h"
#undef CONFIG_VARIABLE
#undef CONFIG_VARIABLE_SPECIAL
}

} // namespace SORREL
