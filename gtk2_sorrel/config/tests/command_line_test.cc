/* The program's command line: what each option sets, and which command
 * lines are refused. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/command_line.h"
#include "sorrel/session.h"

namespace SCL = SORREL_COMMAND_LINE;

namespace {

int
parse (std::vector<std::string> args)
{
	SCL::reset ();
	SORREL::Session::_bypass_all_loaded_plugins = false;
	SORREL::Session::_disable_all_loaded_plugins = false;
	args.insert (args.begin (), "MartenZeta");
	std::vector<char*> argv;
	for (auto& a : args) {
		argv.push_back (&a[0]);
	}
	argv.push_back (0);
	testing::internal::CaptureStdout ();
	testing::internal::CaptureStderr ();
	int const r = SCL::parse_opts (argv.size () - 1, argv.data ());
	testing::internal::GetCapturedStdout ();
	testing::internal::GetCapturedStderr ();
	return r;
}

} // namespace

TEST (CommandLine, OptionsSetTheirVariables)
{
	EXPECT_EQ (0, parse ({}));
	EXPECT_TRUE (SCL::session_name.empty ());
	EXPECT_EQ ("sorrel", SCL::backend_client_name);
	EXPECT_EQ ("sorrel.menus", SCL::menus_file);
	EXPECT_TRUE (SCL::check_announcements);
	EXPECT_TRUE (SCL::try_hw_optimization);
	EXPECT_TRUE (SCL::use_vst);

	EXPECT_EQ (0, parse ({ "-a", "-A", "-b", "-n", "-O", "-P", "-v" }));
	EXPECT_FALSE (SCL::check_announcements);
	EXPECT_TRUE (SCL::show_actions);
	EXPECT_TRUE (SCL::show_key_actions);
	EXPECT_TRUE (SCL::no_splash);
	EXPECT_FALSE (SCL::try_hw_optimization);
	EXPECT_TRUE (SCL::no_connect_ports);
	EXPECT_TRUE (SCL::just_version);

	EXPECT_EQ (0, parse ({ "--no-announcements", "--actions", "--bindings", "--no-splash", "--no-hw-optimizations",
			       "--no-connect-ports", "--version" }));
	EXPECT_FALSE (SCL::check_announcements);
	EXPECT_TRUE (SCL::show_actions && SCL::show_key_actions && SCL::no_splash && SCL::no_connect_ports &&
		     SCL::just_version);

	EXPECT_EQ (0, parse ({ "-c", "one", "--name", "two", "-k", "keys", "-m", "m1", "--menus", "m2", "-T", "t1" }));
	EXPECT_EQ ("two", SCL::backend_client_name) << "the last one of a kind wins";
	EXPECT_EQ ("keys", SCL::keybindings_path);
	EXPECT_EQ ("m2", SCL::menus_file);
	EXPECT_EQ ("t1", SCL::load_template);

	EXPECT_EQ (0, parse ({ "-B", "-d" }));
	EXPECT_TRUE (SORREL::Session::_bypass_all_loaded_plugins);
	EXPECT_TRUE (SORREL::Session::_disable_all_loaded_plugins);
}

TEST (CommandLine, SessionNames)
{
	EXPECT_EQ (0, parse ({ "-N", "Song" }));
	EXPECT_TRUE (SCL::new_session);
	EXPECT_EQ ("Song", SCL::session_name);

	EXPECT_EQ (0, parse ({ "--new", "Song" }));
	EXPECT_TRUE (SCL::new_session);

	EXPECT_EQ (0, parse ({ "one", "two", "three" }));
	EXPECT_EQ ("one", SCL::session_name) << "later arguments are ignored";
	EXPECT_FALSE (SCL::new_session);

	EXPECT_EQ (1, parse ({ "-N", "Song", "Other" })) << "new and existing at once";
}

TEST (CommandLine, AcceptedAndRefusedOptions)
{
	struct Case {
		std::vector<std::string> args;
		int result;
		const char* why;
	};
	const Case cases[] = {
		{ { "-S" }, 0, "accepted, changes nothing" },
		{ { "--sync" }, 0, "long form of -S" },
		{ { "-V" }, 0, "accepted, changes nothing" },
		{ { "--novst" }, 0, "long form of -V" },
		{ { "-H" }, 0, "accepted, changes nothing" },
		{ { "-p", "x" }, 0, "the argument is ignored" },
		{ { "-p" }, 1, "-p needs its argument" },
		{ { "-C", "x" }, 1, "rejected" },
		{ { "-E", "x" }, 1, "rejected" },
		{ { "-U", "x" }, 1, "rejected" },
		{ { "--keybindings", "f" }, 1, "-k has no long form" },
		{ { "-x" }, 1, "unknown option" },
		{ { "--frobnicate" }, 1, "unknown long option" },
		{ { "-c" }, 1, "missing argument" },
		{ { "-D", "nosuchflag" }, 0, "unknown debug flags are skipped" },
	};
	for (Case const& c : cases) {
		EXPECT_EQ (c.result, parse (c.args)) << c.args[0] << ": " << c.why;
	}
}

TEST (CommandLine, HelpTextListsTheOptions)
{
	testing::internal::CaptureStdout ();
	EXPECT_EQ (1, print_help ("whatever"));
	std::string const out = testing::internal::GetCapturedStdout ();
	EXPECT_EQ (0u, out.find ("Usage: MartenZeta [ OPTIONS ] [ SESSION-NAME ]\n\n"));
	EXPECT_NE (std::string::npos, out.find ("  -m, --menus file            Use \"file\" to define menus\n"));
	EXPECT_NE (std::string::npos, out.find ("  -k, --keybindings <file>    Name of key bindings to load\n"));
	EXPECT_NE (std::string::npos, out.find ("  -v, --version               Print version and exit\n\n\n"));
	EXPECT_EQ (std::string::npos, out.find ("whatever"));
	EXPECT_EQ (std::string::npos, out.find ("-D"));
}
