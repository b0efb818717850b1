/* A window kept on the screen lands whole on it when it is shown past an
 * edge or grows past one, a resizable one larger than the screen is made
 * to fit, and a move by the user afterwards is left as it is. */
#include "toolkit_fixture.h"

#include <cstdlib>
#include <cstring>
#include <functional>

#include <gdkmm/screen.h>
#include <gtk/gtk.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/window.h>

#include "guikit/utils.h"

namespace {

struct Placed {
	int x, y, w, h;
};

Placed
placed (Gtk::Window& win)
{
	Placed p;
	win.get_position (p.x, p.y);
	win.get_size (p.w, p.h);
	return p;
}

bool
within_screen (Placed const& p)
{
	Glib::RefPtr<Gdk::Screen> s = Gdk::Screen::get_default ();
	return p.x >= 0 && p.y >= 0 && p.x + p.w <= s->get_width () && p.y + p.h <= s->get_height ();
}

} // namespace

class OnScreenTest : public ToolkitTest
{
};

TEST_F (OnScreenTest, AWindowShownOrGrownPastAnEdgeComesBackWhole)
{
	Glib::RefPtr<Gdk::Screen> screen = Gdk::Screen::get_default ();
	int const sw = screen->get_width (), sh = screen->get_height ();
	struct Case {
		const char* why;
		int x, y, w, h;
		bool resizable;
	};
	Case const cases[] = {
		{ "past the right and the bottom", sw - 100, sh - 80, 300, 200, true },
		{ "past the left and the top", -150, -120, 300, 200, true },
		{ "past the bottom, fixed size", 40, sh - 50, 300, 200, false },
		{ "larger than the screen", 30, 30, sw + 200, sh + 100, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.why);
		Gtk::Window win;
		Gtk::DrawingArea area;
		area.set_size_request (c.resizable ? 50 : c.w, c.resizable ? 50 : c.h);
		win.add (area);
		win.set_resizable (c.resizable);
		if (c.resizable) {
			win.set_default_size (c.w, c.h);
		}
		Guikit::keep_on_screen (win);
		Guikit::keep_on_screen (win);
		win.move (c.x, c.y);
		win.show_all ();
		EXPECT_TRUE (wait_for ([&] { return win.get_mapped () && within_screen (placed (win)); }))
			<< "at " << placed (win).x << "," << placed (win).y << " " << placed (win).w << "x"
			<< placed (win).h;
	}

	/* grown by what it holds */
	Gtk::Window win;
	Gtk::DrawingArea area;
	area.set_size_request (200, 150);
	win.add (area);
	Guikit::keep_on_screen (win);
	win.move (sw - 260, sh - 200);
	win.show_all ();
	ASSERT_TRUE (wait_for ([&] { return win.get_mapped () && within_screen (placed (win)); }));
	area.set_size_request (400, 350);
	EXPECT_TRUE (wait_for ([&] {
		Placed const p = placed (win);
		return p.w >= 400 && p.h >= 350 && within_screen (p);
	})) << "grown at "
	    << placed (win).x << "," << placed (win).y;

	/* the user's move afterwards stays: it comes after the server has
	 * answered every move and resize asked for so far */
	for (int i = 0; i < 3; ++i) {
		gdk_display_sync (gdk_display_get_default ());
		pump_events ();
	}
	Placed const before = placed (win);
	win.move (sw - before.w / 2, before.y);
	EXPECT_TRUE (wait_for ([&] { return placed (win).x == sw - before.w / 2; }));
	pump_rounds ();
	EXPECT_EQ (sw - before.w / 2, placed (win).x) << "a move leaves it where the user put it";
}

namespace {

/* A window whose memory is wiped as it is freed, so that a keeper still
 * holding it after its deletion touches garbage at once rather than by
 * the allocator's chance. */
struct WipedWindow : public Gtk::Window {
	/* the pair of the wiping delete below */
	static void* operator new (std::size_t n) { return ::operator new (n); }
	static void operator delete (void* p, std::size_t n)
	{
		std::memset (p, 0, n);
		::operator delete (p);
	}
};

} // namespace

/* A window deleted with its keeper's call still to come, as a dialog
 * deleted inside its own response handler is: the toolkit object lives on
 * until the handler returns, and the main loop may turn before that. */
TEST_F (OnScreenTest, AWindowDeletedBeforeItsPendingCallIsLeftAlone)
{
	GTEST_FLAG_SET (death_test_style, "threadsafe");
	EXPECT_EXIT (
		{
			WipedWindow* win = new WipedWindow;
			Guikit::keep_on_screen (*win);
			win->show_all ();
			wait_for ([&] { return win->get_mapped (); });
			pump_rounds ();
			/* held beyond the C++ window, as a signal emission holds it */
			GObject* held = G_OBJECT (g_object_ref (win->gobj ()));
			/* a new size asks the keeper for a look */
			Gtk::Allocation a = win->get_allocation ();
			a.set_width (a.get_width () + 10);
			win->size_allocate (a);
			delete win;
			pump_rounds ();
			g_object_unref (held);
			pump_rounds ();
			std::_Exit (0);
		},
		::testing::ExitedWithCode (0), "");
}
