/*
 * Draws the "Sends" tab of a mixer strip and passes a button press to the strip's
 * bus_switcher_press, whose result decides whether the press is consumed; entering and leaving
 * only flip the hover flag, redraw and return false.
 */
#include "console/marten_bus_switcher.h"

#include "mixer/mixer_strip.h"

MartenBusSwitcher::MartenBusSwitcher (SorrelCanvas::Container* parent, MixerStrip* strip)
	: MartenStrip (parent, strip)
	, hovering (false)
{
	set_tooltip ("Click to show Marten controls.");
	Event.connect (sigc::mem_fun (*this, &MartenBusSwitcher::event_handler));
}

void
MartenBusSwitcher::render (SorrelCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const
{
	render_tab (area, ctx, "Sends", hovering, nullptr);
}

bool
MartenBusSwitcher::event_handler (GdkEvent* ev)
{
	switch (ev->type) {
	case GDK_BUTTON_PRESS:
		return _strip && _strip->bus_switcher_press (&ev->button);
	case GDK_ENTER_NOTIFY:
		hovering = true;
		redraw ();
		return false;
	case GDK_LEAVE_NOTIFY:
		hovering = false;
		redraw ();
		return false;
	default:
		return false;
	}
}
