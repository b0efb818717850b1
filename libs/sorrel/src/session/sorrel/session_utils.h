/* Helpers the session chooser and the start-up use on session folders and
 * names: state files in a folder, the last used snapshot, path-safe names,
 * "~" expansion, name comparison, and session archives.
 *
 * Any non-audio thread; the folder helpers read the file system. */
#pragma once

#include <string>
#include <vector>

namespace SORREL {

extern const char* const session_archive_suffix; // ".tar.xz"

/* full paths of the folder's state files (snapshots), in name order */
void get_state_files_in_directory (std::string const& folder, std::vector<std::string>& result);
/* the base names of the paths without their suffix, in the same order */
std::vector<std::string> get_file_names_no_extension (std::vector<std::string> const& paths);

/* the name with every character a path cannot hold ('/', '\\') replaced by '_' */
std::string legalize_for_path (std::string const& name);
/* the name with every character some platform's file names cannot hold
 * (path separators, ':', '*', '?', '"', '<', '>', '|' and control
 * characters) replaced by '_' */
std::string legalize_for_universal_path (std::string const& name);
/* "~" and "~/..." expanded to the home folder; other paths unchanged */
std::string poor_mans_glob (std::string path);
/* case-insensitive order of UTF-8 names: -1, 0 or 1 */
int cmp_nocase (std::string const& a, std::string const& b);

/* Extracts a session archive into parent; on success folder and snapshot
 * name the extracted session. 1 when path is not a session archive (nothing
 * done), 0 on success, negative on failure (see inflate_error); an archive
 * with an entry that would land outside parent extracts nothing. */
int inflate_session (std::string const& path, std::string const& parent, std::string& folder, std::string& snapshot);
std::string inflate_error (int code);

} // namespace SORREL
