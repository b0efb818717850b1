/*
 * Lists the midnam folders, the user's own last, and passes the ones that exist to the patch-name
 * manager while summing counts and joining problem texts.
 */
#include "midi/patch_name_folders.h"

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "notewire/midnam.h"
#include "sorrel/sorrel.h"

#include "config/gui_paths.h"

std::vector<std::string>
patch_name_folders ()
{
	std::vector<std::string> folders = GuiPaths::add_subdirectory (GuiPaths::data_search_path (), "midnam");
	std::string const user = SORREL::user_config_directory_name ();
	if (!user.empty ()) {
		folders.push_back (Glib::build_filename (user, "midnam"));
	}
	return folders;
}

size_t
load_patch_name_documents (std::string& problems)
{
	problems.clear ();
	size_t loaded = 0;
	for (std::string const& dir : patch_name_folders ()) {
		// The user's folder is listed without checking that it exists, so a missing one is skipped
		// here and not reported.
		if (!Glib::file_test (dir, Glib::FILE_TEST_IS_DIR)) {
			continue;
		}
		std::string why;
		loaded += MIDI::Name::MidiPatchManager::instance ().load_folder (dir, why);
		problems += why;
	}
	return loaded;
}
