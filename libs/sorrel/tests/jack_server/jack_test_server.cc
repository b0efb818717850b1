#include "jack_test_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include <jack/jack.h>

extern char** environ;

namespace SorrelTest {

namespace {

/* places of the registry's eight the tests take at most, machine-wide */
const int pool_size = 4;
/* generous bounds: a loaded machine starts a server slowly */
const double reserve_wait = 240.0;
const double start_wait = 120.0;
const double answer_wait = 60.0;
/* a client of a server that went away is not waited for as long */
const double client_wait = 10.0;

double
now ()
{
	struct timespec ts;
	clock_gettime (CLOCK_MONOTONIC, &ts);
	return ts.tv_sec + ts.tv_nsec * 1e-9;
}

void
pause_ms (int ms)
{
	std::this_thread::sleep_for (std::chrono::milliseconds (ms));
}

void
quiet (const char*)
{
}

/* without reaping it: the caller learns how it ended */
bool
has_ended (pid_t pid)
{
	siginfo_t info;
	info.si_pid = 0;
	return waitid (P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == pid;
}

std::string
find_program (std::string const& prog)
{
	const char* path = getenv ("PATH");
	std::stringstream ss (path ? path : "/usr/bin:/bin");
	std::string dir;
	while (std::getline (ss, dir, ':')) {
		std::string const p = (dir.empty () ? std::string (".") : dir) + "/" + prog;
		if (access (p.c_str (), X_OK) == 0) {
			return p;
		}
	}
	return std::string ();
}

/* waits for the test process to go (its end of the pipe closes), then
 * ends every server of the name: ours and those the code under test
 * started. Holds the name's lock until they are gone. */
const char* const watchdog_script =
	"trap '' HUP INT TERM\n"
	"cat >/dev/null\n"
	"i=0\n"
	"while [ $i -lt 100 ]; do\n"
	"  left=\n"
	"  for d in /proc/[0-9]*; do\n"
	"    [ \"$(cat \"$d/comm\" 2>/dev/null)\" = jackd ] || continue\n"
	"    tr '\\0' '\\n' <\"$d/cmdline\" 2>/dev/null | grep -qxF -- \"$1\" || continue\n"
	"    left=1\n"
	"    if [ $i -lt 50 ]; then kill -TERM \"${d#/proc/}\"; else kill -KILL \"${d#/proc/}\"; fi\n"
	"  done\n"
	"  [ -n \"$left\" ] || exit 0\n"
	"  i=$((i + 1))\n"
	"  sleep 0.1\n"
	"done\n";

} // namespace

jack_client_t*
open_test_client (std::string const& name, jack_options_t options, jack_status_t* status)
{
	jack_status_t st = (jack_status_t) 0;
	const double until = now () + client_wait;
	for (;;) {
		jack_client_t* c =
			jack_client_open (name.c_str (), (jack_options_t) (options | JackNoStartServer), &st);
		if (c || !(st & (JackServerError | JackServerFailed)) || now () > until) {
			if (status) {
				*status = st;
			}
			return c;
		}
		pause_ms (20);
	}
}

JackTestServer::JackTestServer (std::vector<std::string> const& driver_args,
				std::vector<std::string> const& server_args)
{
	/* no D-Bus session to reserve a card through */
	setenv ("JACK_NO_AUDIO_RESERVATION", "1", 0);
	std::string const dir = "/tmp/mz-jack-test-" + std::to_string (getuid ());
	mkdir (dir.c_str (), 0700);
	/* a name of the pool comes free when another test ends */
	const double until = now () + reserve_wait;
	while (_lock_fd < 0 && now () < until) {
		for (int k = 0; k < pool_size && _lock_fd < 0; ++k) {
			std::string const lock = dir + "/" + std::to_string (k) + ".lock";
			int fd = open (lock.c_str (), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
			if (fd < 0) {
				continue;
			}
			if (flock (fd, LOCK_EX | LOCK_NB) == 0) {
				_lock_fd = fd;
				_name = "mz-test-" + std::to_string (getuid ()) + "-" + std::to_string (k);
				_log = dir + "/" + std::to_string (k) + ".log";
			} else {
				close (fd);
			}
		}
		if (_lock_fd < 0) {
			pause_ms (100);
		}
	}
	if (_lock_fd < 0) {
		_error = "no JACK server name of the tests' pool came free";
		return;
	}
	/* a run outside the test harness has no name of its own before: one
	 * that no server has takes the place of the default */
	const char* before = getenv ("JACK_DEFAULT_SERVER");
	_name_before = before && *before && std::string (before) != "default" ? std::string (before)
									      : "mz-none-" + std::to_string (getpid ());
	setenv ("JACK_DEFAULT_SERVER", _name.c_str (), 1);
	_named = true;

	_args = { "jackd", "-n", _name };
	_args.insert (_args.end (), server_args.begin (), server_args.end ());
	_args.insert (_args.end (), { "-d", "dummy" });
	_args.insert (_args.end (), driver_args.begin (), driver_args.end ());

	int p[2];
	if (pipe2 (p, O_CLOEXEC)) {
		return;
	}
	std::vector<std::string> wargs = { "sh", "-c", watchdog_script, "sh", _name };
	std::vector<char*> wargv;
	for (auto& a : wargs) {
		wargv.push_back (&a[0]);
	}
	wargv.push_back (nullptr);
	posix_spawn_file_actions_t fa;
	posix_spawn_file_actions_init (&fa);
	posix_spawn_file_actions_adddup2 (&fa, p[0], 0);
	posix_spawn_file_actions_adddup2 (&fa, _lock_fd, 3);
	posix_spawn_file_actions_addopen (&fa, 1, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_addopen (&fa, 2, "/dev/null", O_WRONLY, 0);
	if (posix_spawn (&_watchdog, "/bin/sh", &fa, nullptr, wargv.data (), environ)) {
		_watchdog = -1;
	}
	posix_spawn_file_actions_destroy (&fa);
	close (p[0]);
	_watch_fd = p[1];
}

JackTestServer::~JackTestServer ()
{
	stop ();
	if (_watch_fd >= 0) {
		close (_watch_fd);
	}
	if (_watchdog > 0) {
		waitpid (_watchdog, nullptr, 0);
	}
	if (_lock_fd >= 0) {
		close (_lock_fd);
	}
	if (_named) {
		setenv ("JACK_DEFAULT_SERVER", _name_before.c_str (), 1);
	}
}

bool
JackTestServer::start ()
{
	if (_name.empty ()) {
		return false;
	}
	if (_pid > 0) {
		return true;
	}
	/* a server not yet up is asked about on purpose */
	jack_set_error_function (quiet);
	jack_set_info_function (quiet);
	const double until = now () + start_wait;
	int delay = 200;
	for (;;) {
		switch (start_once ()) {
		case Up:
			_error.clear ();
			return true;
		case Failed:
			return false;
		case Ended:
			break;
		}
		if (now () + delay / 1000.0 > until) {
			_error = "jackd kept ending at start: " + _error;
			return false;
		}
		pause_ms (delay);
		delay = std::min (delay * 2, 2000);
	}
}

JackTestServer::Outcome
JackTestServer::start_once ()
{
	std::string const exe = find_program ("jackd");
	if (exe.empty ()) {
		_error = "no jackd on the PATH";
		return Failed;
	}
	std::vector<char*> argv;
	for (auto& a : _args) {
		argv.push_back (&a[0]);
	}
	argv.push_back (nullptr);
	const int log = open (_log.c_str (), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
	const pid_t parent = getpid ();
	const pid_t pid = fork ();
	if (pid < 0) {
		_error = std::string ("cannot fork: ") + strerror (errno);
		if (log >= 0) {
			close (log);
		}
		return Failed;
	}
	if (pid == 0) {
		/* the server ends with the test, also when it is killed */
		prctl (PR_SET_PDEATHSIG, SIGTERM);
		if (getppid () != parent) {
			_exit (126);
		}
		const int null = open ("/dev/null", O_RDONLY);
		dup2 (null, 0);
		if (log >= 0) {
			dup2 (log, 1);
			dup2 (log, 2);
		}
		execv (exe.c_str (), argv.data ());
		_exit (127);
	}
	if (log >= 0) {
		close (log);
	}
	_pid = pid;

	const double until = now () + answer_wait;
	while (now () < until) {
		int status = 0;
		if (waitpid (pid, &status, WNOHANG) == pid) {
			_pid = -1;
			_error = "jackd ended at start (" + log_tail () + ")";
			return WIFEXITED (status) && WEXITSTATUS (status) == 127 ? Failed : Ended;
		}
		/* and it is ours that answers, not a stray one of the name */
		if (runs_a_cycle () && !has_ended (pid)) {
			return Up;
		}
		pause_ms (20);
	}
	kill_hard ();
	_error = "jackd did not answer (" + log_tail () + ")";
	return Failed;
}

/* answering is not enough: the driver must run the graph */
bool
JackTestServer::runs_a_cycle ()
{
	jack_status_t st;
	jack_client_t* c = jack_client_open ("mz-probe", (jack_options_t) (JackNoStartServer | JackServerName), &st,
					     _name.c_str ());
	if (!c) {
		return false;
	}
	std::atomic<int> cycles { 0 };
	jack_set_process_callback (
		c,
		[] (jack_nframes_t, void* arg) {
			++*static_cast<std::atomic<int>*> (arg);
			return 0;
		},
		&cycles);
	bool ran = false;
	if (jack_activate (c) == 0) {
		const double until = now () + answer_wait;
		while (!ran && now () < until && !has_ended (_pid)) {
			ran = cycles.load () > 1;
			if (!ran) {
				pause_ms (5);
			}
		}
		jack_deactivate (c);
	}
	jack_client_close (c);
	return ran;
}

void
JackTestServer::stop ()
{
	if (_pid <= 0) {
		return;
	}
	kill (_pid, SIGTERM);
	const double until = now () + 10.0;
	while (now () < until) {
		if (waitpid (_pid, nullptr, WNOHANG) == _pid) {
			_pid = -1;
			return;
		}
		pause_ms (10);
	}
	kill_hard ();
}

void
JackTestServer::kill_hard ()
{
	if (_pid > 0) {
		kill (_pid, SIGKILL);
		waitpid (_pid, nullptr, 0);
		_pid = -1;
	}
}

std::string
JackTestServer::log_tail () const
{
	std::ifstream f (_log.c_str ());
	std::string line, last;
	while (std::getline (f, line)) {
		if (!line.empty ()) {
			last = line;
		}
	}
	return last.empty () ? std::string ("nothing logged") : last;
}

} // namespace SorrelTest
