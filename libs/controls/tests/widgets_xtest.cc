/*
 * Exercises the small widgets mostly by rendering them off screen and reading pixels back: Image
 * gives a widget a size, lets it draw into an ARGB surface, and the tests compare alpha, colour
 * channels or the extent of light text. Tests that need realized windows, pointer crossings, menus
 * or tooltips show a Gtk::Window instead. Flags set through Guikit::CairoWidget's static functions
 * are shared by the widgets, so a test that changes one sets it back before it ends.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtkmm.h>

#include "toolkit_fixture.h"

#include "controls/eventboxext.h"
#include "controls/sorrel_button.h"
#include "controls/sorrel_drop_shadow.h"
#include "controls/sorrel_dropdown.h"
#include "controls/sorrel_icon.h"
#include "controls/sorrel_spacer.h"
#include "controls/stateful_button.h"
#include "guikit/activatable.h"
#include "guikit/utils.h"

using namespace SorrelWidgets;

namespace {

class WidgetTest : public ToolkitTest
{
};

/* renders a widget of the given size into an image and returns its alpha
 * per pixel (0..255) */
struct Image {
	Cairo::RefPtr<Cairo::ImageSurface> surface;
	int w, h;

	// Works without a window: the allocation alone gives the widget its size, and the area passed
	// to render covers the whole surface. The flush must come before pixels are read through
	// get_data ().
	Image (Guikit::CairoWidget& wgt, int width, int height)
		: w (width)
		, h (height)
	{
		Gtk::Allocation a (0, 0, width, height);
		wgt.size_allocate (a);
		surface = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, width, height);
		Cairo::RefPtr<Cairo::Context> ctx = Cairo::Context::create (surface);
		cairo_rectangle_t area = { 0, 0, (double) width, (double) height };
		wgt.render (ctx, &area);
		surface->flush ();
	}

	// The stride counts bytes, so the row offset is added before the cast to 32-bit pixels; in
	// ARGB32 the top 8 bits are alpha. Coordinates are not checked and must lie inside w by h.
	int alpha (int x, int y) const
	{
		uint32_t const* px = (uint32_t const*) (surface->get_data () + y * surface->get_stride ());
		return px[x] >> 24;
	}
};

} // namespace

/* each icon draws a glyph of its own in the given colour */
TEST_F (WidgetTest, EveryIconDrawsItsOwnGlyph)
{
	int const w = 24, h = 16;
	std::vector<std::vector<unsigned char>> seen;
	for (int i = SorrelIcon::TransportStop; i < SorrelIcon::IconCount; ++i) {
		SCOPED_TRACE (i);
		Cairo::RefPtr<Cairo::ImageSurface> surface = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, w, h);
		Cairo::RefPtr<Cairo::Context> ctx = Cairo::Context::create (surface);
		SorrelIcon::render (ctx->cobj (), (SorrelIcon::Icon) i, w, h, 0xffffffff);
		surface->flush ();
		std::vector<unsigned char> alpha;
		int inked = 0;
		for (int y = 0; y < h; ++y) {
			for (int x = 0; x < w; ++x) {
				unsigned char const a = surface->get_data ()[y * surface->get_stride () + x * 4 + 3];
				alpha.push_back (a);
				inked += a > 128;
			}
		}
		EXPECT_GT (inked, 4);
		for (auto const& other : seen) {
			EXPECT_NE (other, alpha) << "the same glyph as an earlier icon";
		}
		seen.push_back (alpha);
	}
}

TEST_F (WidgetTest, SpacerDrawsACentredBar)
{
	SorrelVSpacer spacer (0.75f);
	Image img (spacer, 3, 40);
	for (int y = 0; y < 40; ++y) {
		// 0.75 of 40 rows is 30, and the 10 left over split evenly: rows 5 to 34 are drawn.
		bool const inside = y >= 5 && y < 35;
		EXPECT_EQ (inside ? 255 : 0, img.alpha (0, y)) << y;
		EXPECT_EQ (0, img.alpha (1, y)) << "one pixel wide";
	}
	Gtk::Requisition r = spacer.size_request ();
	EXPECT_EQ (1, r.width);
	EXPECT_EQ (0, r.height);
}

