/* The folders the engine library uses (its life, init () and cleanup (),
 * is in init.h).
 *
 * The path helpers may be called from any non-audio thread;
 * user_config_directory() creates the folder. */
#pragma once

#include <string>

namespace SORREL {

/* $XDG_CONFIG_HOME/<program>/<major version> (or ~/.config/...),
 * created on demand; version -1 means this program's version. Empty when
 * it cannot be created. */
std::string user_config_directory (int version = -1);
/* the same folder's name, without creating it; empty without a home */
std::string user_config_directory_name (int version = -1);
/* The user's session templates: <config>/templates. */
std::string user_template_directory ();
/* where track and bus templates are kept ("<name>.template" each) */
std::string user_route_template_directory ();
/* Resource folders: $SORREL_DATA_PATH, else the run tree's Resources. */
std::string sorrel_data_search_path ();

const char* revision ();
/* The program and its version, as state files name what wrote them. */
const char* program_version ();
/* The engine's build configuration, as lines of text for the user. */
const char* sorrel_config_info ();

/* Works out the session folder and snapshot from a path given by the
 * user: a session folder (snapshot: the folder's name), a state file, or
 * a folder to be made. isnew is true when nothing is there yet. 0 on
 * success, -1 when the path cannot name a session. */
int find_session (std::string const& path, std::string& folder, std::string& snapshot, bool& isnew);

} // namespace SORREL
