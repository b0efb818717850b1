/* The SHA-1 digest of a file's bytes, as the export report names the
 * files it writes an image of.
 *
 * Any non-audio thread: it reads the whole file. */
#pragma once

#include <string>

namespace SORREL {

/* forty lower-case hex digits, or empty when the file cannot be read */
std::string compute_sha1_of_file (std::string const& path);

} // namespace SORREL
