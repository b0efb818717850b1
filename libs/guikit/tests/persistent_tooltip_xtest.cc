/* The persistent tooltip comes up over its target after a rest, goes when
 * the pointer leaves, and stays for a drag of a draggable target until
 * its release, wherever the pointer went. */
#include "toolkit_fixture.h"

#include <gtkmm/drawingarea.h>
#include <gtkmm/window.h>

#include "guikit/persistent_tooltip.h"

class PersistentTooltipTest : public ToolkitTest
{
protected:
	void SetUp () override
	{
		win.set_default_size (200, 100);
		win.move (0, 0);
		area.set_size_request (200, 100);
		win.add (area);
		win.show_all ();
		for (int i = 0; i < 600 && !(win.get_window () && win.get_window ()->is_viewable ()); ++i) {
			pump_rounds ();
		}
		xdo_step ("mousemove 600 500");
	}

	/* waits for the tip's delay and a little more */
	void rest () const
	{
		for (int i = 0; i < (Guikit::PersistentTooltip::delay_ms + 300) / 50; ++i) {
			pump_events ();
			Glib::usleep (50000);
		}
	}

	Gtk::Window win;
	Gtk::DrawingArea area;
};

TEST_F (PersistentTooltipTest, ShowsAfterARestAndGoesOnLeaving)
{
	Guikit::PersistentTooltip tip (&area);
	tip.set_tip ("L: 50 R: 50");
	gint64 const moved = g_get_monotonic_time ();
	xdo_step ("mousemove 100 50");
	/* only a machine that stalled for the whole delay may show it already */
	if (g_get_monotonic_time () - moved < Guikit::PersistentTooltip::delay_ms * 1000) {
		EXPECT_FALSE (tip.showing ()) << "not at once";
	}
	EXPECT_TRUE (wait_for ([&] { return tip.showing (); })) << "after a rest";
	tip.set_tip ("L: 40 R: 60");
	EXPECT_EQ ("L: 40 R: 60", tip.tip ());
	xdo_step ("mousemove 600 500");
	EXPECT_TRUE (wait_for ([&] { return !tip.showing (); })) << "gone on leaving";

	Guikit::PersistentTooltip empty (&area);
	xdo_step ("mousemove 100 50");
	rest ();
	EXPECT_FALSE (empty.showing ()) << "no text, nothing to show";
	xdo_step ("mousemove 600 500");
}

TEST_F (PersistentTooltipTest, ADraggableTipStaysUntilTheDragIsReleased)
{
	struct Told : public Guikit::PersistentTooltip {
		Told (Gtk::Widget* w)
			: PersistentTooltip (w, true, 0)
		{
		}
		bool dragging () const override { return held; }
		bool held = false;
	};
	Told tip (&area);
	tip.set_tip ("Width: 100%");
	area.add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
	xdo_step ("mousemove 100 50");
	xdo_step ("mousedown 1");
	EXPECT_TRUE (tip.showing ()) << "a press shows it at once";
	tip.held = true;
	xdo_step ("mousemove 600 500");
	EXPECT_TRUE (tip.showing ()) << "kept while the target says a drag lasts";
	tip.held = false;
	xdo_step ("mouseup 1");
	EXPECT_TRUE (wait_for ([&] { return !tip.showing (); })) << "released outside: gone";

	Guikit::PersistentTooltip plain (&area);
	plain.set_tip ("plain");
	xdo_step ("mousemove 100 50");
	xdo_step ("mousedown 1");
	EXPECT_FALSE (plain.showing ()) << "not draggable: a press does not show it";
	xdo_step ("mouseup 1");
	xdo_step ("mousemove 600 500");
}
