/* The filters of the configurations' filtered text options: what a given
   text is stored as. Pure functions; any thread. */

#ifndef SORREL_CONFIG_FILTERS_H
#define SORREL_CONFIG_FILTERS_H

#include <string>

namespace SORREL {

/* "~" or "~/x" under the home folder; no trailing '/' (but "/" stays) */
std::string expand_folder_name (std::string path);

/* a ':'-separated folder list with each folder trimmed, empty and repeated
   folders dropped, and no trailing '/' */
std::string tidy_search_path (std::string path);

} // namespace SORREL

#endif
