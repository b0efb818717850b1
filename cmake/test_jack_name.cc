/* Linked into every test program: a program run by hand, outside ctest
 * (which names a server of each entry's own), names one of its own too,
 * so that neither it nor the code it tests joins, starts or ends the
 * machine's default JACK server, a musician's session. */
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

const bool named = [] {
	const char* n = getenv ("JACK_DEFAULT_SERVER");
	if (!n || !*n || !strcmp (n, "default")) {
		setenv ("JACK_DEFAULT_SERVER", ("mz-none-" + std::to_string (getpid ())).c_str (), 1);
	}
	/* nor does a library call start a server by itself */
	setenv ("JACK_NO_START_SERVER", "1", 0);
	return true;
}();

} // namespace
