/*
 * Runs a child program with a socket as its standard input and a pipe as its output. start ()
 * spawns it and gives the pipe to a reader thread, which emits the output, reaps the child after
 * end of file and only then clears _running. That flag is atomic because the owner's thread tests
 * it while the reader clears it. join_reader () closes both descriptors after the thread has
 * ended, which lets the same object be started again.
 */
#include "video/video_tool_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <glibmm/timer.h>

extern char** environ;

VideoToolProcess::VideoToolProcess (std::string exe, std::vector<std::string> args)
	: _exe (exe)
	, _args (args)
{
}

VideoToolProcess::~VideoToolProcess ()
{
	terminate ();
	join_reader ();
}

int
VideoToolProcess::start (StderrMode mode)
{
	if (_running) {
		return 0;
	}
	// The reader of an earlier run may have ended without being joined, and assigning to a
	// joinable std::thread would end the program.
	join_reader ();

	/* a socket for the child's input: a write to a child that is gone
	 * fails instead of raising SIGPIPE in the program */
	int in[2];
	int out[2];
	if (socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in)) {
		return -1;
	}
	if (pipe2 (out, O_CLOEXEC)) {
		close (in[0]);
		close (in[1]);
		return -1;
	}

	posix_spawn_file_actions_t fa;
	posix_spawn_file_actions_init (&fa);
	posix_spawn_file_actions_adddup2 (&fa, in[1], 0);
	posix_spawn_file_actions_adddup2 (&fa, out[1], 1);
	if (mode == MergeStderr) {
		posix_spawn_file_actions_adddup2 (&fa, out[1], 2);
	} else {
		posix_spawn_file_actions_addopen (&fa, 2, "/dev/null", O_WRONLY, 0);
	}

	std::vector<char*> argv;
	argv.push_back (const_cast<char*> (_exe.c_str ()));
	for (std::string const& a : _args) {
		argv.push_back (const_cast<char*> (a.c_str ()));
	}
	argv.push_back (0);

	pid_t pid;
	int const rv = posix_spawn (&pid, _exe.c_str (), &fa, 0, argv.data (), environ);
	posix_spawn_file_actions_destroy (&fa);
	close (in[1]);
	// While the parent still held this write end, the reader would never see end of file.
	close (out[1]);
	if (rv != 0) {
		close (in[0]);
		close (out[0]);
		return -1;
	}
	_pid = pid;
	_stdin = in[0];
	_stdout = out[0];
	// Set before the thread starts: a child that ends at once has the reader clear it, and a later
	// store would undo that.
	_running = true;
	_reader = std::thread (&VideoToolProcess::read_output, this);
	return 0;
}

void
VideoToolProcess::read_output ()
{
	char buf[1024];
	for (;;) {
		ssize_t const n = read (_stdout, buf, sizeof (buf));
		if (n > 0) {
			ReadStdout (std::string (buf, (size_t) n), (size_t) n); /* EMIT SIGNAL */
			continue;
		}
		if (n < 0 && errno == EINTR) {
			continue;
		}
		break;
	}
	int status;
	while (waitpid (_pid, &status, 0) < 0 && errno == EINTR) {
	}
	_running = false;
	Terminated (); /* EMIT SIGNAL */
}

bool
VideoToolProcess::write_to_stdin (std::string const& text)
{
	if (!_running || _stdin < 0) {
		return false;
	}
	size_t off = 0;
	while (off < text.size ()) {
		ssize_t const w = send (_stdin, text.data () + off, text.size () - off, MSG_NOSIGNAL);
		if (w < 0 && errno == EINTR) {
			continue;
		}
		if (w <= 0) {
			return false;
		}
		off += (size_t) w;
	}
	return true;
}

bool
VideoToolProcess::wait (int ms)
{
	// Polls in steps of 10 ms, so wait (25) sleeps up to three times, about 30 ms, and wait (0)
	// only reports the state.
	for (int i = 0; _running && i < ms; i += 10) {
		Glib::usleep (10000);
	}
	return !_running;
}

void
VideoToolProcess::terminate ()
{
	if (_running) {
		/* end of input first: a program that reads its commands may end
		 * by itself */
		shutdown (_stdin, SHUT_WR);
		kill (_pid, SIGTERM);
		if (!wait (1000)) {
			kill (_pid, SIGKILL);
		}
	}
	join_reader ();
}

void
VideoToolProcess::join_reader ()
{
	if (_reader.joinable ()) {
		if (_reader.get_id () == std::this_thread::get_id ()) {
			/* its own descriptors stay with it */
			_reader.detach ();
			return;
		} else {
			_reader.join ();
		}
	}
	if (_stdin >= 0) {
		close (_stdin);
		_stdin = -1;
	}
	if (_stdout >= 0) {
		close (_stdout);
		_stdout = -1;
	}
}
