/* The patch-name documents the program and the user supply: every
 * "<name>.midnam" in a "midnam" folder of the data search path, then of
 * the user's configuration folder, handed to the patch-name manager.
 * GUI thread, at start-up. */
#pragma once

#include <string>
#include <vector>

/* the folders looked in, in order */
std::vector<std::string> patch_name_folders ();
/* loads them all; returns how many documents were read, each one refused
 * named with its reason in problems (one line each) */
size_t load_patch_name_documents (std::string& problems);
