/*
 * Checks the configuration folder, the version texts, the way a path is turned into a session
 * folder and snapshot name, and the zeroing of sample buffers. The tests built on the Globals
 * fixture work in a temporary folder that also stands in for the user's configuration home, so
 * they touch no real settings. The buffer test needs neither folder nor session and runs on its
 * own.
 */
#include <algorithm>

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
	// Set before the test's body runs, so that the folder user_config_directory makes on being
	// asked lands in tmp.
	void SetUp () override { setenv ("XDG_CONFIG_HOME", tmp.path ().c_str (), 1); }
	TempDir tmp;
};

} // namespace

TEST_F (Globals, ConfigFolderIsPerMajorVersionAndMadeOnDemand)
{
	const std::string d = user_config_directory ();
	// The major version is written out here, while the next test builds it from
	// PROJECT_VERSION_MAJOR. A new major version therefore needs this line changed.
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
	// The text is no real session state. find_session must answer from names and from what exists,
	// without reading the file.
	write_file (song + "/Song" + statefile_suffix, "x");
	write_file (song + "/Mix 2" + statefile_suffix, "x");
	write_file (song + "/notes.txt", "x");

	struct Case {
		std::string path;
		int ret;
		std::string folder, snapshot;
		bool isnew;
	};
	// A folder gives the snapshot that bears its own name, with or without a slash at the end, and
	// a state file gives the snapshot it is named for. A path where nothing exists is a new
	// session, not an error; an existing file of another kind and an empty path are errors.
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
		// After a failure the results are not looked at, so the empty texts in the failing rows
		// are mere fillers.
		if (c.ret == 0) {
			EXPECT_EQ (folder, c.folder) << c.path;
			EXPECT_EQ (snapshot, c.snapshot) << c.path;
			EXPECT_EQ (isnew, c.isnew) << c.path;
		}
	}
}

/* Block buffers start silent without being written, whether they get
 * pages of their own or come from the heap, also where a freed one's
 * memory is reused; growing one keeps what it held. */
TEST (SampleBuffers, StartSilentAtAnySizeAndKeepTheirSamplesWhenGrown)
{
	for (size_t n :
	     { (size_t) 1, (size_t) 100, (size_t) 4095, (size_t) 4096, (size_t) 8192, (size_t) 3 * 8192 + 7 }) {
		SCOPED_TRACE (n);
		// Each round's buffer is filled with 0.5 and freed at the end of the round, so the later
		// rounds may be given the same memory and would show what was left in it.
		for (int round = 0; round < 3; ++round) {
			SampleBuffer b (n);
			ASSERT_EQ (n, b.size ());
			EXPECT_EQ (n, (size_t) std::count (b.begin (), b.end (), 0.f)) << "round " << round;
			/* dirty it, so a reuse of the same memory would show */
			std::fill (b.begin (), b.end (), 0.5f);
		}
		SampleBuffer g;
		g.resize (n);
		std::fill (g.begin (), g.end (), 0.25f);
		// Growing from 100 to 201, for example, must keep the first 100 samples at 0.25 and give
		// 101 zeros after them.
		g.resize (2 * n + 1);
		EXPECT_EQ (n, (size_t) std::count (g.begin (), g.begin () + (long) n, 0.25f));
		EXPECT_EQ (n + 1, (size_t) std::count (g.begin () + (long) n, g.end (), 0.f));
	}
}
