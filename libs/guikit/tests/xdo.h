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

inline bool
xdo (std::vector<std::string> args)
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
