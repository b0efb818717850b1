/* VideoToolPaths: where the external video programs are. The monitor is
 * the configured "pellum-binary", else the program PMREMOTE names, else
 * "pellum" in PATH; the server is "mirvox" in PATH. A path is returned
 * only for an executable file.
 *
 * Any thread; reads the environment and the file system.
 */
#pragma once

#include <string>

namespace VideoToolPaths {

bool pellum_exe (std::string& path);
bool mirvox_exe (std::string& path);

} // namespace VideoToolPaths
