/* A private JACK server for a test, on the dummy driver.
 *
 * The machine's JACK servers share one registry of eight places, and a
 * place is only taken back by a server of the same name: the name comes
 * from a small pool held with lock files, so a server killed with its
 * test leaves nothing the next user of the name does not reclaim. The
 * server, and any server of the name the code under test starts, ends
 * with the test however the test ends (a watchdog waits for the test
 * process to go).
 *
 * While it lives, JACK_DEFAULT_SERVER names its server, for the code
 * under test and the clients the test opens; the name of before (the test
 * entry's own, which no server has) comes back when it goes, and a private
 * one where there was none. No test sets the variable itself: one that
 * dropped it would send the code that runs after it to the machine's
 * default server. */
#ifndef __sorrel_tests_jack_test_server_h__
#define __sorrel_tests_jack_test_server_h__

#include <sys/types.h>

#include <string>
#include <vector>

#include <jack/jack.h>

namespace SorrelTest {

/* A client of the test's server (JACK_DEFAULT_SERVER). A busy machine's
 * server can fail a client's first word while it answers the next: such
 * an open is tried again for a while. Null with *status as the server
 * left it when it never came. */
jack_client_t* open_test_client (std::string const& name, jack_options_t options = JackNullOption,
				 jack_status_t* status = nullptr);

class JackTestServer
{
public:
	/* driver_args follow "-d dummy", server_args come before it */
	explicit JackTestServer (std::vector<std::string> const& driver_args = std::vector<std::string> (),
				 std::vector<std::string> const& server_args = std::vector<std::string> ());
	~JackTestServer ();
	JackTestServer (JackTestServer const&) = delete;
	JackTestServer& operator= (JackTestServer const&) = delete;

	/* the pool's name this test holds, empty when none came free */
	std::string const& name () const { return _name; }

	/* starts the server and waits for it to run a cycle; a server that
	 * ends while starting (the registry full for a moment) is started
	 * again. False with error () telling why. */
	bool start ();
	/* an orderly end, reaped */
	void stop ();
	/* as a crash would: no goodbye to the clients */
	void kill_hard ();

	bool running () const { return _pid > 0; }
	pid_t pid () const { return _pid; }
	std::string const& error () const { return _error; }

private:
	enum Outcome { Up, Ended, Failed };
	Outcome start_once ();
	bool runs_a_cycle ();
	std::string log_tail () const;

	std::vector<std::string> _args;
	std::string _name;
	std::string _log;
	std::string _error;
	/* JACK_DEFAULT_SERVER before this server's name took its place */
	bool _named = false;
	std::string _name_before;
	int _lock_fd = -1;
	int _watch_fd = -1;
	pid_t _watchdog = -1;
	pid_t _pid = -1;
};

} // namespace SorrelTest

#endif
