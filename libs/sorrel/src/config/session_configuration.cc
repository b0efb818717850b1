/*
 * Builds the session options from their row list and moves them to and from XML. The constructor
 * sets the defaults and registers each option, which the inherited get_variables() and
 * set_variables() then work through. The state is a bare "Config" node, with no root around it as
 * RCConfiguration has.
 */
#include "sorrel/session_configuration.h"
#include "sorrel/sorrel.h"

#include <glibmm/miscutils.h>

#include <kiln/xml++.h>

namespace SORREL {

namespace {
/* What a session's options may be set to from its file: the values their
 * meaning allows; the rest have the range of their type. */
Kiln::ConfigRange const session_ranges[] = {
	{ "destructive-xfade-msecs", 0, 1000 },
	{ "meterbridge-label-height", 0, 1000 }, /* pixels */
	{ "video-pullup", -5, 5 },               /* percent */
};
} // namespace

SessionConfiguration::SessionConfiguration ()
	: ConfigurationFile ()
#define SORREL_CONFIG_ROWS "sorrel/session_configuration_vars.h"
#define SORREL_CONFIG_INITIALIZERS
#include "sorrel/configuration_rows.h"
{
	register_config_enums ();
// The rows header undefines the list and part macros after each inclusion, so both are defined
// again here; SORREL_CONFIG_RANGES it leaves defined, hence the #undef below.
#define SORREL_CONFIG_ROWS "sorrel/session_configuration_vars.h"
#define SORREL_CONFIG_RANGES session_ranges
#define SORREL_CONFIG_REGISTRATION
#include "sorrel/configuration_rows.h"
#undef SORREL_CONFIG_RANGES
}

SessionConfiguration::~SessionConfiguration () {}

std::string
SessionConfiguration::file_path () const
{
	return defaults_file_path ();
}

char const*
SessionConfiguration::file_description () const
{
	return "session defaults";
}

std::string
SessionConfiguration::defaults_file_path ()
{
	std::string dir = user_config_directory ();
	// Without a folder the path stays empty; joining would give a relative "session.rc" in the
	// working directory.
	return dir.empty () ? dir : Glib::build_filename (dir, "session.rc");
}

XMLNode&
SessionConfiguration::get_state ()
{
	return get_variables ();
}

int
SessionConfiguration::set_state (XMLNode const& node, int /*version*/)
{
	// Takes what get_state() makes, or below, a parent holding such a node; with neither, no
	// option changes and -1 is returned.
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

} // namespace SORREL
