/*
 * Defines the process-wide signals and profile object, and reports translations as enabled.
 */
#include "sorrel/gui_support.h"

namespace SORREL {

Kiln::Signal1<void, std::string> BootMessage;
Kiln::Signal0<void> GUIIdle;
RuntimeProfile* Profile = new RuntimeProfile;

bool
translations_are_enabled ()
{
	return true;
}

} // namespace SORREL
