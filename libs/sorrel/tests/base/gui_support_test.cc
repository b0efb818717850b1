/* What the engine hands its GUI: the copy of an older version's
 * configuration, and the marker of a version that ran before. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "sorrel/gui_support.h"
#include "sorrel/sorrel.h"

namespace {

// Points the configuration home at a new folder for each test and puts the former value back
// afterwards, so that tests sharing the process do not see each other's files.
class OldConfigTest : public ::testing::Test
{
protected:
	std::string home;
	std::string saved;

	void SetUp ()
	{
		const char* x = getenv ("XDG_CONFIG_HOME");
		// An unset variable and an empty one are both kept as empty text, and TearDown unsets it
		// for either; the XDG rules treat the two alike.
		saved = x ? x : "";
		char tmpl[] = "/tmp/mz-oldcfg-XXXXXX";
		home = mkdtemp (tmpl);
		setenv ("XDG_CONFIG_HOME", home.c_str (), 1);
	}
	void TearDown ()
	{
		std::error_code ec;
		// The form with an error code does not throw, so the variable is put back even when the
		// folder cannot be removed.
		std::filesystem::remove_all (home, ec);
		if (saved.empty ()) {
			unsetenv ("XDG_CONFIG_HOME");
		} else {
			setenv ("XDG_CONFIG_HOME", saved.c_str (), 1);
		}
	}

	// Makes the parent folders first, as opening a stream does not. The stream is a temporary that
	// closes at the end of its statement, so the text is in the file before the next call looks
	// for it.
	void write (std::string const& path, std::string const& text)
	{
		g_mkdir_with_parents (Glib::path_get_dirname (path).c_str (), 0755);
		std::ofstream (path) << text;
	}

	std::string read (std::string const& path)
	{
		std::ifstream f (path);
		return std::string ((std::istreambuf_iterator<char> (f)), std::istreambuf_iterator<char> ());
	}
};

} // namespace

TEST_F (OldConfigTest, NothingOldNothingAsked)
{
	int asked = 0;
	EXPECT_FALSE (SORREL::check_for_old_configuration_files ());
	// The callback would agree if asked, so a result of 0 means that there was nothing to offer,
	// not that the offer was refused.
	EXPECT_EQ (0, SORREL::handle_old_configuration_files ([&] (std::string const&, std::string const&, int) {
			   ++asked;
			   return true;
		   }));
	EXPECT_EQ (0, asked);
}

TEST_F (OldConfigTest, OlderFilesAreCopiedOnlyWhenTheUserAgrees)
{
	std::string const old_dir = home + "/martenzeta/5";
	write (old_dir + "/config", "old config");
	write (old_dir + "/ui_config", "old ui");
	// -1 asks for the running version's own folder, the place the copies must go to.
	std::string const now = SORREL::user_config_directory (-1);

	EXPECT_TRUE (SORREL::check_for_old_configuration_files ());

	std::string asked_old, asked_new;
	int asked_version = 0;
	// Keeps what it was told before refusing, so the test can check that the user is shown both
	// folders and the old version's number.
	auto refuse = [&] (std::string const& o, std::string const& n, int v) {
		asked_old = o;
		asked_new = n;
		asked_version = v;
		return false;
	};
	// A refusal settles nothing for good: the old files stay on offer, and the call below, with a
	// callback that agrees, copies them.
	EXPECT_EQ (0, SORREL::handle_old_configuration_files (refuse));
	EXPECT_EQ (old_dir, asked_old);
	EXPECT_EQ (now, asked_new);
	EXPECT_EQ (5, asked_version);
	EXPECT_FALSE (Glib::file_test (now + "/config", Glib::FILE_TEST_EXISTS)) << "refused: nothing copied";

	// The 1 says that a copy was made and does not count files, since two are copied here.
	EXPECT_EQ (1, SORREL::handle_old_configuration_files (
			      [] (std::string const&, std::string const&, int) { return true; }));
	EXPECT_EQ ("old config", read (now + "/config"));
	EXPECT_EQ ("old ui", read (now + "/ui_config"));
	// No half-finished copy under a temporary name may be left beside the real file.
	EXPECT_FALSE (Glib::file_test (now + "/config.tmp", Glib::FILE_TEST_EXISTS));

	/* this version has its own files now: nothing more to hand over */
	EXPECT_FALSE (SORREL::check_for_old_configuration_files ());
}

TEST_F (OldConfigTest, BeenHereBeforeMarkerLivesInTheVersionsFolder)
{
	EXPECT_EQ (SORREL::user_config_directory (-1) + "/.a6", SORREL::been_here_before_path (-1));
}

/* The translation setting is read before the configuration is, so it
 * lives in a file of its own in the configuration folder. */
TEST_F (OldConfigTest, TranslationsStayOffAcrossRunsUntilTurnedOnAgain)
{
	// The steps build on one another: on by default, set to on again, turned off, set to off
	// again, turned on. The setter returns whether the setting changed, so repeating a value gives
	// false. No object carries the setting from call to call; it is found again in the fixture's
	// folder.
	EXPECT_TRUE (SORREL::translations_are_enabled ()) << "on by default";
	EXPECT_FALSE (SORREL::set_translations_enabled (true)) << "no change";
	EXPECT_TRUE (SORREL::set_translations_enabled (false));
	EXPECT_FALSE (SORREL::translations_are_enabled ());
	EXPECT_FALSE (SORREL::set_translations_enabled (false));
	EXPECT_TRUE (SORREL::set_translations_enabled (true));
	EXPECT_TRUE (SORREL::translations_are_enabled ());
}
