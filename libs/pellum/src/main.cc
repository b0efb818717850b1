/* pellum: the video monitor program, as the GUI starts it:
 *   pellum -R -J        commands on standard input, replies on standard output
 *   pellum [file]       a window showing the file's first frame
 *   pellum --version */
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <gtk/gtk.h>

#include "monitor.h"

namespace {

char const* const version_text = "pellum version 0.8.0";
/* a longer command is no command: its line is dropped */
size_t const max_line = 65536;

// pending holds what came after the last newline. overlong means the start of the current line was
// thrown away, so the rest up to its newline must go as well.
struct Input {
	Pellum::Monitor* monitor;
	std::string pending;
	bool overlong = false;
};

// Takes one read per wake and runs each complete line in it; a partial line waits in pending for
// the next. TRUE keeps the watch, FALSE removes it.
gboolean
on_input (GIOChannel* ch, GIOCondition cond, gpointer data)
{
	Input* in = static_cast<Input*> (data);
	if (cond & G_IO_IN) {
		char buf[4096];
		ssize_t const n = read (g_io_channel_unix_get_fd (ch), buf, sizeof (buf));
		if (n > 0) {
			in->pending.append (buf, (size_t) n);
			std::string::size_type nl;
			while ((nl = in->pending.find ('\n')) != std::string::npos) {
				std::string line = in->pending.substr (0, nl);
				in->pending.erase (0, nl + 1);
				if (!line.empty () && line.back () == '\r') {
					line.pop_back ();
				}
				// This is the tail of a dropped line; the line after it counts as a command again.
				if (in->overlong) {
					in->overlong = false;
					continue;
				}
				in->monitor->command (line);
			}
			// Only an unfinished line is left here, so many short commands in one read never reach
			// the limit.
			if (in->pending.size () > max_line) {
				in->pending.clear ();
				in->overlong = true;
			}
			if (in->monitor->quitting ()) {
				gtk_main_quit ();
				return FALSE;
			}
			return TRUE;
		}
		// Nothing to read yet is no end of input. A read of 0 bytes is, and falls through to quit.
		if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
			return TRUE;
		}
	}
	/* the controlling program has gone: so does the monitor */
	gtk_main_quit ();
	return FALSE;
}

int
usage (char const* why)
{
	if (why) {
		fprintf (stderr, "pellum: %s\n", why);
	}
	fprintf (stderr, "usage: pellum [-R] [-J] [file]\n"
			 "  -R  remote control: commands on standard input\n"
			 "  -J  accepted; the monitor follows by seeks\n"
			 "  --version  prints the version\n");
	return why ? 2 : 0;
}

} // namespace

int
main (int argc, char** argv)
{
	bool remote = false;
	std::string file;
	for (int i = 1; i < argc; ++i) {
		std::string const a = argv[i];
		if (a == "--version" || a == "-V") {
			printf ("%s\n", version_text);
			return 0;
		}
		if (a == "-h" || a == "--help") {
			return usage (nullptr);
		}
		if (a == "-R") {
			remote = true;
		} else if (a == "-J") {
		} else if (!a.empty () && a[0] == '-') {
			return usage (("unknown option " + a).c_str ());
		} else if (file.empty ()) {
			file = a;
		} else {
			return usage ("one file only");
		}
	}
	// Writing to a closed pipe then fails with an error, which Monitor::reply turns into a quit,
	// instead of killing the process.
	signal (SIGPIPE, SIG_IGN);
	if (!gtk_init_check (&argc, &argv)) {
		fprintf (stderr, "pellum: cannot open the display\n");
		return 1;
	}

	Pellum::Monitor monitor;
	// The watch keeps a pointer to this, so it has to live until gtk_main returns.
	Input input { &monitor, std::string (), false };
	if (!file.empty ()) {
		monitor.command ("load " + file);
		monitor.command ("window resize 100%");
	}
	if (remote) {
		// The read in on_input must not block, or the window would stop redrawing.
		fcntl (0, F_SETFL, fcntl (0, F_GETFL) | O_NONBLOCK);
		GIOChannel* ch = g_io_channel_unix_new (0);
		g_io_add_watch (ch, (GIOCondition) (G_IO_IN | G_IO_HUP | G_IO_ERR), on_input, &input);
		// The watch holds its own reference to the channel.
		g_io_channel_unref (ch);
	}
	monitor.show ();
	gtk_main ();
	return 0;
}
