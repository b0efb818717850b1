#include "sorrel/gui_support.h"

#include <unistd.h>

#include <fstream>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "sorrel/sorrel.h"

namespace SORREL {

namespace {

/* a file of that name in the configuration folder turns them off: read
 * before anything else of the configuration is */
std::string
no_translations_file ()
{
	std::string const dir = user_config_directory ();
	return dir.empty () ? dir : Glib::build_filename (dir, ".translations-off");
}

} // namespace

Kiln::Signal1<void, std::string> BootMessage;
Kiln::Signal0<void> GUIIdle;
RuntimeProfile* Profile = new RuntimeProfile;

bool
translations_are_enabled ()
{
	std::string const f = no_translations_file ();
	return f.empty () || !Glib::file_test (f, Glib::FILE_TEST_EXISTS);
}

bool
set_translations_enabled (bool yn)
{
	if (yn == translations_are_enabled ()) {
		return false;
	}
	std::string const f = no_translations_file ();
	if (f.empty ()) {
		return false;
	}
	if (yn) {
		return ::unlink (f.c_str ()) == 0;
	}
	std::ofstream out (f);
	return bool (out);
}

} // namespace SORREL
