/*
 * Finds the folder for a search-path variable: a non-empty environment value wins, else the
 * table's subfolder below the run tree is used. The tree is derived from the path of the running
 * executable and accepted only if it holds Resources.
 */
#include "sorrel/run_tree.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

namespace SORREL {

RunTreeFolder const run_tree_folders[] = {
	{ "SORREL_DLL_PATH", "/lib" },
	{ "SORREL_DATA_PATH", "/Resources" },
	{ "SORREL_CONFIG_PATH", "/Resources" },
	{ "SORREL_INSTANT_XML_PATH", "/Resources" },
	{ "LADSPA_PATH", "/Plugins" },
	{ "VAMP_PATH", "/lib" },
	{ "LV2_PATH", "/lib/LV2" },
	{ 0, 0 },
};

std::string
run_tree_folder_of (std::string const& executable)
{
	if (executable.empty ()) {
		return std::string ();
	}
	// Drops the program name, then its folder: /opt/x/bin/prog gives /opt/x.
	std::string const tree = Glib::path_get_dirname (Glib::path_get_dirname (executable));
	/* a program installed elsewhere has no Resources beside it */
	if (!Glib::file_test (Glib::build_filename (tree, "Resources"), Glib::FILE_TEST_IS_DIR)) {
		return std::string ();
	}
	return tree;
}

std::string
run_tree_folder ()
{
	char exe[PATH_MAX + 1];
	// readlink() does not terminate what it writes; the extra byte in exe leaves room for the zero
	// even when n is PATH_MAX.
	ssize_t n = readlink ("/proc/self/exe", exe, PATH_MAX);
	if (n <= 0) {
		return std::string ();
	}
	exe[n] = 0;
	return run_tree_folder_of (exe);
}

std::string
search_path_or_run_tree (char const* variable, std::string const& tree)
{
	char const* v = getenv (variable);
	if (v && v[0]) {
		return v;
	}
	if (tree.empty ()) {
		return std::string ();
	}
	for (RunTreeFolder const* f = run_tree_folders; f->variable; ++f) {
		if (strcmp (f->variable, variable) == 0) {
			return tree + f->subfolder;
		}
	}
	return std::string ();
}

std::string
search_path_or_run_tree (char const* variable)
{
	// Tested here too, so that a set variable spares the link read and the folder test.
	char const* v = getenv (variable);
	if (v && v[0]) {
		return v;
	}
	return search_path_or_run_tree (variable, run_tree_folder ());
}

} // namespace SORREL
