/* The monitor section with "floating-monitor-section" on: a window of its
 * own titled "Monitor" that the mixer's section toggle shows and hides,
 * and whose keys reach the section. */
#include <gtest/gtest.h>

#include <gtkmm/toggleaction.h>
#include <gtkmm/window.h>

#include "config/ui_configuration.h"
#include "guikit/action_manager.h"
#include "sorrel/monitor_processor.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"

#include "mixer/monitor_section.h"
#include "tests/mixer_fixture.h"
#include "tests/pointer.h"
#include "xdo.h"

// Drives the real monitor section through its toggle actions, the pointer and synthetic key
// presses. Suite setup turns the setting on before the session starts, because the windows are
// built from it, and adds one track. The test then switches the section on, follows its toplevel
// through hide and show, and checks a key press by reading the processor's dim state.
class FloatingMonitorSectionTest : public MixerFixture
{
protected:
	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-monitor-floating-XXXXXX")) {
			return;
		}
		start_ui ();
		/* before the mixer is built with the program's windows */
		UIConfiguration::instance ().set_floating_monitor_section (true);
		// A fatal failure returns here, so no track is added to a session that did not start.
		ASSERT_NO_FATAL_FAILURE (start_session ());
		ui->session ()->routes ().new_audio_track (1, 2, nullptr, 1, "Track");
		run_pending ();
	}
};

TEST_F (FloatingMonitorSectionTest, TheSectionHasAWindowOfItsOwnWithItsKeys)
{
	ui->main_window_ref ().present ();
	ASSERT_NO_FATAL_FAILURE (show_mixer (1));
	MonitorSection& ms = m->monitor_section ();
	ActionManager::get_toggle_action ("Monitor", "UseMonitorSection")->set_active (true);
	// Fatal on timeout, since the dim checks below dereference the processor.
	ASSERT_TRUE (run_until ([&] { return ms.monitor_processor () != nullptr; }));

	// An unparented widget is its own toplevel, so the cast gives null unless the section sits in
	// a window.
	Gtk::Window* win = dynamic_cast<Gtk::Window*> (ms.get_toplevel ());
	ASSERT_TRUE (win);
	EXPECT_NE (win, &ui->main_window_ref ()) << "not docked in the mixer";
	EXPECT_EQ ("Monitor", win->get_title ());
	EXPECT_NE (Gdk::WINDOW_TYPE_HINT_NORMAL, ms.tearoff ().tearoff_window ().get_type_hint ())
		<< "floating, the tear-off keeps the widget set's hint";
	EXPECT_TRUE (run_until ([&] { return win->get_visible (); })) << "using the section shows it";
	Glib::RefPtr<Gtk::ToggleAction> shown = ActionManager::get_toggle_action ("Mixer", "ToggleMonitorSection");
	shown->set_active (false);
	EXPECT_TRUE (run_until ([&] { return !win->get_visible (); }));
	shown->set_active (true);
	// Visibility comes before layout; a width over 10 shows that the section has a real allocation
	// before the knob's position is taken.
	ASSERT_TRUE (run_until ([&] { return win->get_visible () && ms.get_allocation ().get_width () > 10; }));

	win->present ();
	int x, y;
	ASSERT_TRUE (centre_of (ms.dim_level_knob (), x, y));
	// Beside the knob's centre, so 200 becomes 170; no click follows, the focus must come from the
	// pointer alone.
	ASSERT_TRUE (move_pointer (x - 30, y));
	ASSERT_TRUE (run_until ([&] { return ms.has_focus (); }));
	ASSERT_TRUE (xdo ({ "key", "--clearmodifiers", "d" }));
	EXPECT_TRUE (run_until ([&] { return ms.monitor_processor ()->dim_all (); }))
		<< "the window's keys reach the section";
	// The same key again must undo the dim, which also leaves it off.
	ASSERT_TRUE (xdo ({ "key", "--clearmodifiers", "d" }));
	EXPECT_TRUE (run_until ([&] { return !ms.monitor_processor ()->dim_all (); }));
}
