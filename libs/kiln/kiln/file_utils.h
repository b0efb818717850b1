/* File and text helpers: finding files along a search path, listing
   folders, and small text utilities used when building paths and names.

   Any thread; they allocate and the finders do file-system I/O, so never
   from the audio thread. */

#ifndef KILN_FILE_UTILS_H
#define KILN_FILE_UTILS_H

#include <cstddef>
#include <string>
#include <vector>

#include "kiln/demangle.h"
#include "kiln/search_path.h"
#include "kiln/string_convert.h"

namespace Kiln {

/* the first folder of the path that holds filename; result is its full path */
bool find_file (Searchpath const& search_path, std::string const& filename, std::string& result);

/* the files (not folders) of each folder whose name matches the shell pattern */
void find_files_matching_pattern (std::vector<std::string>& result, Searchpath const& paths,
				  std::string const& pattern);

/* full paths of the folders' entries, in name order per folder: only regular
   files when files_only, and the sub-folders' contents too when recurse */
void get_paths (std::vector<std::string>& result, Searchpath const& paths, bool files_only = true,
		bool recurse = false);

/* like find_files_matching_pattern with a regular expression (ECMAScript)
   searched in the file name; an invalid expression finds nothing */
void find_files_matching_regex (std::vector<std::string>& result, Searchpath const& paths, std::string const& regexp,
				bool recurse = false);

/* the files for which filter (given the full path or the name) is true */
void find_files_matching_filter (std::vector<std::string>& result, Searchpath const& paths,
				 bool (*filter) (std::string const&, void*), void* arg, bool pass_fullpath,
				 bool return_fullpath, bool recurse = false);

/* The most read_regular_file takes in unless told otherwise: more than
   any configuration or state file the program writes. */
extern const size_t regular_file_limit;

/* Reads a configuration or state file whole into contents. Only a regular
   file is read: the check is made on the opened file, which is opened
   without blocking so that a FIFO cannot stall the caller, and a file
   longer than limit is refused rather than read without end. False with a
   reason (naming the file) in why otherwise. */
bool read_regular_file (std::string const& path, std::string& contents, std::string& why,
			size_t limit = regular_file_limit);

/* Whether a file written aside and renamed over path (or written through
   the link path is) may replace what is there: true when nothing is there
   or a regular file is; false with a reason in why when path is, or links
   to, a device, a FIFO, a socket or a folder. */
bool may_replace_file (std::string const& path, std::string& why);

/* Keeps the text of a damaged file beside it before anything replaces it:
   as "<path>.damaged", or the first "<path>.damaged.N" that is free or
   already holds this text (the same damage is kept once, however often it
   is read). The copy's name, or "" when it cannot be made. */
std::string keep_damaged_copy (std::string const& path, std::string const& text);

/* copies one file through an AtomicFile; the target is untouched when it
   fails (also when the source is not a regular file or the target may not
   be replaced), with the reason in why */
bool copy_file (std::string const& from_path, std::string const& to_path, std::string& why);
bool copy_file (std::string const& from_path, std::string const& to_path);

/* copies the contents of from_dir into to_dir (made when missing), sub-folders
   included; false when anything could not be copied */
bool copy_recurse (std::string const& from_dir, std::string const& to_dir);

/* removes the folder and everything in it; 0 on success. Links are removed,
   never followed. */
int remove_directory (std::string const& dir);

bool hard_link (std::string const& existing_file, std::string const& new_path);

/* the path exists and this process may write it */
bool exists_and_writable (std::string const& path);

/* needle is haystack or lies inside it (compared after resolving links) */
bool path_is_within (std::string const& haystack, std::string const& needle);

/* "/a/b/take.1.wav" gives "take.1" */
std::string basename_nosuffix (std::string const& path);

std::string downcase (std::string const& str);
std::string downcase (char const* str);

/* the pieces between separators; empty pieces are dropped */
void split (std::string const& str, std::vector<std::string>& result, char splitchar);

} // namespace Kiln

#endif
