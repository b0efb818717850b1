/* The start-up tests' phases: each start is a process of its own (the
 * test program run again with one phase selected by MZ_STARTUP_PHASE), as
 * the program has one application object per run. What every phase
 * uses: its own selection, the GUI's pending events, the application
 * object made, a click and the phase's verdict. Only tests include it. */
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <glibmm/spawn.h>
#include <gtest/gtest.h>
#include <gtkmm/main.h>

#include "kiln/compose.h"

#include "app/sorrel_ui.h"
#include "config/ui_configuration.h"

namespace {

const char* const phase_variable = "MZ_STARTUP_PHASE";

inline bool
in_phase (const char* name)
{
	const char* p = getenv (phase_variable);
	return p && std::string (p) == name;
}

inline void
run_pending ()
{
	while (Gtk::Main::events_pending ()) {
		Gtk::Main::iteration (false);
	}
}

template <class F>
inline bool
run_until (F cond)
{
	for (int i = 0; i < 20000; ++i) {
		run_pending ();
		if (cond ()) {
			return true;
		}
		g_usleep (1000);
	}
	return false;
}

inline void
screenshot (std::string const& name)
{
	if (const char* dir = getenv ("MZ_SCREENSHOT_DIR")) {
		/* only for a picture: let the window manager-less server settle */
		for (int i = 0; i < 30; ++i) {
			run_pending ();
			g_usleep (10000);
		}
		std::string const cmd = string_compose ("import -window root %1/%2.png", dir, name);
		int status = 0;
		Glib::spawn_command_line_sync (cmd, 0, 0, &status);
	}
}

/* the application object, not yet started */
inline SORREL_UI*
make_program ()
{
	static int argc = 1;
	static char arg0[] = "MartenZeta";
	static char* argv_[] = { arg0, 0 };
	static char** argv = argv_;
	SORREL_UI* ui = new SORREL_UI (&argc, &argv, "/nonexistent");
	/* the strip scale question is the program's own run's to answer */
	UIConfiguration::instance ().set_marten_screen_height_warning (false);
	return ui;
}

/* a click on one of the dialog's own buttons, as far as the user could make it */
inline bool
click (SorrelWidgets::SorrelButton& b)
{
	if (!b.is_sensitive () || !b.get_visible ()) {
		return false;
	}
	b.signal_clicked ();
	return true;
}

/* ends a phase's process with its verdict; the program's own clean-up is
 * the quit path's, tested elsewhere */
inline void
end_phase ()
{
	fflush (stdout);
	_exit (::testing::Test::HasFailure () ? 1 : 0);
}

} // namespace