TEST_F (WidgetTest, DropShadowFollowsTheLongSide)
{
	// Expected edges by size and mode; the first square row shows that with no longer side the
	// long-side mode draws neither shadow.
	struct {
		int w, h;
		SorrelDropShadow::ShadowMode mode;
		bool top, left;
	} const rows[] = {
		{ 200, 20, SorrelDropShadow::DropShadowLongSideOnly, true, false },
		{ 20, 200, SorrelDropShadow::DropShadowLongSideOnly, false, true },
		{ 50, 50, SorrelDropShadow::DropShadowLongSideOnly, false, false },
		{ 50, 50, SorrelDropShadow::DropShadowBoth, true, true },
		{ 200, 20, SorrelDropShadow::DropShadowBoth, true, true },
	};
	for (auto const& r : rows) {
		SorrelDropShadow shadow (0.55f, r.mode);
		Image img (shadow, r.w, r.h);
		int const mid_x = r.w / 2, mid_y = r.h / 2;
		EXPECT_EQ (r.top, img.alpha (mid_x, 0) > 0) << r.w << "x" << r.h << " mode " << r.mode;
		EXPECT_EQ (r.left, img.alpha (0, mid_y) > 0) << r.w << "x" << r.h << " mode " << r.mode;
		EXPECT_EQ (0, img.alpha (mid_x, mid_y)) << "nothing beyond 4 pixels";
		if (r.top) {
			// A linear fade over 4 pixels, sampled at the middle of the first one, has lost 0.5 /
			// 4 = 1/8: 0.55 * 255 * 7 / 8 is about 123 of 255.
			EXPECT_NEAR (0.55 * 255 * 7 / 8, img.alpha (mid_x, 0), 6) << "darkest at the edge";
			EXPECT_GT (img.alpha (mid_x, 0), img.alpha (mid_x, 2));
			EXPECT_EQ (0, img.alpha (mid_x, 4));
		}
	}
}

TEST_F (WidgetTest, EventBoxExtUnmapsItsChild)
{
	Gtk::Window win;
	EventBoxExt box;
	Gtk::Label label ("child");
	box.add (label);
	win.add (box);
	win.show_all ();
	while (Gtk::Main::events_pending ()) {
		Gtk::Main::iteration ();
	}
	// Without a mapped child to begin with, the checks after unmap () would prove nothing.
	ASSERT_TRUE (label.get_mapped ());
	box.unmap ();
	EXPECT_FALSE (box.get_mapped ());
	EXPECT_FALSE (label.get_mapped ());

	EventBoxExt empty;
	// A window holds one child, so the first box has to leave before the empty one goes in;
	// unmapping must also work with no child.
	win.remove ();
	win.add (empty);
	win.show_all ();
	empty.unmap ();
	EXPECT_FALSE (empty.get_mapped ());
}

TEST_F (WidgetTest, TrackHeaderButtonIsTightAndFlat)
{
	SorrelButton plain ("M"), header ("M");
	header.set_tweaks (SorrelButton::TrackHeader);
	EXPECT_EQ (SorrelButton::TrackHeader, header.tweaks ());
	Gtk::Requisition p = plain.size_request (), h = header.size_request ();
	EXPECT_LT (h.width, p.width);
	EXPECT_LT (h.height, p.height);
	/* the plain button's gloss lightens its upper half; the header's has none */
	auto top_bottom = [] (SorrelButton& b) {
		// Row 4 lies in the upper half and row 15 in the lower of 20; column 3 stays left of the
		// centred letter, and the mask takes the blue channel.
		Image img (b, 30, 20);
		uint32_t const* top = (uint32_t const*) (img.surface->get_data () + 4 * img.surface->get_stride ());
		uint32_t const* bot = (uint32_t const*) (img.surface->get_data () + 15 * img.surface->get_stride ());
		return std::make_pair (top[3] & 0xff, bot[3] & 0xff);
	};
	auto pt = top_bottom (plain), ht = top_bottom (header);
	EXPECT_GT (pt.first, pt.second);
	EXPECT_EQ (ht.first, ht.second);
}

