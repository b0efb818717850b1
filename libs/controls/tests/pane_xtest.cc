/*
 * Runs a horizontal pane in a real window through divider positions, hidden children, least sizes,
 * a mouse drag and a third child, then checks the direction of a vertical one. The steps build on
 * each other: each starts from the divider and options the previous one left, so reordering them
 * changes the expected numbers. Positions are fractions of the room left after the dividers, here
 * 400 pixels for two children.
 */
#include <gtest/gtest.h>

#include <gtkmm.h>

#include "toolkit_fixture.h"

#include "controls/pane.h"

using namespace SorrelWidgets;

namespace {

// The size request is the least size the pane has to respect.
struct Box : public Gtk::DrawingArea {
	explicit Box (int w, int h) { set_size_request (w, h); }
};

} // namespace

TEST (Pane, DividersShareTheRoomAndFollowDrags)
{
	init_toolkit ();

	Gtk::Window win;
	HPane pane;
	Box a (20, 10), b (20, 10), c (20, 10);
	pane.add (a);
	pane.add (b);
	win.add (pane);
	// 402 is 400 to share plus one divider of 2, so a fraction of 0.25 is exactly 100 pixels.
	win.set_default_size (402, 100);
	win.move (0, 0);
	win.show_all ();
	pump_rounds ();

	EXPECT_FLOAT_EQ (0.5f, pane.get_divider (0));
	EXPECT_EQ (-1.f, pane.get_divider (1)) << "no such divider";
	EXPECT_EQ (200, a.get_allocation ().get_width ());
	EXPECT_EQ (200, b.get_allocation ().get_width ());
	EXPECT_EQ (202, b.get_allocation ().get_x ()) << "after the divider";

	pane.set_divider (0, 0.25f);
	pump_rounds ();
	EXPECT_EQ (100, a.get_allocation ().get_width ());
	EXPECT_EQ (300, b.get_allocation ().get_width ());

	/* a hidden child gives its room to the other, and its divider goes */
	b.hide ();
	pump_rounds ();
	// All 402, since the divider's 2 pixels are given out as well.
	EXPECT_EQ (402, a.get_allocation ().get_width ());
	EXPECT_EQ (20, pane.size_request ().width) << "no divider between one child";
	b.show ();
	a.hide ();
	pump_rounds ();
	EXPECT_EQ (0, b.get_allocation ().get_x ());
	EXPECT_EQ (402, b.get_allocation ().get_width ());
	a.show ();
	pump_rounds ();
	EXPECT_EQ (100, a.get_allocation ().get_width ()) << "the divider where it was";

	pane.set_check_divider_position (true);
	// 0.01 would leave the first child 4 pixels; its request of 20 raises the fraction to 0.05.
	pane.set_divider (0, 0.01f);
	EXPECT_FLOAT_EQ (20.f / 400.f, pane.get_divider (0)) << "kept where the first child fits";

	pane.set_check_divider_position (false);

	/* a child that grows past its share takes the room its neighbour
	 * does not need, and gives it back when it shrinks */
	pane.set_fit_children (true);
	pane.set_divider (0, 0.5f);
	b.set_size_request (300, 10);
	pump_rounds ();
	EXPECT_EQ (300, b.get_allocation ().get_width ());
	EXPECT_EQ (100, a.get_allocation ().get_width ());
	EXPECT_EQ (102, b.get_allocation ().get_x ());
	EXPECT_FLOAT_EQ (0.5f, pane.get_divider (0)) << "the divider itself stays";
	b.set_size_request (20, 10);
	pump_rounds ();
	EXPECT_EQ (200, b.get_allocation ().get_width ());
	// With both options off the explicit minimum still limits the divider: (400 - 60) / 400 =
	// 0.85.
	pane.set_fit_children (false);
	pane.set_child_minsize (b, 60);
	pane.set_divider (0, 0.99f);
	EXPECT_FLOAT_EQ (1.f - 60.f / 400.f, pane.get_divider (0)) << "the second child keeps its least length";
	pane.set_child_minsize (b, 0);
	// Puts the divider at 100 to 102, so that the drag can grip it at 101.
	pane.set_divider (0, 0.25f);
	pump_rounds ();

	/* drag the divider from 101 to 301 on screen */
	int moved = 0;
	pane.DividerMoved.connect ([&] (int) { ++moved; });
	int ox, oy;
	win.get_window ()->get_origin (ox, oy);
	xdo_step ("mousemove " + std::to_string (ox + 101) + " " + std::to_string (oy + 50));
	xdo_step ("mousedown 1");
	// Moves in steps of 20, as a hand would, so the pane sees motion between press and release.
	// Ending 200 pixels further gives 300 / 400 = 0.75; the tolerance allows 4 pixels.
	for (int x = 121; x <= 301; x += 20) {
		xdo_step ("mousemove " + std::to_string (ox + x) + " " + std::to_string (oy + 50));
	}
	xdo_step ("mouseup 1");
	EXPECT_GT (moved, 0);
	EXPECT_NEAR (0.75f, pane.get_divider (0), 0.01f);

	/* a third child: evenly shared again, dividers in order */
	pane.add (c);
	pump_rounds ();
	EXPECT_NEAR (1.f / 3, pane.get_divider (0), 1e-6);
	EXPECT_NEAR (2.f / 3, pane.get_divider (1), 1e-6);
	pane.set_divider (0, 0.9f);
	EXPECT_NEAR (2.f / 3, pane.get_divider (0), 1e-6) << "a divider cannot pass the next one";

	pane.remove (c);
	pump_rounds ();
	EXPECT_EQ (-1.f, pane.get_divider (1));
	EXPECT_EQ (nullptr, c.get_parent ());

	VPane v;
	Box d (10, 30), e (10, 30);
	v.add (d);
	v.add (e);
	// A window holds one child, so the first pane has to leave before the second is added.
	win.remove ();
	win.add (v);
	win.show_all ();
	pump_rounds ();
	EXPECT_EQ (0, d.get_allocation ().get_x ());
	EXPECT_LT (d.get_allocation ().get_y (), e.get_allocation ().get_y ()) << "one above the other";
}
