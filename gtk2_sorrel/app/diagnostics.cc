/*
 * Routes libxml2 and Lua text to the message streams and turns SIGPIPE into a single notice about
 * the audio backend. The signal path has two halves joined by a pipe: the handler marks the engine
 * as died and writes one byte, and a GLib watch on the read end then opens the dialog in the main
 * loop, where GTK calls are allowed. install_sigpipe_handler has to run first, as it creates both
 * the pipe and the watch.
 */
#include "app/diagnostics.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <glib.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/stock.h>

#include "kiln/compose.h"
#include "kiln/error.h"
#include "sorrel/audioengine.h"

#include "app/sorrel_ui.h"
#include "config/command_line.h"
#include "config/i18n.h"
#include "config/program_name.h"

namespace {
std::atomic<bool> done_the_backend_thing { false };
/* the handler only writes here (async-signal-safe); the GUI thread's
 * main context watches the other end */
int death_pipe[2] = { -1, -1 };

gboolean
death_pipe_readable (GIOChannel*, GIOCondition, gpointer)
{
	// The read end is non-blocking, so the loop ends once the pipe is empty instead of hanging the
	// GUI.
	char c;
	while (read (death_pipe[0], &c, 1) == 1) {
	}
	tell_about_backend_death (0);
	// Returning false removes the watch.
	return false;
}
} // namespace

void
libxml_generic_error_func (void*, const char* fmt, ...)
{
	// Text beyond 2047 characters is cut off by vsnprintf.
	va_list ap;
	char msg[2048];
	va_start (ap, fmt);
	vsnprintf (msg, sizeof (msg), fmt, ap);
	va_end (ap);
	Kiln::error << msg << endmsg;
}

std::string
libxml_structured_error_text (xmlErrorPtr err)
{
	std::string msg = (err && err->message) ? err->message : "";
	msg.erase (std::remove (msg.begin (), msg.end (), '\n'), msg.end ());
	if (msg.empty ()) {
		return msg;
	}
	if (err->file && err->line != 0) {
		std::string s = "XML error: " + msg + " in " + err->file + " at line " + std::to_string (err->line);
		/* libxml2 keeps the column in the second integer field */
		if (err->int2 != 0) {
			s += ":" + std::to_string (err->int2);
		}
		return s;
	}
	return "XML error: " + msg;
}

void
libxml_structured_error_func (void*, xmlErrorPtr err)
{
	std::string const s = libxml_structured_error_text (err);
	if (!s.empty ()) {
		Kiln::error << s << endmsg;
	}
}

void
_lua_print (std::string text)
{
	Kiln::info << "LuaInstance: " << text << endmsg;
}

void
sigpipe_handler (int)
{
	/* the handler may run in any thread and more than once */
	bool expected = false;
	if (!done_the_backend_thing.compare_exchange_strong (expected, true)) {
		return;
	}
	/* only an atomic store: safe in a signal handler */
	if (SORREL::AudioEngine* e = SORREL::AudioEngine::instance ()) {
		e->died ();
	}
	// The write end is non-blocking too, so a full pipe cannot stall the interrupted thread.
	if (death_pipe[1] >= 0) {
		char const c = 1;
		ssize_t w = write (death_pipe[1], &c, 1);
		(void) w;
	}
}

int
install_sigpipe_handler ()
{
	// The pipe is made once; a later call only installs the handler again. It comes before
	// sigaction so that the handler finds a valid write end, and if it fails the signal's
	// disposition is left unchanged.
	if (death_pipe[0] < 0) {
		if (pipe (death_pipe) != 0) {
			return -1;
		}
		fcntl (death_pipe[0], F_SETFL, O_NONBLOCK);
		fcntl (death_pipe[1], F_SETFL, O_NONBLOCK);
		GIOChannel* ch = g_io_channel_unix_new (death_pipe[0]);
		g_io_add_watch (ch, G_IO_IN, death_pipe_readable, 0);
		// The watch holds its own reference to the channel.
		g_io_channel_unref (ch);
	}
	struct sigaction act;
	memset (&act, 0, sizeof (act));
	act.sa_handler = sigpipe_handler;
	sigemptyset (&act.sa_mask);
	return sigaction (SIGPIPE, &act, 0);
}

int
tell_about_backend_death (void*)
{
	SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();
	std::string const backend = e ? e->current_backend_name () : std::string ();
	Gtk::MessageDialog msg (string_compose (_ ("The audio backend (%1) has failed, or terminated"), backend), false,
				Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);

	// With no engine, or one that never completed a cycle, the process ends here with status 0;
	// otherwise the program carries on after the dialog.
	if (!e || e->processed_cycles () == 0) {
		msg.set_secondary_text (
			string_compose (_ ("%2 exited unexpectedly, and without notifying %1.\n\n"
					   "This could be due to misconfiguration or to an error inside %2.\n\n"
					   "Click OK to exit %1."),
					PROGRAM_NAME, backend));
		msg.set_position (Gtk::WIN_POS_CENTER);
		msg.run ();
		/* no clean-up: the engine died before it ever ran */
		_exit (0);
	}

	msg.set_secondary_text (
		string_compose (_ ("%2 exited unexpectedly, and without notifying %1."), PROGRAM_NAME, backend));
	msg.run ();
	return false;
}

void
gui_jack_error ()
{
	Gtk::MessageDialog win (string_compose (_ ("%1 could not connect to the audio backend."), PROGRAM_NAME), false,
				Gtk::MESSAGE_INFO, Gtk::BUTTONS_NONE, false);
	win.add_button (Gtk::Stock::QUIT, Gtk::RESPONSE_CLOSE);
	win.set_default_response (Gtk::RESPONSE_CLOSE);
	win.show_all ();
	win.set_position (Gtk::WIN_POS_CENTER);
	if (!SORREL_COMMAND_LINE::no_splash && SORREL_UI::instance ()) {
		SORREL_UI::instance ()->hide_splash ();
	}
	// Blocks until the dialog is answered. The Quit button only closes the dialog; ending the
	// program is left to the caller.
	win.run ();
}