TEST_F (WidgetTest, ActivatableKeepsItsActionAlive)
{
	struct A : public Guikit::Activatable {
	} a;
	Glib::RefPtr<Gtk::Action> act = Gtk::Action::create ("x");
	// A bare pointer holds no reference, so the count shows just what the Activatable keeps once
	// act is reset.
	GObject* raw = G_OBJECT (act->gobj ());
	a.set_related_action (act);
	act.reset ();
	EXPECT_EQ (1u, raw->ref_count);
	a.set_related_action (a.get_related_action ());
	EXPECT_EQ (1u, raw->ref_count) << "the same action survives being set again";
	// Keeps the object alive for reading its count after the Activatable lets go; the unref below
	// then frees it.
	g_object_ref (raw);
	a.set_related_action (Glib::RefPtr<Gtk::Action> ());
	EXPECT_EQ (1u, raw->ref_count) << "null drops the old reference";
	g_object_unref (raw);
}

TEST_F (WidgetTest, CornerRadiusRoundsTheBody)
{
	/* the outermost corner pixel is drawn by a square button and left
	 * empty by a round one; the radius never exceeds half the height */
	struct Case {
		double radius;
		bool corner_drawn;
	};
	const Case cases[] = { { 0.0, true }, { 3.5, false }, { 50.0, false } };
	// One above the highest alpha, so the first radius passes whatever it draws.
	int previous = 256;
	// Ascending order matters, since each corner is compared with the one before; only three of
	// the five radii also have a row in cases.
	for (double r : { 0.0, 1.0, 3.5, 6.0, 50.0 }) {
		SorrelButton b;
		b.set_corner_radius (r);
		EXPECT_EQ (r, b.corner_radius ());
		Image img (b, 40, 12);
		EXPECT_LE (img.alpha (0, 0), previous) << "rounder corners cover less, radius " << r;
		previous = img.alpha (0, 0);
		EXPECT_EQ (255, img.alpha (20, 6)) << "the body is drawn, radius " << r;
		for (Case const& c : cases) {
			if (c.radius == r) {
				EXPECT_EQ (c.corner_drawn, img.alpha (0, 0) > 128) << "radius " << r;
			}
		}
		// Half of 12 rows is 6, so radii 50 and 6 must give the same bytes; equal sizes give equal
		// strides.
		if (r == 50.0) {
			SorrelButton six;
			six.set_corner_radius (6.0);
			Image capped (six, 40, 12);
			EXPECT_EQ (0, memcmp (img.surface->get_data (), capped.surface->get_data (),
					      img.surface->get_stride () * 12))
				<< "a radius beyond half the height draws as half the height";
		}
	}
}

/* The rows (or columns) of a rendered button that hold its light text. */
std::pair<int, int>
text_span (Image const& img, bool rows)
{
	// Both stay -1 when no light pixel is found, which callers use as the sign that no text was
	// drawn.
	int first = -1, last = -1;
	int const n = rows ? img.h : img.w;
	for (int i = 0; i < n; ++i) {
		int const m = rows ? img.w : img.h;
		for (int j = 0; j < m; ++j) {
			int const x = rows ? j : i, y = rows ? i : j;
			uint32_t const px =
				((uint32_t const*) (img.surface->get_data () + y * img.surface->get_stride ()))[x];
			// Green above 0x90 counts as light; the first hit settles the line, so the inner loop
			// stops there.
			if (((px >> 8) & 0xff) > 0x90) {
				first = first < 0 ? i : first;
				last = i;
				break;
			}
		}
	}
	return { first, last };
}

