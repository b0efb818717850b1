/* The announcement fetch: at each start the text the program's maker
 * announces is fetched in a thread of its own and kept in a cache file,
 * which the next start shows. Nothing waits for it and nothing is told
 * when it fails: the cache file then stays as it was.
 *
 * pingback may be called from any thread and returns at once; the fetch
 * blocks its own thread only.
 */
#pragma once

#include <string>

namespace SORREL {

void pingback (std::string const& version, std::string const& cache_path);

/* the announcement's address for an engine revision text */
std::string announcement_url (std::string const& revision);

/* The fetch itself, in the calling thread: over HTTPS only, within a
 * time-out, a text of at most max_announcement_size bytes of UTF-8
 * replaces the cache file (by a temporary file and a rename). */
void fetch_announcement (std::string const& url, std::string const& cache_path);

extern const size_t max_announcement_size;
/* seconds the whole fetch may take */
extern const long announcement_timeout;

} // namespace SORREL
