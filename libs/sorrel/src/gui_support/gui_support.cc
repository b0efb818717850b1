#include "sorrel/gui_support.h"

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <fstream>

#include "sorrel/session.h"
#include "sorrel/sorrel.h"

namespace SORREL {

Kiln::Signal1<void, std::string> BootMessage;
Kiln::Signal0<void> GUIIdle;
RuntimeProfile* Profile = new RuntimeProfile;

bool Session::_disable_all_loaded_plugins = false;
bool Session::_bypass_all_loaded_plugins = false;

namespace {

const int this_version = 6;

/* the configuration folder of an older version, without creating one */
bool
find_old_config (std::string& folder, int& version)
{
	std::string current = user_config_directory (-1);
	if (current.empty () || Glib::file_test (Glib::build_filename (current, "config"), Glib::FILE_TEST_EXISTS)) {
		return false;
	}
	std::string parent = Glib::path_get_dirname (current);
	for (int v = this_version - 1; v > 0; --v) {
		std::string f = Glib::build_filename (parent, std::to_string (v));
		if (Glib::file_test (Glib::build_filename (f, "config"), Glib::FILE_TEST_IS_REGULAR)) {
			folder = f;
			version = v;
			return true;
		}
	}
	return false;
}

bool
copy_file (std::string const& from, std::string const& to)
{
	std::ifstream in (from, std::ios::binary);
	std::string tmp = to + ".tmp";
	std::ofstream out (tmp, std::ios::binary | std::ios::trunc);
	if (!in || !out) {
		return false;
	}
	out << in.rdbuf ();
	out.close ();
	if (!out) {
		::remove (tmp.c_str ());
		return false;
	}
	return ::rename (tmp.c_str (), to.c_str ()) == 0;
}

} // namespace

bool
translations_are_enabled ()
{
	return true;
}

bool
check_for_old_configuration_files ()
{
	std::string folder;
	int version;
	return find_old_config (folder, version);
}

int
handle_old_configuration_files (boost::function<bool (std::string const&, std::string const&, int)> ask)
{
	std::string old_folder;
	int old_version;
	if (!find_old_config (old_folder, old_version)) {
		return 0;
	}
	std::string current = user_config_directory (-1);
	if (!ask || !ask (old_folder, current, old_version)) {
		return 0;
	}
	int copied = 0;
	Glib::Dir dir (old_folder);
	for (auto const& name : dir) {
		std::string from = Glib::build_filename (old_folder, name);
		if (Glib::file_test (from, Glib::FILE_TEST_IS_REGULAR) &&
		    copy_file (from, Glib::build_filename (current, name))) {
			++copied;
		}
	}
	return copied ? 1 : 0;
}

std::string
been_here_before_path (int version)
{
	if (version < 0) {
		version = this_version;
	}
	std::string dir = user_config_directory (version);
	return dir.empty () ? dir : Glib::build_filename (dir, ".a" + std::to_string (version));
}

} // namespace SORREL