TEST_F (WidgetTest, TextAlignmentPlacesTheTextAlongItsReadingDirection)
{
	/* a label turned to read bottom to top, as the meter bridge names */
	struct Case {
		float along;
		char const* where;
	} const cases[] = { { -1.f, "start" }, { 0.5f, "middle" }, { 1.f, "end" } };
	std::pair<int, int> spans[3];
	for (int i = 0; i < 3; ++i) {
		SorrelButton b ("Name");
		// Text turned by -90 degrees reads upward, so its start has the highest row number and its
		// end the lowest.
		b.set_angle (-90);
		b.set_alignment (cases[i].along, 0.5f);
		Image img (b, 20, 160);
		spans[i] = text_span (img, true);
		ASSERT_GE (spans[i].first, 0) << cases[i].where << ": the text is drawn";
	}
	EXPECT_GT (spans[0].second, 160 - 10) << "the start of an upward text is the bottom, a few pixels in";
	EXPECT_LT (spans[0].second, 160);
	// Twice the centre of the span: rows 60 to 100 would give 160, and the tolerance keeps the
	// centre less than 3 pixels off.
	EXPECT_LT (std::abs ((spans[1].first + spans[1].second) - 160), 6) << "centred";
	EXPECT_LT (spans[2].first, 5) << "the end is the top";

	/* unturned: start is the left, and the default stays centred */
	SorrelButton left ("Name"), centred ("Name");
	left.set_alignment (-1.f, 0.5f);
	Image l (left, 120, 20), c (centred, 120, 20);
	EXPECT_LT (text_span (l, false).first, 8);
	EXPECT_LT (std::abs ((text_span (c, false).first + text_span (c, false).second) - 120), 6);
}

TEST_F (WidgetTest, AnIconStandsForTheTextUnlessItSitsBesideIt)
{
	SorrelButton alone ("Latency"), beside ("Latency");
	for (SorrelButton* b : { &alone, &beside }) {
		b->set_icon (SorrelIcon::render_icon, SorrelIcon::icon_data (SorrelIcon::PluginLatency));
	}
	beside.set_icon_beside_text (true);
	Gtk::Requisition const a = alone.size_request (), s = beside.size_request ();
	EXPECT_EQ (a.height, s.height);
	// The extra square has the button's height as its side: a request of 70 by 20 would grow to 90
	// by 20.
	EXPECT_EQ (a.width + a.height, s.width) << "a square for the icon before the text";

	Image ia (alone, s.width, s.height), ib (beside, s.width, s.height);
	std::pair<int, int> const sa = text_span (ia, false), sb = text_span (ib, false);
	ASSERT_GE (sa.first, 0);
	ASSERT_GE (sb.first, 0);
	EXPECT_LT (sa.second - sa.first, s.height) << "alone: only the glyph, centred";
	EXPECT_LT (sb.first, s.height) << "beside: the glyph at the start";
	EXPECT_GT (sb.second, s.height + 10) << "and the text after it";
}

TEST_F (WidgetTest, AnLedOnlyButtonIsItsLedAndNoText)
{
	SorrelButton texted ("Log"), led ("Log");
	texted.set_elements (SorrelButton::led_default_elements);
	led.set_elements (SorrelButton::just_led_default_elements);
	Gtk::Requisition const t = texted.size_request (), l = led.size_request ();
	EXPECT_LT (l.width, t.width) << "no room for the text";
	EXPECT_EQ (t.height, l.height) << "as tall as its texted neighbours";
	led.set_elements (SorrelButton::led_default_elements);
	EXPECT_EQ (t.width, led.size_request ().width) << "the text back, its room back";
	led.set_elements (SorrelButton::just_led_default_elements);

	Image wide (led, 60, l.height);
	// text_span gives -1 only if no pixel is light, so the LED as drawn here has to stay below
	// that limit as well.
	EXPECT_EQ (-1, text_span (wide, false).first) << "the text is not drawn";
	/* the LED in the middle of its own room shows the state */
	auto centre = [&] (bool on) {
		// Sets the state itself on every call, so the order in which EXPECT_NE evaluates its two
		// arguments does not matter.
		led.set_active (on);
		Image img (led, l.width, l.height);
		return ((uint32_t const*) (img.surface->get_data () +
					   l.height / 2 * img.surface->get_stride ()))[l.width / 2];
	};
	EXPECT_NE (centre (false), centre (true));
}

