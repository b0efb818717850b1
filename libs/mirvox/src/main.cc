/* mirvox: the video server program, as the GUI launches it:
 *   mirvox [-P address] [-p port] [-C cache-MiB] docroot */
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "mirvox/server.h"

namespace {

char const* const version_text = "mirvox v0.9.1";

// Set only between a successful listen and the return of run, so a signal outside that span finds
// null and does nothing.
Mirvox::Server* running = nullptr;

void
on_signal (int)
{
	// stop only sets a flag and takes no lock, which is why a signal handler can call it; run sees
	// the flag once its poll returns.
	if (running) {
		running->stop ();
	}
}

int
usage (char const* why)
{
	if (why) {
		fprintf (stderr, "mirvox: %s\n", why);
	}
	fprintf (stderr, "usage: mirvox [-P address] [-p port] [-C cache-MiB] docroot\n"
			 "  -P  the loopback address to listen on (127.0.0.1)\n"
			 "  -p  the port (1554)\n"
			 "  -C  MiB of decoded frames kept (256)\n"
			 "  --version  prints the version\n");
	return why ? 2 : 0;
}

// The whole string must be a number: "80x" leaves end at the x and fails, and so does an empty
// string. A value too big for long is clamped by strtol and then fails the range check. v is
// overwritten even on failure.
bool
number (char const* s, long lo, long hi, long& v)
{
	char* end = nullptr;
	v = strtol (s, &end, 10);
	return *s && !*end && v >= lo && v <= hi;
}

} // namespace

int
main (int argc, char** argv)
{
	std::string address = "127.0.0.1";
	long port = 1554;
	long cache = 256;
	std::string docroot;
	for (int i = 1; i < argc; ++i) {
		std::string const a = argv[i];
		if (a == "--version" || a == "-V") {
			printf ("%s\n", version_text);
			return 0;
		}
		if (a == "-h" || a == "--help") {
			return usage (nullptr);
		}
		if (a == "-P" || a == "-p" || a == "-C") {
			if (i + 1 >= argc) {
				return usage ((a + " needs a value").c_str ());
			}
			char const* v = argv[++i];
			if (a == "-P") {
				address = v;
			} else if (a == "-p" && !number (v, 1, 65535, port)) {
				return usage ("the port is a number from 1 to 65535");
			} else if (a == "-C" && !number (v, 1, 1 << 20, cache)) {
				return usage ("the cache size is a number of MiB, at least 1");
			}
			continue;
		}
		if (!a.empty () && a[0] == '-') {
			return usage (("unknown option " + a).c_str ());
		}
		if (!docroot.empty ()) {
			return usage ("one docroot only");
		}
		docroot = a;
	}
	if (docroot.empty ()) {
		return usage ("no docroot given");
	}
	Mirvox::Docroot root;
	if (!root.set (docroot)) {
		fprintf (stderr, "mirvox: the docroot '%s' is not a folder\n", docroot.c_str ());
		return 2;
	}

	// The option counts MiB and the server takes bytes: 256 << 20 is 268435456.
	Mirvox::Server server (root, (size_t) cache << 20);
	std::string error;
	if (!server.listen (address, (int) port, error)) {
		fprintf (stderr, "mirvox: %s\n", error.c_str ());
		return 1;
	}
	running = &server;
	struct sigaction sa;
	memset (&sa, 0, sizeof (sa));
	sa.sa_handler = on_signal;
	sigaction (SIGTERM, &sa, nullptr);
	sigaction (SIGINT, &sa, nullptr);
	// A client that hangs up during a write then gives an error from the call instead of ending
	// the process.
	signal (SIGPIPE, SIG_IGN);
	fprintf (stderr, "mirvox: serving %s on http://%s:%d/\n", docroot.c_str (), address.c_str (), server.port ());
	server.run ();
	running = nullptr;
	return 0;
}
