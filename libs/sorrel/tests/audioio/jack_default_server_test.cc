/* The tests' JACK work beside a server of the default name, as a
 * musician's own would run: the case runs again in a /dev/shm of its own
 * (a mount namespace of its own), where JACK keeps its servers' sockets
 * and registry, so the default server it starts there is seen by nothing
 * else on the machine. Neither the tests' servers nor the engine set up
 * and started after them may join that server or end it. */
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sorrel/audioengine.h"

#include "../session_fixture.h"
#include "jack_test_server.h"

using namespace SORREL;

namespace {

/* set in the run inside: the mount namespace of the run outside, and the
 * file the run inside writes once its case went to its end */
const char* const outside_variable = "MZ_JACK_OUTSIDE_MNT_NS";
const char* const done_variable = "MZ_JACK_INSIDE_DONE";

std::string
mount_namespace ()
{
	char buf[256];
	ssize_t const n = readlink ("/proc/self/ns/mnt", buf, sizeof (buf) - 1);
	return std::string (buf, n > 0 ? n : 0);
}

std::string
self_path ()
{
	char buf[4096];
	ssize_t const n = readlink ("/proc/self/exe", buf, sizeof (buf) - 1);
	return std::string (buf, n > 0 ? n : 0);
}

int
wait_for (pid_t pid)
{
	int status = 0;
	while (waitpid (pid, &status, 0) < 0 && errno == EINTR) {
	}
	return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

/* this process's environment without the variables named */
std::vector<char*>
environment_without (std::vector<std::string> const& names)
{
	std::vector<char*> env;
	for (char** e = environ; *e; ++e) {
		std::string const name (*e, strcspn (*e, "="));
		if (std::find (names.begin (), names.end (), name) == names.end ()) {
			env.push_back (*e);
		}
	}
	env.push_back (nullptr);
	return env;
}

/* argv run to its end: its exit status, or -1 */
int
run (std::vector<std::string> args, bool quiet)
{
	std::vector<char*> argv;
	for (auto& a : args) {
		argv.push_back (&a[0]);
	}
	argv.push_back (nullptr);
	posix_spawn_file_actions_t fa;
	posix_spawn_file_actions_init (&fa);
	if (quiet) {
		posix_spawn_file_actions_addopen (&fa, 1, "/dev/null", O_WRONLY, 0);
		posix_spawn_file_actions_addopen (&fa, 2, "/dev/null", O_WRONLY, 0);
	}
	/* all of its cases, whichever share of them this run has */
	std::vector<char*> env =
		environment_without ({ "GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE" });
	pid_t pid;
	int const err = posix_spawnp (&pid, argv[0], &fa, nullptr, argv.data (), env.data ());
	posix_spawn_file_actions_destroy (&fa);
	if (err) {
		return -1;
	}
	return wait_for (pid);
}

/* a mount namespace with a fresh /dev/shm: as the machine's administrator,
 * or as a user in a user namespace of its own; empty where neither works */
std::vector<std::string>
private_shm_prefix ()
{
	std::string const mount = "mount -t tmpfs -o mode=1777 mz-private-shm /dev/shm && exec \"$@\"";
	for (std::vector<std::string> p :
	     { std::vector<std::string> { "unshare", "--mount", "--propagation", "private" },
	       std::vector<std::string> { "unshare", "--user", "--map-current-user", "--mount", "--propagation",
					  "private" } }) {
		std::vector<std::string> probe = p;
		probe.insert (probe.end (), { "sh", "-c", mount, "sh", "true" });
		if (run (probe, true) == 0) {
			p.insert (p.end (), { "sh", "-c", mount, "sh" });
			return p;
		}
	}
	return {};
}

bool
shm_is_empty ()
{
	DIR* d = opendir ("/dev/shm");
	if (!d) {
		return false;
	}
	bool empty = true;
	for (struct dirent* e; empty && (e = readdir (d));) {
		empty = !strcmp (e->d_name, ".") || !strcmp (e->d_name, "..");
	}
	closedir (d);
	return empty;
}

/* a program on the default server, its output to out (or nowhere); it
 * ends with this process */
pid_t
spawn_on_default (std::vector<std::string> args, std::string const& out = "/dev/null")
{
	std::vector<char*> argv;
	for (auto& a : args) {
		argv.push_back (&a[0]);
	}
	argv.push_back (nullptr);
	/* the default server's, for the programs that stand for a musician's */
	std::vector<char*> env = environment_without ({ "JACK_DEFAULT_SERVER" });
	int const in = open ("/dev/null", O_RDONLY | O_CLOEXEC);
	int const o = open (out.c_str (), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
	pid_t const parent = getpid ();
	pid_t const pid = fork ();
	if (pid == 0) {
		prctl (PR_SET_PDEATHSIG, SIGTERM);
		if (getppid () != parent || in < 0 || o < 0) {
			_exit (126);
		}
		dup2 (in, 0);
		dup2 (o, 1);
		dup2 (o, 2);
		execvpe (argv[0], argv.data (), env.data ());
		_exit (127);
	}
	close (in);
	close (o);
	return pid;
}

/* The clients that come to the default server, as jack_evmon sees them
 * from a process of its own (a process's JACK library serves one server
 * at a time). A listing by jack_lsp ("lsp") marks a point: once evmon
 * told it, it told all that came before. */
struct Watch {
	std::string log;
	pid_t evmon = -1;

	explicit Watch (std::string const& path)
		: log (path)
	{
	}
	~Watch ()
	{
		if (evmon > 0) {
			kill (evmon, SIGTERM);
			wait_for (evmon);
		}
	}
	std::vector<std::string> came () const
	{
		std::vector<std::string> c;
		std::ifstream f (log.c_str ());
		std::string const tail = " registered";
		for (std::string line; std::getline (f, line);) {
			if (line.rfind ("Client ", 0) == 0 && line.size () > 7 + tail.size () &&
			    line.compare (line.size () - tail.size (), tail.size (), tail) == 0) {
				c.push_back (line.substr (7, line.size () - 7 - tail.size ()));
			}
		}
		return c;
	}
	/* false when the listing fails (no server) or evmon does not tell it
	 * within the time given */
	bool mark (std::chrono::milliseconds patience = std::chrono::seconds (60))
	{
		auto const seen = [this] {
			std::vector<std::string> const c = came ();
			return std::count (c.begin (), c.end (), "lsp");
		};
		auto const before = seen ();
		if (wait_for (spawn_on_default ({ "jack_lsp" })) != 0) {
			return false;
		}
		auto const until = std::chrono::steady_clock::now () + patience;
		while (seen () == before) {
			if (std::chrono::steady_clock::now () > until) {
				return false;
			}
			std::this_thread::sleep_for (std::chrono::milliseconds (10));
		}
		return true;
	}
	/* once the server answers: evmon listening */
	bool open (pid_t server)
	{
		auto const until = std::chrono::steady_clock::now () + std::chrono::seconds (120);
		while (wait_for (spawn_on_default ({ "jack_lsp" })) != 0) {
			if (waitpid (server, nullptr, WNOHANG) == server || std::chrono::steady_clock::now () > until) {
				return false;
			}
			std::this_thread::sleep_for (std::chrono::milliseconds (50));
		}
		evmon = spawn_on_default ({ "stdbuf", "-oL", "jack_evmon" }, log);
		/* a listing before it listens goes untold: listings until one is told */
		while (!mark (std::chrono::seconds (1))) {
			if (waitpid (evmon, nullptr, WNOHANG) == evmon) {
				evmon = -1;
				return false;
			}
			if (std::chrono::steady_clock::now () > until) {
				return false;
			}
		}
		return true;
	}
	std::vector<std::string> others () const
	{
		std::vector<std::string> o;
		for (auto const& c : came ()) {
			if (c != "lsp") {
				o.push_back (c);
			}
		}
		return o;
	}
};

class BesideADefaultJackServer : public SorrelTest::SessionTest
{
};

} // namespace

/* the server's name is the one JACK's clients and the code under test
 * find while it lives; the name of before comes back, or a private one
 * where there was none (a run by hand) or the default */
TEST (JackTestServerName, NamesItsServerWhileItLives)
{
	const char* const entry = getenv ("JACK_DEFAULT_SERVER");
	std::string const kept = entry ? entry : "";
	for (const char* before : { "mz-none-the-entry", (const char*) nullptr, "default", "" }) {
		std::string const shown = before ? before : "(none)";
		if (before) {
			setenv ("JACK_DEFAULT_SERVER", before, 1);
		} else {
			unsetenv ("JACK_DEFAULT_SERVER");
		}
		{
			SorrelTest::JackTestServer server;
			ASSERT_FALSE (server.name ().empty ()) << server.error ();
			EXPECT_EQ (getenv ("JACK_DEFAULT_SERVER"), server.name ()) << shown;
		}
		const char* after = getenv ("JACK_DEFAULT_SERVER");
		ASSERT_TRUE (after) << shown;
		if (before && *before && std::string (before) != "default") {
			EXPECT_EQ (std::string (after), before);
		} else {
			EXPECT_EQ (std::string (after).rfind ("mz-none-", 0), 0u) << shown << ": " << after;
		}
	}
	setenv ("JACK_DEFAULT_SERVER", kept.c_str (), 1);
}

TEST (DefaultJackServer, NeitherJoinedNorEndedByTheTests)
{
	std::vector<std::string> argv = private_shm_prefix ();
	if (argv.empty ()) {
		GTEST_SKIP () << "no mount namespace of its own to be had here (unshare --mount): not run";
	}
	argv.insert (argv.end (), { self_path (), "--gtest_filter=BesideADefaultJackServer.*" });
	SorrelTest::TempDir dir;
	std::string const done = dir.file ("done");
	setenv (outside_variable, mount_namespace ().c_str (), 1);
	setenv (done_variable, done.c_str (), 1);
	int const rc = run (argv, false);
	unsetenv (outside_variable);
	unsetenv (done_variable);
	EXPECT_EQ (rc, 0) << "the run in a /dev/shm of its own failed (above)";
	EXPECT_EQ (access (done.c_str (), F_OK), 0) << "the run in a /dev/shm of its own did not go to its end";
}

TEST_F (BesideADefaultJackServer, TheTestsServersAndTheEngine)
{
	const char* outside = getenv (outside_variable);
	if (!outside) {
		GTEST_SKIP () << "runs as a part of DefaultJackServer.NeitherJoinedNorEndedByTheTests";
	}
	/* only where the default server is this case's own */
	ASSERT_NE (mount_namespace (), outside) << "not in a mount namespace of its own";
	ASSERT_TRUE (shm_is_empty ()) << "/dev/shm is not a fresh one of its own";
	std::string const own_name = getenv ("JACK_DEFAULT_SERVER") ? getenv ("JACK_DEFAULT_SERVER") : "";
	ASSERT_FALSE (own_name.empty () || own_name == "default") << "the test entry names no server of its own";

	pid_t const def = spawn_on_default ({ "jackd", "--no-realtime", "-d", "dummy", "-r", "48000", "-p", "256" });
	ASSERT_GT (def, 0);
	Watch watch (tmp.file ("evmon.log"));
	ASSERT_TRUE (watch.open (def)) << "the default server did not come up, or jack_evmon not with it";

	/* a test's own server, started, used and gone */
	{
		SorrelTest::JackTestServer server ({ "-r", "48000", "-p", "256" }, { "--no-realtime" });
		ASSERT_TRUE (server.start ()) << server.error ();
		EXPECT_EQ (getenv ("JACK_DEFAULT_SERVER"), server.name ());
		ASSERT_TRUE (engine->set_backend ("JACK", "Unit-Test", ""));
		EXPECT_FALSE (engine->setup_required ()) << "the test's server runs";
		ASSERT_EQ (engine->start (), 0) << engine->last_backend_error ();
		EXPECT_EQ (engine->stop (), 0);
		EXPECT_TRUE (engine->set_backend ("None (Dummy)", "Unit-Test", ""));
	}
	EXPECT_EQ (getenv ("JACK_DEFAULT_SERVER"), own_name) << "the entry's own name comes back";

	/* the engine after it: no server of its name runs, so it starts one of
	 * its own, and ends it */
	ASSERT_TRUE (engine->set_backend ("JACK", "Unit-Test", ""));
	EXPECT_TRUE (engine->setup_required ()) << "a server of another name was taken for the engine's";
	ASSERT_EQ (engine->start (), 0) << engine->last_backend_error ();
	EXPECT_EQ (engine->stop (), 0);

	EXPECT_TRUE (watch.mark ()) << "the default server went";
	EXPECT_EQ (watch.others (), std::vector<std::string> ()) << "clients joined the default server";
	EXPECT_EQ (waitpid (def, nullptr, WNOHANG), 0) << "the default server ended";
	kill (def, SIGTERM);
	wait_for (def);
	if (const char* done = getenv (done_variable)) {
		std::ofstream (done) << "done\n";
	}
}