TEST_F (WidgetTest, BoxyButtonsAreSquareAndAButtonUnderThePointerLightsWhenWidgetsPrelight)
{
	// Shared by the cairo widgets, so it is switched back after the block; radius 6 on 12 rows
	// would otherwise leave the corner at most half covered.
	Guikit::CairoWidget::set_boxy_buttons (true);
	{
		SorrelButton b;
		b.set_corner_radius (6.0);
		Image img (b, 40, 12);
		EXPECT_GT (img.alpha (0, 0), 128) << "boxy: the corner is drawn whatever the radius";
	}
	Guikit::CairoWidget::set_boxy_buttons (false);

	Gtk::Window win;
	SorrelButton b ("x");
	win.add (b);
	win.show_all ();
	auto centre = [] (Image const& img) {
		uint32_t const* px = (uint32_t const*) (img.surface->get_data () + 6 * img.surface->get_stride ());
		return px[3] & 0xffffff;
	};
	auto cross = [&b] (GdkEventType t) {
		GdkEvent* ev = gdk_event_new (t);
		// gdk_event_free () releases the event's window, so the event needs a reference of its
		// own.
		ev->crossing.window = GDK_WINDOW (g_object_ref (b.get_window ()->gobj ()));
		gtk_widget_event (GTK_WIDGET (b.gobj ()), ev);
		gdk_event_free (ev);
	};
	uint32_t const plain = centre (Image (b, 40, 12));
	cross (GDK_ENTER_NOTIFY);
	uint32_t const lit = centre (Image (b, 40, 12));
	EXPECT_NE (plain, lit) << "the pointer over it lights it";
	// The pointer still counts as inside here, so the plain colour comes from the flag alone.
	Guikit::CairoWidget::set_widget_prelight (false);
	EXPECT_EQ (plain, centre (Image (b, 40, 12))) << "no prelight: drawn as without the pointer";
	// Restored before the leave event, so the last check depends on the crossing and later tests
	// find prelight on.
	Guikit::CairoWidget::set_widget_prelight (true);
	cross (GDK_LEAVE_NOTIFY);
	EXPECT_EQ (plain, centre (Image (b, 40, 12))) << "the pointer gone";
}

/* a menu up over the button (as one it popped up): the button's tooltip,
 * whose timer ran from the pointer's rest on it, waits until the menu is
 * gone instead of covering the menu's first items */
TEST_F (WidgetTest, AButtonsTooltipWaitsWhileAMenuIsUp)
{
	Gtk::Window win;
	SorrelButton b ("x");
	b.set_tooltip_text ("External device");
	win.add (b);
	win.show_all ();
	pump_events ();
	ASSERT_TRUE (b.get_has_tooltip ());

	auto mapped = [] (Gtk::Menu& m) {
		// Waits for at most 2000 rounds of 10 ms, about 20 seconds, since the menu may be mapped
		// some time after popup ().
		for (int i = 0; i < 2000 && !m.get_mapped (); ++i) {
			pump_events ();
			Glib::usleep (10000);
		}
		return m.get_mapped ();
	};
	Gtk::Menu menu;
	Gtk::MenuItem* item = Gtk::manage (new Gtk::MenuItem ("One"));
	item->show ();
	menu.append (*item);
	menu.popup (1, GDK_CURRENT_TIME);
	ASSERT_TRUE (mapped (menu));
	EXPECT_FALSE (b.get_has_tooltip ()) << "shadowed by the menu's grab";
	EXPECT_EQ ("External device", b.get_tooltip_text ()) << "the text kept";

	menu.popdown ();
	pump_events ();
	EXPECT_TRUE (b.get_has_tooltip ()) << "back once the menu is gone";
	EXPECT_EQ ("External device", b.get_tooltip_text ());

	/* a button without a tooltip gets none from a grab */
	b.set_has_tooltip (false);
	// Same popup again: the end of a grab must restore only a tooltip that was there before it.
	menu.popup (1, GDK_CURRENT_TIME);
	ASSERT_TRUE (mapped (menu));
	menu.popdown ();
	pump_events ();
	EXPECT_FALSE (b.get_has_tooltip ());
}

/* A dropdown clicked as soon as the pointer reaches it, inside a box with
 * a tooltip of its own (an automation lane's header with its mode button):
 * no tooltip comes up over the menu it opens. The button's own tooltip
 * waits for the grab to end, and the query that made it wait found the
 * box's, shown under the pointer over the menu's first item. */
