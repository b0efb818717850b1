/* A running program's application object: the program on the dummy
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

#include "config/ui_configuration.h"
#include "mixer/mixer_ui.h"
#include "preferences/rc_option_editor.h"
#include "transport/audio_clock.h"
#include "transport/main_clock.h"

#include "tests/app_fixture.h"

using SorrelWidgets::Tabbable;

class MainWindowTest : public AppFixture
{
protected:
	/* one application object for the whole program: every file's tests
	 * share it, whichever runs first makes it */
	static void SetUpTestSuite ()
	{
		if (ui) {
			return;
		}
		if (!fresh_folders ("/tmp/mz-frame-XXXXXX")) {
			return;
		}
		start_ui ();
		start_session ();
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
