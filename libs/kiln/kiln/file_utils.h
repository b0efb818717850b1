/* File and text helpers: finding files along a search path, listing
   folders, and small text utilities used when building paths and names.

   Any thread; they allocate and the finders do file-system I/O, so never
   from the audio thread. */

#ifndef KILN_FILE_UTILS_H
#define KILN_FILE_UTILS_H

#include <string>
#include <vector>

#include "kiln/demangle.h"
#include "kiln/search_path.h"
#include "kiln/string_convert.h"

namespace Kiln {

/* the first folder of the path that holds filename; result is its full path */
bool find_file (Searchpath const& search_path, std::string const& filename, std::string& result);

/* the files (not folders) of each folder whose name matches the shell pattern */
void find_files_matching_pattern (std::vector<std::string>& result, Searchpath const& paths, std::string const& pattern);

/* full paths of the folders' entries, in name order per folder: only regular
   files when files_only, and the sub-folders' contents too when recurse */
void get_paths (std::vector<std::string>& result, Searchpath const& paths, bool files_only = true, bool recurse = false);

/* "/a/b/take.1.wav" gives "take.1" */
std::string basename_nosuffix (std::string const& path);

std::string downcase (std::string const& str);
std::string downcase (char const* str);

/* the pieces between separators; empty pieces are dropped */
void split (std::string const& str, std::vector<std::string>& result, char splitchar);

} // namespace Kiln

#endif
