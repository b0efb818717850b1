/* The list of recently used sessions, kept in "recent" in the user's
 * configuration folder, newest first, at most "max-recent-sessions" long.
 *
 * Non-audio threads (file I/O). The file is replaced through a temporary
 * name; a file that cannot be read is reported, kept aside as
 * "recent.damaged" before anything is written over it, and read as empty. */
#pragma once

#include <deque>
#include <string>
#include <utility>

namespace SORREL {

/* pairs of session name and session folder */
typedef std::deque<std::pair<std::string, std::string>> RecentSessions;

/* 0 (also when there is no file yet); -1 when the file is damaged (the
 * error stream says so once per damaged file; rs is then empty) */
int read_recent_sessions (RecentSessions& rs);
/* puts (name, folder) first, dropping an older entry of that folder; 0 on
 * success */
int store_recent_sessions (std::string const& name, std::string const& folder);
/* drops the entries of that folder; 0 on success (also when it was not listed) */
int remove_recent_sessions (std::string const& folder);

/* where the list lives */
std::string recent_sessions_path ();

} // namespace SORREL
