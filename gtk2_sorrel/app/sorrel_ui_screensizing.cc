/* The once-per-start check of the mixer strips' scale against the
 * screen. */
#include <algorithm>
#include <cmath>

#include <gdkmm/screen.h>
#include <gtkmm/label.h>

#include "kiln/compose.h"

#include "app/sorrel_ui.h"
#include "config/i18n.h"
#include "config/program_name.h"
#include "config/sorrel_dialog.h"
#include "config/ui_configuration.h"
#include "console/marten_vca_strips.h"
#include "mixer/mixer_ui.h"

void
SORREL_UI::marten_screensizing ()
{
	marten_screensizing (ScreenSizer::instance ().suggested_scale);
}

void
SORREL_UI::marten_screensizing (float suggested)
{
	UIConfiguration& config = UIConfiguration::instance ();
	/* compared in single precision: 1.1 against 1.0 differs by 0.10000002 */
	const float current = (float) config.get_marten_strip_scale ();
	const bool too_small = (double) (suggested - current) > 0.1;
	const bool too_tall = suggested < current;
	if (!config.get_marten_screen_height_warning () || !(too_small || too_tall)) {
		return;
	}

	SorrelDialog d (_ ("Mixer Strip Scale"), true);
	d.set_position (Gtk::WIN_POS_CENTER);
	Gtk::Label l;
	l.set_markup (string_compose (
		too_tall ? _ ("\n%1 has detected that your mixer strips\nmight be too tall for your monitor "
			      "resolution.\n\nA more suitable scale has been selected.\n\nYou can later change "
			      "this value in Preferences->GUI.\n")
			 : _ ("\n%1 has detected that your mixer strips\nmight be too small for your monitor "
			      "resolution.\n\nA more suitable scale has been selected.\n\nYou can later change "
			      "this value in Preferences->GUI.\n"),
		PROGRAM_NAME));
	l.set_justify (Gtk::JUSTIFY_CENTER);
	d.get_vbox ()->pack_start (l, true, true, 0);
	d.add_button (_ ("OK, Select an appropriate mixer\nscale for me."), Gtk::RESPONSE_OK);
	d.add_button (_ ("Never ask me about this again;\nI'll manage it myself in\nPreferences>Appearance>Mixer"),
		      Gtk::RESPONSE_CANCEL);
	d.show_all ();

	switch (d.run ()) {
	case Gtk::RESPONSE_CANCEL:
		config.set_marten_screen_height_warning (false);
		break;
	case Gtk::RESPONSE_OK: {
		/* counted in twentieths so that each step is the float nearest
		 * its decimal, the very value the preferences' scale entry holds:
		 * 18 * 0.05f is 0.90000004, which no entry equals */
		int steps = (int) floorf (20.f * suggested);
		float scale = (float) steps / 20.f;
		config.set_marten_strip_scale ((double) scale);
		/* a mix bus's strip, the tallest, may still leave the console
		 * taller than the screen: a step smaller, as far as 0.7 */
		while (steps > 14 && !consoles_fit_screen ()) {
			scale = (float) --steps / 20.f;
			config.set_marten_strip_scale ((double) scale);
		}
		if (scale < 1.0f) {
			config.set_marten_tall_strips (false);
		}
		_main_window.resize (1, 1);
		break;
	}
	default:
		break;
	}
}

namespace {

/* the window, frame and all, within its monitor at its contents' size */
bool
fits_screen (Gtk::Window& w)
{
	Glib::RefPtr<Gdk::Screen> screen = w.get_screen ();
	Gdk::Rectangle monitor;
	Glib::RefPtr<Gdk::Window> win = w.get_window ();
	screen->get_monitor_geometry (win ? screen->get_monitor_at_window (win) : 0, monitor);
	/* the window manager's frame counts: its title bar stands on the screen too */
	int frame = 0;
	if (win && win->is_visible ()) {
		Gdk::Rectangle outer;
		win->get_frame_extents (outer);
		frame = std::max (0, outer.get_height () - w.get_height ());
	}
	return w.size_request ().height + frame <= monitor.get_height ();
}

} // namespace

bool
SORREL_UI::consoles_fit_screen ()
{
	if (!fits_screen (_main_window)) {
		return false;
	}
	/* a mixer in a window of its own holds the strips instead */
	Gtk::Window* own = mixer ? mixer->get (false) : 0;
	return !own || !own->get_visible () || fits_screen (*own);
}
