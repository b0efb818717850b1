/* Kiln::open_uri: hands an address to the desktop's opener (the user's
 * browser or file viewer) without waiting for it. The address is passed as
 * one argument, never through a shell. Any non-audio thread; true when the
 * opener could be started. */
#pragma once

#include <string>

namespace Kiln {

bool open_uri (std::string const& uri);

/* Shows a folder in the desktop's file manager (its file address handed
 * to the opener); false, opening nothing, when path is not a folder. */
bool open_folder (std::string const& path);

} // namespace Kiln
