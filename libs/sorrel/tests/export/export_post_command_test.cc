#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "sorrel/export_post_command.h"

using SORREL::ExportPostCommand;

namespace {

std::string
slurp (std::string const& path)
{
	std::ifstream f (path);
	std::stringstream s;
	s << f.rdbuf ();
	return s.str ();
}

bool
exists (std::string const& path)
{
	struct stat st;
	return lstat (path.c_str (), &st) == 0;
}

} // namespace

TEST (ExportPostCommand, WordsAreSplitBeforeThePlaceholdersAreFilledIn)
{
	const std::string path = "/tmp/my dir/it's \"a\" $(x).wav";
	struct Case {
		char const* text;
		std::vector<std::string> argv;
	};
	const Case cases[] = {
		{ "prog a  b", { "prog", "a", "b" } },
		{ "prog 'a b' \"c d\" e\\ f", { "prog", "a b", "c d", "e f" } },
		{ "prog \"say \\\"hi\\\"\" 'it''s'", { "prog", "say \"hi\"", "its" } },
		{ "prog %f", { "prog", path } },
		{ "prog '%f' \"%f\"", { "prog", path, path } },
		{ "prog %d/%b.mp3 --name=%N", { "prog", "/tmp/my dir/it's \"a\" $(x).mp3", "--name=Verse 1" } },
		{ "prog 100%% %q %", { "prog", "100%", "%q", "%" } },
	};
	for (auto const& c : cases) {
		ExportPostCommand cmd (c.text);
		ASSERT_TRUE (cmd.parse ()) << c.text << ": " << cmd.error ();
		EXPECT_EQ (cmd.argv (path, "Verse 1"), c.argv) << c.text;
	}

	for (char const* bad : { "prog 'open", "prog \"open", "", "   " }) {
		ExportPostCommand cmd (bad);
		EXPECT_FALSE (cmd.parse ()) << bad;
		EXPECT_FALSE (cmd.error ().empty ()) << bad;
	}
}

/* A file name made to break out of a shell reaches the program as one
 * argument, and nothing in it runs. */
TEST (ExportPostCommand, AFileNameIsOneArgumentAndRunsNothing)
{
	char t[] = "/tmp/mz-post-command-XXXXXX";
	const std::string dir = mkdtemp (t);
	/* had a shell seen the name, these would land in the working folder */
	const std::string trap = "mz-trap-" + std::to_string ((long) getpid ());
	const std::string file =
		dir + "/a b 'c' \"d\" $(touch " + trap + ") `touch " + trap + "`; touch " + trap + ".wav";
	const std::string log = dir + "/log";

	/* the program here happens to be a shell: it shows what it was given */
	ExportPostCommand cmd ("/bin/sh -c 'printf \"%s\\n\" \"$#\" \"$1\" \"$2\" > \"$0\"' " + log + " %f %b");
	ASSERT_TRUE (cmd.parse ()) << cmd.error ();
	ASSERT_TRUE (cmd.run (file, "span")) << cmd.error ();
	std::string base = file.substr (dir.size () + 1);
	base.erase (base.rfind ('.'));
	EXPECT_EQ (slurp (log), "2\n" + file + "\n" + base + "\n");
	EXPECT_FALSE (exists (trap));
	EXPECT_FALSE (exists (trap + ".wav"));
	EXPECT_FALSE (exists (trap + "`"));

	struct Case {
		char const* text;
		char const* error_holds;
	};
	const Case failures[] = {
		{ "/bin/false %f", "exit status 1" },
		{ "/nonexistent/program %f", "cannot run" },
		{ "/bin/sh -c 'kill -9 $$'", "signal 9" },
	};
	for (auto const& c : failures) {
		ExportPostCommand f (c.text);
		EXPECT_FALSE (f.run (file, "span")) << c.text;
		EXPECT_NE (f.error ().find (c.error_holds), std::string::npos) << f.error ();
	}
	std::system (("rm -rf '" + dir + "'").c_str ());
}

/* A command that never ends is ended when its export is aborted. */
TEST (ExportPostCommand, AnAbortEndsACommandThatDoesNotEnd)
{
	ExportPostCommand cmd ("/bin/sleep 100000");
	std::atomic<int> asked { 0 };
	/* the export is aborted once the command is known to be running */
	EXPECT_FALSE (cmd.run ("/tmp/x.wav", "span", [&asked] () { return ++asked > 3; }));
	EXPECT_NE (cmd.error ().find ("aborted"), std::string::npos) << cmd.error ();
	EXPECT_GT (asked.load (), 3);
}
