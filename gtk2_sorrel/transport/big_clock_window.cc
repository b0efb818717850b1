/*
 * Shows a borrowed clock in a window that stays above others and stretches the clock's drawing to
 * fit. The constructor measures the clock before it listens for allocations, and realizing the
 * window turns that measurement into a fixed aspect ratio.
 */
#include "transport/big_clock_window.h"

#include <gdkmm/window.h>

#include "config/application_hooks.h"
#include "config/i18n.h"
#include "config/utils.h"
#include "transport/audio_clock.h"

BigClockWindow::BigClockWindow (AudioClock& c)
	: SorrelWindow (_ ("Big Clock"))
	, clock (c)
	, natural_width (0)
	, natural_height (0)
{
	// The signal supplies only the position; force and offset are bound here. set() is virtual, so
	// a derived clock's override runs.
	ApplicationHooks::Clock.connect (sigc::bind (sigc::mem_fun (clock, &AudioClock::set), false, 0));
	clock.set_corner_radius (0.0);
	set_keep_above (true);
	set_border_width (0);
	add (clock);
	clock.show ();
	Gtk::Requisition r = clock.size_request ();
	natural_width = r.width;
	natural_height = r.height;
	clock.signal_size_allocate ().connect (sigc::mem_fun (*this, &BigClockWindow::clock_size_reallocated), true);
}

void
BigClockWindow::clock_size_reallocated (Gtk::Allocation& a)
{
	if (natural_width > 0 && natural_height > 0) {
		// A natural width of 200 allocated 300 pixels gives an x scale of 1.5.
		clock.set_scale ((double) a.get_width () / natural_width, (double) a.get_height () / natural_height);
	}
}

void
BigClockWindow::on_realize ()
{
	SorrelWindow::on_realize ();
	get_window ()->set_decorations (Gdk::DECOR_BORDER | Gdk::DECOR_RESIZEH | Gdk::DECOR_TITLE | Gdk::DECOR_MENU);
	if (natural_width > 0 && natural_height > 0) {
		Gdk::Geometry g;
		g.min_width = -1;
		g.min_height = -1;
		g.min_aspect = g.max_aspect = (float) natural_width / (float) natural_height;
		set_geometry_hints (*this, g, Gdk::HINT_MIN_SIZE | Gdk::HINT_ASPECT);
	}
}

bool
BigClockWindow::on_key_press_event (GdkEventKey* ev)
{
	return SORREL_UI_UTILS::relay_key_press (ev, this);
}

void
BigClockWindow::on_unmap ()
{
	SorrelWindow::on_unmap ();
	if (ApplicationHooks::instance ()) {
		ApplicationHooks::instance ()->reset_focus (this);
	}
}
