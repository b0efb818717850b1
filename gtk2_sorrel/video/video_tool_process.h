/* VideoToolProcess: one run of an external video program (the monitor,
 * the server, a version check), started from an argument vector, never
 * through a shell, with its standard input and output connected to us.
 *
 * Start, write, terminate and destroy from one thread (the GUI thread).
 * ReadStdout and Terminated are emitted in the process's reader thread;
 * Terminated once, after the child has ended and was reaped. Destruction
 * terminates a child that still runs and waits for the reader thread.
 */
#pragma once

#include <sys/types.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "kiln/signals.h"

class VideoToolProcess
{
public:
	/* what becomes of the child's standard error */
	enum StderrMode {
		DiscardStderr = 1,
		MergeStderr = 2,
	};

	VideoToolProcess (std::string exe, std::vector<std::string> args);
	~VideoToolProcess ();

	VideoToolProcess (VideoToolProcess const&) = delete;
	VideoToolProcess& operator= (VideoToolProcess const&) = delete;

	/* 0 when the child runs */
	int start (StderrMode);
	bool is_running () const { return _running; }
	/* the text as it is; false when the child does not take it */
	bool write_to_stdin (std::string const&);
	/* asks it to end, then makes it; waits for it */
	void terminate ();
	/* true when it ended within ms milliseconds */
	bool wait (int ms);

	std::string const& exe () const { return _exe; }

	Kiln::Signal2<void, std::string, size_t> ReadStdout;
	Kiln::Signal0<void> Terminated;

private:
	std::string _exe;
	std::vector<std::string> _args;
	pid_t _pid = -1;
	int _stdin = -1;
	int _stdout = -1;
	std::atomic<bool> _running { false };
	std::thread _reader;

	void read_output ();
	void join_reader ();
};
