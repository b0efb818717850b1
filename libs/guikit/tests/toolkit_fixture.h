/* Test helper for the widget libraries' GUI tests: one toolkit for the whole
 * test program (a second Gtk::Main would only warn), a fixture that makes it,
 * and event pumping around xdotool steps. */
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <glibmm.h>
#include <gtkmm/main.h>

#include "xdo.h"

inline void
init_toolkit ()
{
	static int argc = 1;
	static char arg0[] = "gui_tests";
	static char* argv_[] = { arg0, 0 };
	static char** argv = argv_;
	static Gtk::Main kit (argc, argv);
}

class ToolkitTest : public ::testing::Test
{
protected:
	static void SetUpTestSuite () { init_toolkit (); }
};

/* a few rounds of events with short pauses, for the server's replies */
inline void
pump_rounds ()
{
	for (int i = 0; i < 5; ++i) {
		pump_events ();
		Glib::usleep (10000);
	}
}

/* waits for cond with the main loop running, about ten seconds at most */
inline bool
wait_for (std::function<bool ()> cond)
{
	for (int i = 0; i < 1000; ++i) {
		pump_events ();
		if (cond ()) {
			return true;
		}
		Glib::usleep (10000);
	}
	return false;
}

/* one xdotool step, words split at spaces, then pump_rounds () */
inline void
xdo_step (std::string const& args)
{
	std::vector<std::string> words;
	std::istringstream in (args);
	for (std::string w; in >> w;) {
		words.push_back (w);
	}
	ASSERT_TRUE (xdo (words)) << "xdotool " << args;
	pump_rounds ();
}
