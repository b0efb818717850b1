/* The window proxy applies only the parts of its saved placement that its
 * state mask selects, and its toggle hides only a window that nothing
 * covers; presenting leaves hidden what the window hid. */
#include "toolkit_fixture.h"

#include <functional>

#include <gdkmm/screen.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "guikit/window_proxy.h"
#include "kiln/xml++.h"

namespace {

struct PlainProxy : public Guikit::WindowProxy {
	PlainProxy (XMLNode const& node)
		: WindowProxy ("placed", "Placed", node)
	{
	}
	// Gives null until a call with create set has made the window, and the same window from then
	// on. The 120 by 90 default differs from the 333 by 222 saved in the mask test, so a size left
	// unapplied can be told apart. setup () follows the assignment of _window, so the window
	// exists when it runs.
	Gtk::Window* get (bool create)
	{
		if (!_window && create) {
			_window = new Gtk::Window;
			_window->set_default_size (120, 90);
			setup ();
		}
		return _window;
	}
};

} // namespace

class WindowProxyTest : public ToolkitTest
{
};

TEST_F (WindowProxyTest, StateMaskSelectsPositionAndSize)
{
	XMLNode saved ("UI");
	XMLNode* n = saved.add_child ("Window");
	// Matches the name PlainProxy hands to its base.
	n->set_property ("name", "placed");
	n->set_property ("visible", false);
	n->set_property ("x-off", 210);
	n->set_property ("y-off", 170);
	n->set_property ("x-size", 333);
	n->set_property ("y-size", 222);

	typedef Guikit::WindowProxy WP;
	struct Case {
		int mask;
		bool placed;
		bool sized;
	};
	Case const cases[] = {
		{ WP::Position | WP::Size, true, true }, /* the default */
		{ WP::Position, true, false },
		{ WP::Size, false, true },
		{ 0, false, false },
	};
	// A fresh proxy for each mask, so no window placed by an earlier case carries over.
	for (Case const& c : cases) {
		PlainProxy p (saved);
		if (c.mask != (WP::Position | WP::Size)) {
			p.set_state_mask (WP::StateMask (c.mask));
		} else {
			EXPECT_EQ (c.mask, p.state_mask ()) << "both parts unless told otherwise";
		}
		p.present ();
		settle ();
		int x, y, w, h;
		p.get (false)->get_position (x, y);
		p.get (false)->get_size (w, h);
		// The comparison works both ways: with the Size mask alone, a window found at 210,170
		// fails just as a misplaced one does with Position.
		EXPECT_EQ (c.placed, x == 210 && y == 170) << "mask " << c.mask << " at " << x << "," << y;
		EXPECT_EQ (c.sized, w == 333 && h == 222) << "mask " << c.mask << " size " << w << "x" << h;

		/* what it saves is still the whole placement */
		XMLNode& st = p.get_state ();
		int sx = 0;
		EXPECT_TRUE (st.get_property ("x-size", sx));
		// The returned node is the caller's to free.
		delete &st;
	}
}

TEST_F (WindowProxyTest, ToggleBringsACoveredWindowIntoViewAndHidesAnUncoveredOne)
{
	XMLNode saved ("UI");
	XMLNode* n = saved.add_child ("Window");
	n->set_property ("name", "placed");
	n->set_property ("x-off", 200);
	n->set_property ("y-off", 200);
	n->set_property ("x-size", 120);
	n->set_property ("y-size", 90);
	PlainProxy p (saved);
	p.present ();
	Gtk::Window& win = *p.get (false);
	ASSERT_TRUE (wait_for ([&] { return p.fully_visible (); }));

	p.toggle ();
	EXPECT_TRUE (wait_for ([&] { return !win.get_visible () && !p.fully_visible (); }));
	p.toggle ();
	ASSERT_TRUE (wait_for ([&] { return p.fully_visible (); }));

	/* a larger window over the whole of it */
	Gtk::Window cover;
	// Spans 100 to 500 both ways, which takes in the proxy's window at 200,200 with its 120 by 90.
	cover.set_default_size (400, 400);
	cover.move (100, 100);
	cover.show_all ();
	ASSERT_TRUE (wait_for ([&] { return cover.get_mapped () && !p.fully_visible (); }))
		<< "the server reports the proxy's window as covered";
	EXPECT_TRUE (win.get_visible ());

	p.toggle ();
	EXPECT_TRUE (wait_for ([&] { return p.fully_visible (); })) << "raised, not hidden";
	EXPECT_TRUE (win.get_visible ());
	p.toggle ();
	EXPECT_TRUE (wait_for ([&] { return !win.get_visible (); }));

	/* the part beyond the screen's edge is not covered by anything */
	cover.hide ();
	int const sh = win.get_screen ()->get_height ();
	// A window that can't be resized takes its size from the request, so it ends up 100 pixels
	// taller than the screen: 868 on one of 768.
	win.set_resizable (false);
	win.set_size_request (120, sh + 100);
	p.toggle ();
	// Being mapped is not enough here, as the old height may still be reported until the new one
	// is applied.
	ASSERT_TRUE (wait_for ([&] {
		int w, h;
		win.get_size (w, h);
		return win.get_mapped () && h > sh;
	}));
	EXPECT_TRUE (p.fully_visible ());
	p.toggle ();
	EXPECT_TRUE (wait_for ([&] { return !win.get_visible (); }));
}

TEST_F (WindowProxyTest, PresentKeepsWhatTheWindowHidHidden)
{
	XMLNode saved ("UI");
	PlainProxy p (saved);
	// Made before the first present (), so that its contents can be packed beforehand.
	Gtk::Window& win = *p.get (true);
	Gtk::VBox box;
	Gtk::Label shown ("shown"), hidden ("hidden");
	box.pack_start (shown);
	box.pack_start (hidden);
	win.add (box);
	box.show ();
	shown.show ();

	// The second round presents a window that was already shown and hidden once. Showing all
	// children in either round would bring up the hidden label.
	for (int round = 0; round < 2; ++round) {
		p.present ();
		ASSERT_TRUE (wait_for ([&] { return win.get_mapped (); })) << "round " << round;
		EXPECT_TRUE (shown.get_mapped ()) << "round " << round;
		EXPECT_FALSE (hidden.get_visible ()) << "round " << round;
		p.hide ();
		ASSERT_TRUE (wait_for ([&] { return !win.get_mapped (); }));
	}
	// The box is a local destroyed before p, so it is detached while both it and the window are
	// still alive.
	win.remove ();
}
