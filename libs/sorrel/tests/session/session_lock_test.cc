/* One program per session: the lock file in a session folder keeps a
 * second process from opening it, goes with the close, and is taken over
 * from a process that is gone. */
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include <glibmm/fileutils.h>

#include "sorrel/filename_extensions.h"
#include "sorrel/session_state.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

bool
exists (std::string const& p)
{
	struct stat st;
	return ::lstat (p.c_str (), &st) == 0;
}

class SessionLockTest : public SessionTest
{
protected:
	std::string lock_of (std::string const& name) const { return folder (name) + "/" + lock_file_name; }

	/* Opens the session in a child process, as another program would:
	 * "opened", or what the refusal said. The child closes it again. */
	std::string open_in_child (std::string const& name)
	{
		/* no process thread of ours runs on in the child */
		engine->stop ();
		int out[2];
		EXPECT_EQ (0, pipe (out));
		pid_t pid = fork ();
		if (pid == 0) {
			std::string said;
			try {
				std::unique_ptr<Session> s (new Session (*engine, folder (name), name));
				said = "opened";
			} catch (std::exception const& e) {
				said = e.what ();
			}
			ssize_t w = write (out[1], said.data (), said.size ());
			(void) w;
			_exit (0);
		}
		close (out[1]);
		std::string got;
		char buf[512];
		ssize_t n;
		while ((n = read (out[0], buf, sizeof (buf))) > 0) {
			got.append (buf, (size_t) n);
		}
		close (out[0]);
		int status = 0;
		waitpid (pid, &status, 0);
		EXPECT_TRUE (WIFEXITED (status));
		engine->start ();
		return got;
	}
};

} // namespace

TEST_F (SessionLockTest, ASecondProgramIsRefusedUntilTheFirstCloses)
{
	{
		auto s = make_session ("held");
		ASSERT_TRUE (Glib::file_test (lock_of ("held"), Glib::FILE_TEST_IS_REGULAR));
		const std::string state = read_file (folder ("held") + "/held" + statefile_suffix);

		const std::string said = open_in_child ("held");
		EXPECT_NE (said.find ("is open in sorrel_tests (process " + std::to_string (getpid ()) + ")"),
			   std::string::npos)
			<< said;
		EXPECT_EQ (read_file (folder ("held") + "/held" + statefile_suffix), state)
			<< "the refused program wrote nothing";
		EXPECT_TRUE (exists (lock_of ("held"))) << "the holder keeps its lock";

		/* this program may open it again: the lock is shared */
		EXPECT_TRUE (load_session ("held"));
		EXPECT_TRUE (exists (lock_of ("held")));
		engine->set_session (s.get ());
	}
	EXPECT_FALSE (exists (lock_of ("held"))) << "the lock goes with the close";
#if defined(__SANITIZE_THREAD__)
	/* the thread sanitizer ends a forked child that starts threads, as an
	 * open session does; the other builds run this part */
	GTEST_SKIP () << "a child that opens a session cannot run under the thread sanitizer";
#endif
	EXPECT_EQ (open_in_child ("held"), "opened");
	EXPECT_FALSE (exists (lock_of ("held"))) << "and with the other program's close";
}

TEST_F (SessionLockTest, ALockOfAProcessThatIsGoneIsTakenOverWithAWarning)
{
	make_session ("left");
	pid_t dead = fork ();
	if (dead == 0) {
		_exit (0);
	}
	ASSERT_GT (dead, 0);
	waitpid (dead, nullptr, 0);
	write_file (lock_of ("left"), std::to_string (dead) + " martenzeta6-lua\n");

	Messages m;
	{
		auto s = load_session ("left");
		EXPECT_EQ (m.count ("was left open by martenzeta6-lua (process " + std::to_string (dead) + ")"), 1)
			<< m.text;
		EXPECT_EQ (read_file (lock_of ("left")), std::to_string (getpid ()) + " sorrel_tests\n");
		EXPECT_NE (open_in_child ("left").find ("is open in sorrel_tests"), std::string::npos);
	}
	EXPECT_FALSE (exists (lock_of ("left")));
}

/* A lock file that is not a plain file is not written through: the
 * opening is refused and what it points at stays as it was. */
TEST_F (SessionLockTest, ALockFileThatIsNotAFileIsRefused)
{
	make_session ("odd");
	const std::string elsewhere = tmp.file ("precious");
	write_file (elsewhere, "keep me");
	struct Case {
		const char* why;
		std::function<void (std::string const&)> make;
		const char* says;
	};
	const Case cases[] = {
		{ "a link", [&] (std::string const& p) { ASSERT_EQ (0, symlink (elsewhere.c_str (), p.c_str ())); },
		  "is a link" },
		{ "a FIFO", [] (std::string const& p) { ASSERT_EQ (0, mkfifo (p.c_str (), 0644)); },
		  "not a plain file" },
		{ "a folder", [] (std::string const& p) { ASSERT_EQ (0, mkdir (p.c_str (), 0755)); },
		  "not a plain file" },
	};
	for (auto const& c : cases) {
		ASSERT_NO_FATAL_FAILURE (c.make (lock_of ("odd")));
		try {
			load_session ("odd");
			ADD_FAILURE () << c.why << ": opened";
		} catch (Session::Failed const& e) {
			EXPECT_NE (std::string (e.what ()).find (c.says), std::string::npos)
				<< c.why << ": " << e.what ();
		}
		EXPECT_EQ (read_file (elsewhere), "keep me") << c.why;
		ASSERT_EQ (0, ::remove (lock_of ("odd").c_str ()));
	}
}

/* A renamed session keeps its lock in its new folder; one saved as a
 * copy that it switches to holds the copy's instead. */
TEST_F (SessionLockTest, TheLockMovesWithTheSession)
{
	auto s = make_session ("before");
	ASSERT_EQ (s->state ().rename ("after"), 0);
	EXPECT_TRUE (exists (lock_of ("after")));
	EXPECT_NE (open_in_child ("after").find ("is open in"), std::string::npos);

	SessionState::SaveAs req;
	req.new_parent_folder = tmp.path ();
	req.new_name = "copy";
	req.include_media = true;
	req.copy_media = true;
	req.switch_to = true;
	ASSERT_EQ (s->state ().save_as (req), 0) << req.failure_text;
	EXPECT_TRUE (exists (lock_of ("copy")));
	EXPECT_FALSE (exists (lock_of ("after"))) << "the old folder is free again";
	EXPECT_NE (open_in_child ("copy").find ("is open in"), std::string::npos);
	engine->set_session (nullptr);
	s.reset ();
	EXPECT_FALSE (exists (lock_of ("copy")));
}
