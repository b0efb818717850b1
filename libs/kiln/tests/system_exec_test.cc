/* Child programs: arguments reach the program as they are (no shell), the
 * output and the end arrive through the signals, standard input is
 * writable, standard error goes where the mode says, and terminate ends a
 * program that would not end by itself. */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "kiln/scoped_connections.h"
#include "kiln/system_exec.h"

namespace {

struct Capture {
	Kiln::ScopedConnectionList connections;
	std::mutex lock;
	std::string out;
	std::atomic<int> ends { 0 };

	void attach (Kiln::SystemExec& x)
	{
		x.ReadStdout.connect_same_thread (connections, [this] (std::string s, size_t) {
			std::lock_guard<std::mutex> lm (lock);
			out += s;
		});
		x.Terminated.connect_same_thread (connections, [this] () { ++ends; });
	}
	std::string text ()
	{
		std::lock_guard<std::mutex> lm (lock);
		return out;
	}
};

} // namespace

TEST (SystemExec, ArgumentsReachTheProgramUnchanged)
{
	/* a shell would expand these; the program must see them as written */
	std::vector<std::string> const av = { "/usr/bin/printf", "%s|", "$HOME", "a b", "`id`", "x;y", "" };
	Kiln::SystemExec x (av[0], av);
	Capture c;
	c.attach (x);
	ASSERT_EQ (0, x.start (Kiln::SystemExec::IgnoreAndClose));
	int const st = x.wait ();
	EXPECT_TRUE (WIFEXITED (st) && WEXITSTATUS (st) == 0);
	EXPECT_FALSE (x.is_running ());
	EXPECT_EQ ("$HOME|a b|`id`|x;y||", c.text ());
	EXPECT_EQ (1, c.ends.load ());
}

TEST (SystemExec, StandardErrorModes)
{
	struct Case {
		Kiln::SystemExec::StdErrMode mode;
		char const* expected;
	} const cases[] = {
		{ Kiln::SystemExec::IgnoreAndClose, "out\n" },
		{ Kiln::SystemExec::MergeWithStdout, "err\nout\n" },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.mode);
		char const* av[] = { "/bin/sh", "-c", "echo err >&2; sleep 0.1; echo out", nullptr };
		Kiln::SystemExec x ("/bin/sh", const_cast<char* const*> (av));
		Capture c;
		c.attach (x);
		ASSERT_EQ (0, x.start (k.mode));
		x.wait ();
		EXPECT_EQ (k.expected, c.text ());
	}
}

TEST (SystemExec, InputIsWritableAndClosing)
{
	std::vector<std::string> const av = { "/bin/cat" };
	Kiln::SystemExec x ("/bin/cat", av);
	Capture c;
	c.attach (x);
	ASSERT_EQ (0, x.start (Kiln::SystemExec::IgnoreAndClose));
	EXPECT_EQ (3u, x.write_to_stdin (std::string ("q\nr")));
	EXPECT_TRUE (x.is_running ());
	x.close_stdin ();
	x.wait ();
	EXPECT_EQ ("q\nr", c.text ());
	EXPECT_EQ (0u, x.write_to_stdin (std::string ("late"))) << "no input after it was closed";
}

TEST (SystemExec, TerminateEndsAStuckProgram)
{
	/* ignores SIGTERM, so only the fall-back ends it */
	std::vector<std::string> const av = { "/bin/sh", "-c", "trap '' TERM; echo up; while :; do sleep 0.05; done" };
	Kiln::SystemExec x (av[0], av);
	Capture c;
	c.attach (x);
	ASSERT_EQ (0, x.start (Kiln::SystemExec::IgnoreAndClose));
	while (c.text ().empty ()) {
		usleep (10000);
	}
	EXPECT_TRUE (x.is_running ());
	x.terminate ();
	EXPECT_FALSE (x.is_running ());
	EXPECT_EQ (1, c.ends.load ());
	/* the child is gone: writing fails quietly instead of killing us */
	EXPECT_EQ (0u, x.write_to_stdin (std::string ("q")));
}

TEST (SystemExec, MissingProgramIsAClearError)
{
	std::vector<std::string> const av = { "/nonexistent/ffmpeg", "-version" };
	Kiln::SystemExec x (av[0], av);
	EXPECT_NE (0, x.start (Kiln::SystemExec::MergeWithStdout));
	EXPECT_NE (std::string::npos, x.error_text ().find ("/nonexistent/ffmpeg")) << x.error_text ();
	EXPECT_FALSE (x.is_running ());
	EXPECT_EQ (-1, x.wait ());
}

TEST (SystemExec, KeyValueParameter)
{
	EXPECT_EQ ("comment=Created here", Kiln::SystemExec::format_key_value_parameter ("comment", "Created here"));
}
