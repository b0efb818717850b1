/* SORREL::SessionConfiguration: the options of one session, owned by the
   engine session and saved in its state file as a "Config" node of
   "Option" entries. The user's defaults for new sessions are kept in
   "session.rc" in the user configuration folder.

   Every option has get_<name>() and set_<name>(value); a setter returns
   true and announces the key on ParameterChanged only when the stored
   value changed. The search-path options are filtered: the setter compares
   the text as last given, the getter returns the filtered text.

   Setters are called from the GUI thread; getters are plain reads; loading
   and saving allocate and do file I/O. */

#ifndef SORREL_SESSION_CONFIGURATION_H
#define SORREL_SESSION_CONFIGURATION_H

#include <cstdint>
#include <string>

#include <kiln/configuration_variable.h>

#include "sorrel/config_filters.h"
#include "sorrel/config_types.h"
#include "sorrel/configuration_file.h"
#include "sorrel/timecode_format.h"
#include "sorrel/types.h"

namespace SORREL {

class SessionConfiguration : public ConfigurationFile
{
public:
	SessionConfiguration ();
	~SessionConfiguration ();

	/* takes a "Config" node, or a node with a "Config" child */
	int set_state (XMLNode const&, int version) override;
	/* a new "Config" node */
	XMLNode& get_state () override;

	/* the user's defaults for new sessions: "session.rc" in the user
	   configuration folder */
	static std::string defaults_file_path ();
	std::string file_path () const override;

#define SORREL_CONFIG_ROWS "sorrel/session_configuration_vars.h"
#define SORREL_CONFIG_ACCESSORS
#include "sorrel/configuration_rows.h"

protected:
	char const* file_description () const override;

private:
#define SORREL_CONFIG_ROWS "sorrel/session_configuration_vars.h"
#define SORREL_CONFIG_MEMBERS
#include "sorrel/configuration_rows.h"
};

} // namespace SORREL

#endif
