/* Test helper: runs xdotool while the toolkit main loop keeps turning, so
 * the program sees every event as it happens. */
#pragma once

#include <string>
#include <vector>

#include <glibmm.h>
#include <gtkmm/main.h>

inline void
pump_events ()
{
	while (Gtk::Main::events_pending ()) {
		Gtk::Main::iteration (false);
	}
}

inline bool xdo_run (std::vector<std::string> args);

/* The keys of an xdotool "key" command: what follows it, less its options. */
inline std::vector<std::string>
xdo_keys (std::vector<std::string> const& args)
{
	std::vector<std::string> keys;
	if (args.empty () || args[0] != "key") {
		return keys;
	}
	for (size_t i = 1; i < args.size (); ++i) {
		std::string const& a = args[i];
		if (a == "--window" || a == "--delay" || a == "--repeat" || a == "--repeat-delay") {
			++i;
		} else if (a.compare (0, 2, "--") != 0) {
			keys.push_back (a);
		}
	}
	return keys;
}

/* A key sent to a window that closes on it can stay down when xdotool
 * ends early (the window gone between press and release); the server
 * would then repeat it into the next test's windows, so the keys of a
 * "key" command are let go again in any case. */
inline bool
xdo (std::vector<std::string> args)
{
	std::vector<std::string> keys = xdo_keys (args);
	bool const ok = xdo_run (args);
	if (!keys.empty ()) {
		keys.insert (keys.begin (), "keyup");
		xdo_run (keys);
	}
	return ok;
}

inline bool
xdo_run (std::vector<std::string> args)
{
	args.insert (args.begin (), "xdotool");
	Glib::Pid pid;
	try {
		Glib::spawn_async ("", args, Glib::SPAWN_SEARCH_PATH | Glib::SPAWN_DO_NOT_REAP_CHILD,
				   sigc::slot<void> (), &pid);
	} catch (Glib::Error const&) {
		return false;
	}
	bool done = false;
	int status = -1;
	Glib::signal_child_watch ().connect (
		[&] (Glib::Pid, int st) {
			done = true;
			status = st;
		},
		pid);
	while (!done) {
		Gtk::Main::iteration (true);
	}
	Glib::spawn_close_pid (pid);
	pump_events ();
	return status == 0;
}

/* settle: let the server and the toolkit catch up */
inline void
settle (int rounds = 5)
{
	for (int i = 0; i < rounds; ++i) {
		pump_events ();
		Glib::usleep (20000);
	}
	pump_events ();
}
