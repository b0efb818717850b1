#include "sorrel/rc_configuration.h"
#include "sorrel/sorrel.h"

#include <glibmm/miscutils.h>

#include <kiln/xml++.h>

namespace SORREL {

namespace {
/* Never freed: objects destroyed at exit may still read it. SORREL::init
   loads the user's file into it. */
RCConfiguration*
make_config ()
{
	return new RCConfiguration;
}
} // anonymous namespace

namespace {
/* What a configuration file may set the numeric options to: the values
 * their meaning allows; the rest have the range of their type. */
Kiln::ConfigRange const rc_ranges[] = {
	{ "automation-interval-msecs", 1, 1000 },
	{ "capture-buffer-seconds", 0.1, 600 },
	{ "playback-buffer-seconds", 0.1, 600 },
	{ "click-gain", 0, 16 }, /* a gain factor: +24 dB */
	{ "ltc-output-volume", 0, 1 },
	{ "max-transport-speed", 0.1, 1000 },
	{ "shuttle-max-speed", 0.1, 1000 },
	{ "max-gain", 1, 16 },
	{ "meter-falloff", 0, 10000 },    /* dB a second */
	{ "preroll-seconds", -64, 3600 }, /* negative: bars */
	{ "solo-mute-gain", 0, 1 },
	{ "initial-program-change", -1, 65536 }, /* -1: none; banks beyond 127 */
	{ "mmc-receive-device-id", 0, 127 },
	{ "mmc-send-device-id", 0, 127 },
	{ "mtc-qf-speed-tolerance", 0, 100 }, /* percent */
	{ "vst-scan-timeout", 0, 36000 },     /* tenths of a second */
	{ "periodic-safety-backup-interval", 1, 86400 },
	{ "automation-thinning-factor", 0, 1000 },
};
} // namespace

RCConfiguration* Config = make_config ();

RCConfiguration::RCConfiguration ()
	: ConfigurationFile ()
#define SORREL_CONFIG_ROWS "sorrel/rc_configuration_vars.h"
#define SORREL_CONFIG_INITIALIZERS
#include "sorrel/configuration_rows.h"
{
	register_config_enums ();
#define SORREL_CONFIG_ROWS "sorrel/rc_configuration_vars.h"
#define SORREL_CONFIG_RANGES rc_ranges
#define SORREL_CONFIG_REGISTRATION
#include "sorrel/configuration_rows.h"
#undef SORREL_CONFIG_RANGES
}

RCConfiguration::~RCConfiguration () {}

std::string
RCConfiguration::file_path () const
{
	return config_file_path ();
}

char const*
RCConfiguration::file_description () const
{
	return "configuration";
}

std::string
RCConfiguration::config_file_path ()
{
	std::string dir = user_config_directory ();
	return dir.empty () ? dir : Glib::build_filename (dir, "config");
}

void
RCConfiguration::add_instant_xml (XMLNode& node, bool write_to_file)
{
	_instant_xml.set_folder (user_config_directory ());
	_instant_xml.add (node, write_to_file);
}

XMLNode*
RCConfiguration::instant_xml (std::string const& name)
{
	_instant_xml.set_folder (user_config_directory ());
	return _instant_xml.get (name);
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

} // namespace SORREL
