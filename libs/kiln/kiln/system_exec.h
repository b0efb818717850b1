/* SystemExec: one child program, started from an argument vector (never
   through a shell), with its standard input writable and its standard
   output read in a thread of its own.

   ReadStdout is emitted in the reader thread with each chunk read;
   Terminated once in the reader thread after the output has ended and the
   child was reaped. Receivers that touch the GUI connect through an event
   loop. start, write_to_stdin, wait and terminate are called from one
   controlling thread; the object must not be destroyed from one of its own
   signal handlers. wait and terminate block. */

#ifndef KILN_SYSTEM_EXEC_H
#define KILN_SYSTEM_EXEC_H

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

#include "kiln/signals.h"

namespace Kiln {

class SystemExec
{
public:
	enum StdErrMode {
		ShareWithParent = 0,
		IgnoreAndClose = 1,
		MergeWithStdout = 2,
	};

	/* argv is null-terminated, argv[0] the program's name; the texts are
	   copied, the caller keeps its array */
	SystemExec (std::string const& cmd, char* const* argv);
	SystemExec (std::string const& cmd, std::vector<std::string> const& argv);
	virtual ~SystemExec ();

	static std::string format_key_value_parameter (std::string const& key, std::string const& value);

	/* 0 when the child was started, else -1 (error_text () says why).
	   exec_wrapper is accepted for the callers' sake but not needed: the
	   child is spawned directly and every descriptor of ours is
	   close-on-exec. */
	int start (StdErrMode mode, const char* exec_wrapper = nullptr);
	/* ends the child: standard input closed, SIGTERM, and SIGKILL when it
	   has not gone after a grace period; waits for the reader to finish */
	void terminate ();
	bool is_running ();
	/* options 0 blocks until the child has ended; any other value only
	   looks. Returns the wait status, or -1 when nothing was started. */
	int wait (int options = 0);
	/* bytes written; 0 when the child is gone or its input closed */
	size_t write_to_stdin (std::string const& text);
	size_t write_to_stdin (const void* data, size_t len);
	void close_stdin ();

	std::string const& command () const { return _cmd; }
	std::vector<std::string> const& arguments () const { return _argv; }
	std::string const& error_text () const { return _error; }

	Signal2<void, std::string, size_t> ReadStdout;
	Signal0<void> Terminated;

private:
	void reader ();
	void join_reader ();

	std::string _cmd;
	std::vector<std::string> _argv;
	std::string _error;

	pid_t _pid = 0;
	int _stdin_fd = -1;
	int _stdout_fd = -1;

	std::mutex _lock;
	std::condition_variable _ended_cond;
	bool _ended = false;
	int _status = -1;

	std::thread _reader;
};

} // namespace Kiln

#endif
