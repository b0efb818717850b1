/* Where the GUI finds and writes its files: the configuration, theme and
 * data search paths and the user configuration folder.
 *
 * These stand in for the engine library's path services until it offers
 * them; they follow the environment the program's start-up sets
 * (SORREL_CONFIG_PATH, SORREL_DATA_PATH, colon-separated folders) and the
 * XDG configuration folder. GUI thread; they allocate and may stat files.
 */
#pragma once

#include <string>
#include <vector>

namespace GuiPaths {

typedef std::vector<std::string> Searchpath;

/* the user configuration folder first, then SORREL_CONFIG_PATH */
Searchpath config_search_path ();
/* "themes" below every folder of SORREL_CONFIG_PATH */
Searchpath theme_search_path ();
/* SORREL_DATA_PATH */
Searchpath data_search_path ();
/* the user configuration folder of the running version (not created) */
std::string user_config_directory ();
/* the program's revision text, version before the first "-" */
std::string revision ();

Searchpath add_subdirectory (Searchpath const&, std::string const& sub);
std::string to_string (Searchpath const&);
/* the first folder of the path that holds a regular file of that name */
bool find_file (Searchpath const&, std::string const& name, std::string& result);
/* files of one folder whose names match a shell pattern, sorted */
std::vector<std::string> find_files_matching_pattern (std::string const& folder, std::string const& pattern);
/* the sub-folders of one folder, sorted */
std::vector<std::string> subfolders (std::string const& folder);

} // namespace GuiPaths
