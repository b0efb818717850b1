/* The frame tests' application object: a running program on the dummy
 * back end with a new session, and the helpers that drive it. */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <gdk/gdkkeysyms.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>

#include "controls/sorrel_button.h"
#include "guikit/action_manager.h"
#include "kiln/xml++.h"
#include "sorrel/audioengine.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"

#include "app/sorrel_ui.h"
#include "config/ui_configuration.h"
#include "editor/editor.h"
#include "mixer/mixer_ui.h"
#include "preferences/rc_option_editor.h"
#include "transport/audio_clock.h"
#include "transport/main_clock.h"

using SorrelWidgets::Tabbable;

class MainWindowTest : public ::testing::Test
{
protected:
	static inline SORREL_UI* ui = nullptr;
	static inline std::string home;

	/* one application object for the whole program: every file's tests
	 * share it, whichever runs first makes it */
	static void SetUpTestSuite ()
	{
		if (ui) {
			return;
		}
		char tmpl[] = "/tmp/mz-frame-XXXXXX";
		home = mkdtemp (tmpl);
		std::atexit ([] {
			std::error_code ec;
			std::filesystem::remove_all (home, ec);
		});
		setenv ("XDG_CONFIG_HOME", (home + "/cfg").c_str (), 1);
		const char* res = getenv ("MZ_RESOURCES");
		ASSERT_TRUE (res);
		setenv ("SORREL_CONFIG_PATH", res, 1);
		setenv ("SORREL_DATA_PATH", res, 1);
		static int argc = 1;
		static char arg0[] = "MartenZeta";
		static char* argv_[] = { arg0, 0 };
		static char** argv = argv_;
		ui = new SORREL_UI (&argc, &argv, "/nonexistent");
		SORREL::AudioEngine* e = SORREL::AudioEngine::create ();
		e->set_backend ("None (Dummy)", "test", "");
		e->set_sample_rate (48000);
		ASSERT_EQ (0, e->start ());
		ui->post_engine ();
		SORREL::BusProfile bp;
		ASSERT_EQ (0, ui->build_session (home + "/Song", "Song", "", bp, true));
		run_pending ();
	}

	/* the pointer's clicks go to the main window: nothing else on screen */
	static void only_the_main_window ()
	{
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			if (w != &ui->main_window_ref () && w->get_visible () &&
			    w->property_type () == Gtk::WINDOW_TOPLEVEL) {
				w->hide ();
			}
		}
		ui->main_window_ref ().present ();
		run_pending ();
	}

	/* a picture of the screen into MZ_SCREENSHOT_DIR when that is set */
	static void screenshot (std::string const& name)
	{
		if (const char* dir = getenv ("MZ_SCREENSHOT_DIR")) {
			for (int i = 0; i < 30; ++i) {
				run_pending ();
				g_usleep (10000);
			}
			std::string const cmd = std::string ("import -window root ") + dir + "/" + name + ".png";
			if (system (cmd.c_str ()) != 0) {
				ADD_FAILURE () << cmd;
			}
		}
	}

	static void run_pending ()
	{
		while (Gtk::Main::events_pending ()) {
			Gtk::Main::iteration (false);
		}
	}

	template <class F>
	static bool run_until (F cond)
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

	/* a key press as the main window gets it */
	static void press (guint keyval, guint state = 0)
	{
		GdkEventKey ev = {};
		ev.type = GDK_KEY_PRESS;
		ev.window = ui->main_window_ref ().get_window ()->gobj ();
		ev.keyval = keyval;
		ev.state = state;
		ui->key_event_handler (&ev, &ui->main_window_ref ());
	}

	static bool sensitive (std::string const& name)
	{
		return ActionManager::get_action ("Common", name)->get_sensitive ();
	}

	static void act (std::string const& name)
	{
		ActionManager::get_action ("Common", name)->activate ();
		run_pending ();
	}
};
