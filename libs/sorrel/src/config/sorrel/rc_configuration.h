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

#undef CONFIG_VARIABLE
#undef CONFIG_VARIABLE_SPECIAL
#define CONFIG_VARIABLE(Type, var, name, value)                                                                        \
	Type get_##var () const                                                                                        \
	{                                                                                                              \
		return var.get ();                                                                                     \
	}                                                                                                              \
	bool set_##var (Type val)                                                                                      \
	{                                                                                                              \
		bool ret = var.set (val);                                                                              \
		if (ret) {                                                                                             \
			ParameterChanged (std::string (name));                                                         \
		}                                                                                                      \
		return ret;                                                                                            \
	}
#define CONFIG_VARIABLE_SPECIAL(Type, var, name, value, mutator) CONFIG_VARIABLE (Type, var, name, value)
#include "sorrel/rc_configuration_vars.h"
#undef CONFIG_VARIABLE
#undef CONFIG_VARIABLE_SPECIAL

protected:
	char const* file_description () const override;

private:
	InstantXML _instant_xml;
#define CONFIG_VARIABLE(Type, var, name, value) Kiln::ConfigVariable<Type> var;
#define CONFIG_VARIABLE_SPECIAL(Type, var, name, value, mutator) Kiln::ConfigVariableWithMutation<Type> var;
#include "sorrel/rc_configuration_vars.h"
#undef CONFIG_VARIABLE
#undef CONFIG_VARIABLE_SPECIAL
};

/* the program-wide configuration; set up by SORREL::init */
extern RCConfiguration* Config;

} // namespace SORREL

#endif
