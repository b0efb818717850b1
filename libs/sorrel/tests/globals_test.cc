/*
 * Checks where the per-user config folder lies, that the version texts agree with the build's
 * version macros, and how a path resolves to a session folder and snapshot. Each test works under
 * a temporary folder of its own, which also stands in for the user's config home.
 */
#include <glib/gstdio.h>
#include <glibmm/fileutils.h>

#include "sorrel/filename_extensions.h"
#include "sorrel/sorrel.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

class Globals : public ::testing::Test
{
protected:
	// Set anew for each test, so a config path remembered from an earlier test in the same process
	// would fail the comparisons with tmp.
	void SetUp () override { setenv ("XDG_CONFIG_HOME", tmp.path ().c_str (), 1); }
	TempDir tmp;
};

} // namespace

TEST_F (Globals, ConfigFolderIsPerMajorVersionAndMadeOnDemand)
{
	const std::string d = user_config_directory ();
	EXPECT_EQ (d, tmp.path () + "/martenzeta/6");
	EXPECT_TRUE (Glib::file_test (d, Glib::FILE_TEST_IS_DIR));
	EXPECT_EQ (user_config_directory (5), tmp.path () + "/martenzeta/5");
}

TEST_F (Globals, EveryVersionTextIsTheProjectVersion)
{
	EXPECT_STREQ (revision (), PROJECT_VERSION);
	EXPECT_EQ (std::string (Session::program_version ()), std::string ("MartenZeta ") + PROJECT_VERSION);
	EXPECT_EQ (user_config_directory_name (),
		   tmp.path () + "/martenzeta/" + std::to_string (PROJECT_VERSION_MAJOR));
}

TEST_F (Globals, FindSessionFromFoldersAndStateFiles)
{
	const std::string song = tmp.file ("Song");
	g_mkdir_with_parents (song.c_str (), 0755);
	write_file (song + "/Song" + statefile_suffix, "x");
	// With two state files present, the bare folder must still resolve to "Song", the snapshot
	// named after it.
	write_file (song + "/Mix 2" + statefile_suffix, "x");
	write_file (song + "/notes.txt", "x");

	struct Case {
		std::string path;
		int ret;
		std::string folder, snapshot;
		bool isnew;
	};
	const Case cases[] = {
		{ song, 0, song, "Song", false },
		{ song + "/", 0, song, "Song", false },
		{ song + "/Mix 2" + statefile_suffix, 0, song, "Mix 2", false },
		{ tmp.file ("Fresh"), 0, tmp.file ("Fresh"), "Fresh", true },
		{ song + "/notes.txt", -1, "", "", false },
		{ "", -1, "", "", false },
	};
	for (auto const& c : cases) {
		std::string folder, snapshot;
		bool isnew = false;
		EXPECT_EQ (find_session (c.path, folder, snapshot, isnew), c.ret) << c.path;
		// A refused path is checked by its return value alone; the blanks in its row are not
		// compared.
		if (c.ret == 0) {
			EXPECT_EQ (folder, c.folder) << c.path;
			EXPECT_EQ (snapshot, c.snapshot) << c.path;
			EXPECT_EQ (isnew, c.isnew) << c.path;
		}
	}
}
