/*
 * Runs a program with its input on a socket and its output on a pipe. start spawns the child and a
 * reader thread, which emits ReadStdout for each chunk, reaps the child, sets _status and _ended
 * under _lock and then emits Terminated, so handlers run on that thread. wait and terminate sleep
 * on _ended_cond and then join the reader. An object runs its program once, since _pid is not
 * reset after the end.
 */
#include "kiln/system_exec.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kiln/compose.h"

extern char** environ;

namespace Kiln {

SystemExec::SystemExec (std::string const& cmd, char* const* argv)
	: _cmd (cmd)
{
	for (char* const* a = argv; a && *a; ++a) {
		_argv.push_back (*a);
	}
	// The program expects its own name as the first argument, so an empty list gets the command.
	if (_argv.empty ()) {
		_argv.push_back (cmd);
	}
}

SystemExec::SystemExec (std::string const& cmd, std::vector<std::string> const& argv)
	: _cmd (cmd)
	, _argv (argv)
{
	if (_argv.empty ()) {
		_argv.push_back (cmd);
	}
}

SystemExec::~SystemExec ()
{
	// The reader thread uses this object, so it has to be finished before the members go.
	terminate ();
	close_stdin ();
}

std::string
SystemExec::format_key_value_parameter (std::string const& key, std::string const& value)
{
	return key + "=" + value;
}

int
SystemExec::start (StdErrMode mode, const char*)
{
	if (_pid != 0) {
		_error = "the program was started already";
		return -1;
	}
	/* a socket for the child's input, so that writing to a child that has
	   gone fails with EPIPE instead of raising SIGPIPE in the program */
	int in[2];
	if (socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0) {
		_error = string_compose ("cannot make the input of %1: %2", _cmd, strerror (errno));
		return -1;
	}
	int out[2];
	if (pipe2 (out, O_CLOEXEC) != 0) {
		_error = string_compose ("cannot make the output of %1: %2", _cmd, strerror (errno));
		close (in[0]);
		close (in[1]);
		return -1;
	}

	posix_spawn_file_actions_t fa;
	posix_spawn_file_actions_init (&fa);
	// dup2 clears close-on-exec on 0 and 1 while the original descriptors close in the child. If
	// it kept in[0], its input would not reach end of file when ours is closed.
	posix_spawn_file_actions_adddup2 (&fa, in[1], 0);
	posix_spawn_file_actions_adddup2 (&fa, out[1], 1);
	// In any other mode the child shares the program's stderr.
	if (mode == MergeWithStdout) {
		posix_spawn_file_actions_adddup2 (&fa, out[1], 2);
	} else if (mode == IgnoreAndClose) {
		posix_spawn_file_actions_addopen (&fa, 2, "/dev/null", O_WRONLY, 0);
	}
	std::vector<char*> av;
	for (auto& a : _argv) {
		av.push_back (const_cast<char*> (a.c_str ()));
	}
	av.push_back (nullptr);

	pid_t pid = 0;
	// Returns the error number instead of setting errno. _cmd has to be a path, as PATH is not
	// searched.
	int const rc = posix_spawn (&pid, _cmd.c_str (), &fa, nullptr, av.data (), environ);
	posix_spawn_file_actions_destroy (&fa);
	// With our copy of out[1] still open, the reader would never see the end of the output.
	close (in[1]);
	close (out[1]);
	if (rc != 0) {
		_error = string_compose ("cannot start %1: %2", _cmd, strerror (rc));
		close (in[0]);
		close (out[0]);
		return -1;
	}
	_pid = pid;
	_stdin_fd = in[0];
	_stdout_fd = out[0];
	// Started last, because the reader uses _pid and _stdout_fd without the lock.
	_reader = std::thread (&SystemExec::reader, this);
	return 0;
}

void
SystemExec::reader ()
{
	char buf[8192];
	for (;;) {
		ssize_t const n = read (_stdout_fd, buf, sizeof (buf));
		if (n < 0 && errno == EINTR) {
			continue;
		}
		// Zero comes once every holder of the pipe's write end has closed it, including processes
		// the child started.
		if (n <= 0) {
			break;
		}
		ReadStdout (std::string (buf, n), (size_t) n);
	}
	int status = 0;
	while (waitpid (_pid, &status, 0) < 0 && errno == EINTR) {
	}
	close (_stdout_fd);
	_stdout_fd = -1;
	{
		std::lock_guard<std::mutex> lm (_lock);
		_status = status;
		_ended = true;
	}
	_ended_cond.notify_all ();
	Terminated ();
}

bool
SystemExec::is_running ()
{
	std::lock_guard<std::mutex> lm (_lock);
	return _pid != 0 && !_ended;
}

int
SystemExec::wait (int options)
{
	if (_pid == 0) {
		return -1;
	}
	std::unique_lock<std::mutex> lm (_lock);
	// Any non-zero option only polls: -1 while the program runs, else the raw waitpid status.
	if (options != 0) {
		return _ended ? _status : -1;
	}
	_ended_cond.wait (lm, [this] { return _ended; });
	int const status = _status;
	// Joining with the lock held would deadlock with a Terminated handler that calls is_running.
	lm.unlock ();
	/* the reader still has Terminated to emit: a caller that waited sees it done */
	join_reader ();
	return status;
}

size_t
SystemExec::write_to_stdin (std::string const& text)
{
	return write_to_stdin (text.data (), text.size ());
}

size_t
SystemExec::write_to_stdin (const void* data, size_t len)
{
	if (_stdin_fd < 0) {
		return 0;
	}
	size_t done = 0;
	char const* p = static_cast<char const*> (data);
	while (done < len) {
		// send may take only part of the data, so the loop goes on from there. On an error the
		// count returned is less than len.
		ssize_t const n = send (_stdin_fd, p + done, len - done, MSG_NOSIGNAL);
		if (n < 0 && errno == EINTR) {
			continue;
		}
		if (n <= 0) {
			break;
		}
		done += n;
	}
	return done;
}

void
SystemExec::close_stdin ()
{
	if (_stdin_fd >= 0) {
		close (_stdin_fd);
		_stdin_fd = -1;
	}
}

void
SystemExec::terminate ()
{
	if (_pid == 0) {
		return;
	}
	close_stdin ();
	std::unique_lock<std::mutex> lm (_lock);
	if (!_ended) {
		kill (_pid, SIGTERM);
		// Two seconds to end on SIGTERM, then SIGKILL. Waiting releases the lock, which the reader
		// needs to set _ended.
		if (!_ended_cond.wait_for (lm, std::chrono::seconds (2), [this] { return _ended; })) {
			kill (_pid, SIGKILL);
			_ended_cond.wait (lm, [this] { return _ended; });
		}
	}
	lm.unlock ();
	join_reader ();
}

void
SystemExec::join_reader ()
{
	if (!_reader.joinable ()) {
		return;
	}
	if (_reader.get_id () == std::this_thread::get_id ()) {
		/* called from one of our own signals: the reader returns right after */
		_reader.detach ();
	} else {
		_reader.join ();
	}
}

} // namespace Kiln
