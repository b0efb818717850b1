/* The value display: the text of its control's level, the presets of its
 * menu (clamped to the control's range), the menu a press pops up, and
 * a different level drawn differently. */
#include <gtest/gtest.h>

#include <cmath>

#include <gtkmm.h>

#include "toolkit_fixture.h"

#include "controls/sorrel_display.h"

using namespace SorrelWidgets;

namespace {

/* a gain between 0 and 1; tells no one of its changes */
struct Gain : public Kiln::Controllable {
	Gain (double v)
		: Kiln::Controllable ("gain")
		, value (v)
	{
	}
	// Stores the value unclamped, so any limit the tests see was applied before this call.
	void set_value (double v, GroupControlDisposition) { value = v; }
	double get_value () const { return value; }
	double value;
};

// Renders off screen at a fixed size, so two pictures can be compared without depending on the
// window's layout. The flush completes pending drawing before the pixels are read directly.
Cairo::RefPtr<Cairo::ImageSurface>
draw (SorrelDisplay& d, int w, int h)
{
	Gtk::Allocation a (0, 0, w, h);
	d.size_allocate (a);
	Cairo::RefPtr<Cairo::ImageSurface> s = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, w, h);
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (s);
	cairo_rectangle_t area = { 0, 0, (double) w, (double) h };
	d.render (cr, &area);
	s->flush ();
	return s;
}

// Counts pixels that differ in any channel. Both surfaces must have the same size; rows are found
// by stride, which is in bytes, hence the cast after the addition.
int
differing (Cairo::RefPtr<Cairo::ImageSurface> const& a, Cairo::RefPtr<Cairo::ImageSurface> const& b)
{
	int n = 0;
	for (int y = 0; y < a->get_height (); ++y) {
		uint32_t const* p = (uint32_t const*) (a->get_data () + y * a->get_stride ());
		uint32_t const* q = (uint32_t const*) (b->get_data () + y * b->get_stride ());
		for (int x = 0; x < a->get_width (); ++x) {
			n += p[x] != q[x];
		}
	}
	return n;
}

} // namespace

class DisplayTest : public ToolkitTest
{
};

TEST_F (DisplayTest, ShowsTheLevelAndSetsItsPresets)
{
	SorrelDisplay d;
	d.add_controllable_preset ("0 dB", 0);
	d.add_controllable_preset ("-6 dB", -6);
	d.add_controllable_preset ("+6 dB", 6);
	d.add_controllable_preset ("OFF", -1200);
	ASSERT_EQ (4u, d.presets ().size ());
	ASSERT_EQ (4u, d.preset_menu ().get_children ().size ());
	EXPECT_EQ ("OFF", d.presets ().back ().label);

	// Index 1 is a valid preset, so what is tested is the missing control and not a bad index.
	d.apply_preset (1);
	EXPECT_EQ ("", d.get_text ()) << "unbound: no value and nothing to set";

	// 20 * log10 (0.5) is -6.02, shown with one decimal.
	boost::shared_ptr<Gain> g (new Gain (0.5));
	d.set_controllable (g);
	EXPECT_EQ (g, d.get_controllable ());
	EXPECT_EQ ("-6.0 dB", d.get_text ());

	// item is the position in the menu, which follows the order the presets were added in. -6 dB
	// gives a gain of about 0.501; +6 dB would be about 1.995 and ends at 1.0.
	struct Case {
		size_t item;
		double want;
		char const* why;
	} const cases[] = {
		{ 0, 1.0, "unity" },
		{ 1, std::pow (10.0, -6.0 / 20), "a cut" },
		{ 2, 1.0, "above the range: its top" },
	};
	std::vector<Gtk::Widget*> items = d.preset_menu ().get_children ();
	for (Case const& c : cases) {
		static_cast<Gtk::MenuItem*> (items[c.item])->activate ();
		EXPECT_NEAR (c.want, g->value, 1e-9) << c.why;
	}
	// -1200 dB is 10^-60: above zero, yet far below the 1e-50 limit.
	static_cast<Gtk::MenuItem*> (items[3])->activate ();
	EXPECT_GT (g->value, 0.0) << "OFF is a level, not silence";
	EXPECT_LT (g->value, 1e-50);

	// A gain of exactly zero has no finite level in dB, which is why it has a text of its own,
	// unlike the OFF preset.
	boost::shared_ptr<Gain> none (new Gain (0));
	d.set_controllable (none);
	EXPECT_EQ ("-inf", d.get_text ());
	// A null pointer unbinds the display, and the text goes back to empty as before the first
	// binding.
	d.set_controllable (boost::shared_ptr<Kiln::Controllable> ());
	EXPECT_EQ ("", d.get_text ());
}

TEST_F (DisplayTest, APressPopsUpThePresetsAndALevelChangesThePicture)
{
	Gtk::Window w;
	SorrelDisplay d;
	d.add_controllable_preset ("0 dB", 0);
	w.add (d);
	w.show_all ();
	// The window has to be realized before the press below, which needs the display's GDK window.
	pump_rounds ();

	// Two controls rather than one changed value: Gain announces nothing, so binding another is
	// what gives the display a new level.
	boost::shared_ptr<Gain> loud (new Gain (1.0));
	boost::shared_ptr<Gain> soft (new Gain (0.1));
	d.set_controllable (loud);
	Cairo::RefPtr<Cairo::ImageSurface> const a = draw (d, 80, 20);
	d.set_controllable (soft);
	Cairo::RefPtr<Cairo::ImageSurface> const b = draw (d, 80, 20);
	EXPECT_GT (differing (a, b), 0) << "0.0 dB against -20.0 dB";

	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_PRESS;
	ev.window = d.get_window ()->gobj ();
	ev.button = 1;
	ev.x = 5;
	ev.y = 5;
	// Delivered straight to the widget, so the test does not depend on where the pointer is.
	gtk_widget_event (GTK_WIDGET (d.gobj ()), (GdkEvent*) &ev);
	pump_rounds ();
	EXPECT_TRUE (d.preset_menu ().get_visible ());
	// Closes the menu before the display and its window go out of scope.
	d.preset_menu ().popdown ();
}