TEST_F (WidgetTest, NoTooltipComesUpOverADropdownsMenu)
{
	/* as the program does before its first widget */
	Guikit::keep_tooltips_off_menus ();
	// Short delays make a tooltip that is going to appear do so well within the 1500 ms watched
	// below.
	g_object_set (gtk_settings_get_default (), "gtk-tooltip-timeout", 50, "gtk-tooltip-browse-timeout", 50, NULL);
	Gtk::Window win;
	Gtk::EventBox box;
	box.set_tooltip_text ("Fader");
	SorrelDropdown d;
	d.set_text ("Manual");
	d.set_tooltip_text ("automation state");
	for (char const* mode : { "Manual", "Play", "Write", "Touch", "Latch" }) {
		d.add_menu_elem (mode, [] () {});
	}
	box.add (d);
	win.add (box);
	win.set_default_size (160, 60);
	win.move (0, 0);
	win.show_all ();
	auto within = [] (int ms, std::function<bool ()> done) {
		// Pumps, tests and sleeps in 10 ms steps. A wait that succeeds ends early, while the check
		// that no tooltip appears lasts its full 1500 ms.
		for (int t = 0; t < ms; t += 10) {
			pump_events ();
			if (done ()) {
				return true;
			}
			Glib::usleep (10000);
		}
		return done ();
	};
	ASSERT_TRUE (within (5000, [&] { return win.get_window () && win.get_window ()->is_viewable (); }));
	auto up = [&] (bool tooltip) {
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			// The type hint tells a tooltip from a menu; the test's own window is left out, so up
			// (false) finds the open menu.
			bool const tip = w->get_type_hint () == Gdk::WINDOW_TYPE_HINT_TOOLTIP;
			if (w != &win && w->get_mapped () && tip == tooltip) {
				return true;
			}
		}
		return false;
	};
	xdo_step ("mousemove 600 500");
	pump_events ();
	int x, y;
	win.get_window ()->get_origin (x, y);
	Gtk::Allocation const a = d.get_allocation ();
	// One step moves and clicks, leaving no rest on the button before the menu opens.
	xdo_step ("mousemove " + std::to_string (x + a.get_x () + a.get_width () / 2) + " " +
		  std::to_string (y + a.get_y () + a.get_height () / 2) + " click 1");
	ASSERT_TRUE (within (5000, [&] { return up (false); })) << "the menu opened";
	EXPECT_FALSE (within (1500, [&] { return up (true); })) << "a tooltip over the open menu";
	xdo_step ("key Escape");
	EXPECT_TRUE (within (5000, [&] { return !up (false); }));
	xdo_step ("mousemove 600 500");
}

/* the theme reaches a stateful button by its widget name, with a colour for
 * each of its states */
TEST_F (WidgetTest, AStatefulButtonTakesItsThemeByName)
{
	// The pattern matches the end of a widget's path, so the name given below selects the style;
	// the rules are parsed before the buttons exist.
	gtk_rc_parse_string ("style \"stateful_test\" { bg[NORMAL] = \"#102030\" bg[ACTIVE] = \"#a0b0c0\" }\n"
			     "widget \"*StatefulTestButton\" style \"stateful_test\"\n");
	Gtk::Window win;
	StatefulToggleButton named, plain;
	Gtk::VBox box;
	box.pack_start (named);
	box.pack_start (plain);
	win.add (box);
	named.set_widget_name ("StatefulTestButton");
	EXPECT_EQ (named.get_widget_name (), "StatefulTestButton");
	EXPECT_EQ (named.get_name (), "StatefulTestButton");
	win.show_all ();
	pump_events ();
	Gdk::Color const off = named.get_style ()->get_bg (Gtk::STATE_NORMAL);
	Gdk::Color const on = named.get_style ()->get_bg (Gtk::STATE_ACTIVE);
	// Gdk colours have 16 bits a channel: 0x10 is stored as 0x1010, and the shift by 8 gives 0x10
	// back.
	EXPECT_EQ (off.get_red () >> 8, 0x10);
	EXPECT_EQ (off.get_blue () >> 8, 0x30);
	EXPECT_EQ (on.get_red () >> 8, 0xa0);
	EXPECT_EQ (on.get_green () >> 8, 0xb0);
	EXPECT_NE (plain.get_style ()->get_bg (Gtk::STATE_ACTIVE).get_red () >> 8, 0xa0) << "only the named one";
}
