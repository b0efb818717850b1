/*
 * Drives a horizontal slider with pointer commands and checks that its adjustment, its spin button
 * and its controllable stay in step. The first test runs as one sequence on one shared adjustment,
 * so the expected values build on the steps before: 0.25, 0.75, 0.80, 0.85, then 0.1. The second
 * compares a bar's default label with one made by a subclass.
 */
#include <gtest/gtest.h>

#include <gtkmm.h>

#include "toolkit_fixture.h"

#include "controls/slider_controller.h"

using namespace SorrelWidgets;

namespace {

struct Level : public Kiln::Controllable {
	Level ()
		: Kiln::Controllable ("level")
	{
	}
	void set_value (double v, GroupControlDisposition) { value = v; }
	double get_value () const { return value; }
	double value = 0;
};

struct Percent : public BarController {
	Percent (Gtk::Adjustment& a)
		: BarController (a, boost::shared_ptr<Kiln::Controllable> ())
	{
	}
	// The cast cuts the fraction off, so 0.42 becomes 42%; v is only read.
	std::string get_label (double& v) { return std::to_string ((int) (v * 100)) + "%"; }
};

} // namespace

TEST (Slider, DragScrollSpinAndBinding)
{
	init_toolkit ();

	// A page size of 0 lets the value reach the upper bound; the step of 0.05 is what a wheel
	// click adds below.
	Gtk::Adjustment adj (0.25, 0.0, 1.0, 0.05, 0.1, 0);
	boost::shared_ptr<Kiln::Controllable> level (new Level);
	HSliderController slider (&adj, level, 200, 20);
	Gtk::Window win;
	Gtk::VBox box;
	box.pack_start (slider, false, false);
	box.pack_start (slider.get_spin_button (), false, false);
	win.add (box);
	win.move (0, 0);
	win.show_all ();
	pump_rounds ();
	EXPECT_EQ (200, slider.get_width ());
	EXPECT_EQ (level, slider.get_controllable ());

	int ox, oy;
	slider.get_window ()->get_origin (ox, oy);
	Gtk::Allocation const a = slider.get_allocation ();
	int const y = oy + a.get_y () + 10;
	// 50 pixels into 200 is where the value 0.25 sits; ten moves of 10 pixels then add 100 / 200 =
	// 0.5.
	xdo_step ("mousemove " + std::to_string (ox + a.get_x () + 50) + " " + std::to_string (y));
	xdo_step ("mousedown 1");
	for (int dx = 10; dx <= 100; dx += 10) {
		xdo_step ("mousemove " + std::to_string (ox + a.get_x () + 50 + dx) + " " + std::to_string (y));
	}
	xdo_step ("mouseup 1");
	EXPECT_NEAR (0.75, adj.get_value (), 0.011) << "100 of 200 pixels: half the range";
	EXPECT_NEAR (0.75, slider.get_spin_button ().get_value (), 0.011) << "the spin button follows";

	xdo_step ("click 4");
	EXPECT_NEAR (0.80, adj.get_value (), 0.011) << "the wheel steps";

	/* without the vertical wheel the window around gets it */
	int passed_on = 0;
	// Counts the scroll events the slider did not consume, since GTK passes those up to the
	// window.
	win.signal_scroll_event ().connect ([&passed_on] (GdkEventScroll*) {
		++passed_on;
		return true;
	});
	slider.set_tweaks (slider.tweaks () | SorrelFader::NoVerticalScroll);
	xdo_step ("click 4");
	EXPECT_NEAR (0.80, adj.get_value (), 0.011) << "no vertical step";
	EXPECT_EQ (1, passed_on);
	xdo_step ("click 7");
	EXPECT_NEAR (0.85, adj.get_value (), 0.011) << "the horizontal wheel still steps";
	EXPECT_EQ (1, passed_on);

	slider.get_spin_button ().set_value (0.1);
	EXPECT_NEAR (0.1, adj.get_value (), 1e-9) << "typing sets the fader";

	boost::shared_ptr<Kiln::Controllable> other (new Level);
	slider.set_controllable (other);
	EXPECT_EQ (other, slider.get_controllable ());
	// The local pointer is one holder, so 2 means that one more copy outlives the change of
	// controllable.
	EXPECT_EQ (2, level.use_count ()) << "the slider keeps its own handle";

	GdkEventButton bind = GdkEventButton ();
	bind.button = 2;
	bind.state = GDK_CONTROL_MASK;
	EXPECT_TRUE (BindingProxy::is_bind_action (&bind));
	bind.state = 0;
	EXPECT_FALSE (BindingProxy::is_bind_action (&bind));
}

TEST (Slider, BarLabels)
{
	Gtk::Adjustment adj (0.5, 0.0, 1.0, 0.01, 0.1, 0);
	BarController plain (adj, boost::shared_ptr<Kiln::Controllable> ());
	double v = 0.3;
	EXPECT_EQ ("", plain.get_label (v));
	EXPECT_EQ (0.3, v) << "left untouched";

	Percent pct (adj);
	Gtk::Window win;
	win.add (pct);
	win.show_all ();
	pump_rounds ();
	double w = 0.42;
	EXPECT_EQ ("42%", pct.get_label (w));
}
