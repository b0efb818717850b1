/* The run tree a program belongs to: the folder laid out like an
 * application bundle's contents (bin/ with the programs, lib/, Resources/,
 * Plugins/). The engine looks there for what a search-path variable does
 * not name, so the GUI program, the session tools and the Lua shell find
 * the channel-strip library and the resources from a plain shell.
 *
 * Any thread; they read the environment and the file system. */
#pragma once

#include <string>

namespace SORREL {

/* A search-path variable and the run tree's folder for it. */
struct RunTreeFolder {
	char const* variable;
	char const* subfolder; // below the run tree, with a leading '/'
};

/* Every variable the run tree answers, ended by a null entry. */
extern RunTreeFolder const run_tree_folders[];

/* The run tree holding the running executable (the parent of its folder
 * when that has Resources/), or empty when it runs from elsewhere. */
std::string run_tree_folder ();

/* The run tree holding `executable`, by the same rule. */
std::string run_tree_folder_of (std::string const& executable);

/* The variable's value when it is set and not empty, else the folder that
 * the run tree `tree` has for it (empty when `tree` is empty or the
 * variable is not one of run_tree_folders). */
std::string search_path_or_run_tree (char const* variable, std::string const& tree);

/* The same with this program's run tree. */
std::string search_path_or_run_tree (char const* variable);

} // namespace SORREL
