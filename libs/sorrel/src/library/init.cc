/*
 * Sets up the library: binds the translation domain when a folder is given and installs the
 * session scripts' binder. A flag makes further init calls return at once until cleanup clears it.
 */
#include "sorrel/init.h"

#include <libintl.h>

#include "sorrel/luabindings.h"

namespace SORREL {

namespace {

bool library_initialized = false;

} // namespace

bool
init (bool, bool, const char* localedir, bool)
{
	if (library_initialized) {
		return true;
	}
	if (localedir) {
		bindtextdomain (GETTEXT_PACKAGE, localedir);
		bind_textdomain_codeset (GETTEXT_PACKAGE, "UTF-8");
	}
	LuaBindings::give_session_scripts ();
	library_initialized = true;
	return true;
}

void
cleanup ()
{
	library_initialized = false;
}

bool
initialized ()
{
	return library_initialized;
}

} // namespace SORREL
