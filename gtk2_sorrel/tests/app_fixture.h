/* The whole application object for a test program of its own, over a
 * fresh user configuration folder and the run tree's resources. */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <gtkmm/main.h>

#include "app/sorrel_ui.h"

class AppFixture : public ::testing::Test
{
protected:
	static inline SORREL_UI* ui = nullptr;
	static inline std::string home;

	/* tmpl is a folder name ending in XXXXXX, as for mkdtemp */
	static bool fresh_folders (std::string tmpl)
	{
		home = mkdtemp (&tmpl[0]);
		setenv ("XDG_CONFIG_HOME", (home + "/cfg").c_str (), 1);
		char const* res = getenv ("MZ_RESOURCES");
		EXPECT_TRUE (res);
		if (!res) {
			return false;
		}
		setenv ("SORREL_CONFIG_PATH", res, 1);
		setenv ("SORREL_DATA_PATH", res, 1);
		return true;
	}

	static void start_ui ()
	{
		static int argc = 1;
		static char arg0[] = "MartenZeta";
		static char* argv_[] = { arg0, 0 };
		static char** argv = argv_;
		ui = new SORREL_UI (&argc, &argv, "/nonexistent");
	}

	static void run_pending ()
	{
		while (Gtk::Main::events_pending ()) {
			Gtk::Main::iteration (false);
		}
	}
};
