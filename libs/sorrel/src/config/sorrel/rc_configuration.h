/* SORREL::RCConfiguration: the program-wide engine configuration, one
   instance reached through SORREL::Config (made by SORREL::init).

   Every option has get_<name>() and set_<name>(value); a setter returns
   true and announces the option's key on ParameterChanged only when the
   stored value changed. Options are kept in the user's configuration file
   ("config" in the user configuration folder: root "Sorrel" with a
   "Config" node of "Option" entries and the other layers' extra XML).

   Setters are called from the GUI thread; ParameterChanged runs its slots
   in the setter's thread. Getters are plain reads. Loading and saving do
   file I/O and allocate. */

#ifndef SORREL_RC_CONFIGURATION_H
#define SORREL_RC_CONFIGURATION_H

#include <cstdint>
#include <string>

#include <kiln/configuration_variable.h>

#include "sorrel/config_filters.h"
#include "sorrel/config_types.h"
#include "sorrel/configuration_file.h"
#include "sorrel/instant_xml.h"
#include "sorrel/types.h"

namespace SORREL {

class RCConfiguration : public ConfigurationFile
{
public:
	RCConfiguration ();
	~RCConfiguration ();

	int set_state (XMLNode const&, int version) override;
	XMLNode& get_state () override;

	/* the windows' state without a session: instant.xml in the user
	 * configuration folder (see SessionState::add_instant_xml) */
	void add_instant_xml (XMLNode&, bool write_to_file = true);
	XMLNode* instant_xml (std::string const& name);

	/* the user's file: "config" in the user configuration folder */
	static std::string config_file_path ();
	std::string file_path () const override;

#define SORREL_CONFIG_ROWS "sorrel/rc_configuration_vars.h"
#define SORREL_CONFIG_ACCESSORS
#include "sorrel/configuration_rows.h"

protected:
	char const* file_description () const override;

private:
	InstantXML _instant_xml;
#define SORREL_CONFIG_ROWS "sorrel/rc_configuration_vars.h"
#define SORREL_CONFIG_MEMBERS
#include "sorrel/configuration_rows.h"
};

/* the program-wide configuration; set up by SORREL::init */
extern RCConfiguration* Config;

} // namespace SORREL

#endif
