/* A menu popped up at its anchor opens below it, or above it at the foot
 * of the screen, or with a chosen item over it, and shows every item that
 * fits on the screen from its first draw: no blank part, no item scrolled
 * out of sight. Anchors with and without a window of their own. */
#include "toolkit_fixture.h"

#include <set>

#include <gdkmm/pixbuf.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/window.h>

#include "guikit/utils.h"

namespace {

Gdk::Rectangle
root_rect (Glib::RefPtr<Gdk::Window> const& win, int x, int y, int w, int h)
{
	int ox, oy;
	win->get_origin (ox, oy);
	return Gdk::Rectangle (ox + x, oy + y, w, h);
}

/* where a widget is on the screen, whatever window it draws in */
Gdk::Rectangle
widget_rect (Gtk::Widget& w)
{
	Gtk::Allocation const a = w.get_allocation ();
	if (w.get_has_window ()) {
		return root_rect (w.get_window (), 0, 0, a.get_width (), a.get_height ());
	}
	return root_rect (w.get_window (), a.get_x (), a.get_y (), a.get_width (), a.get_height ());
}

bool
inside (Gdk::Rectangle const& in, Gdk::Rectangle const& out)
{
	return in.get_x () >= out.get_x () && in.get_y () >= out.get_y () &&
	       in.get_x () + in.get_width () <= out.get_x () + out.get_width () &&
	       in.get_y () + in.get_height () <= out.get_y () + out.get_height ();
}

/* colours on the screen in the rectangle: a label drawn there gives many */
size_t
screen_colours (Gdk::Rectangle const& r)
{
	Glib::RefPtr<Gdk::Pixbuf> p =
		Gdk::Pixbuf::create (Glib::RefPtr<Gdk::Drawable>::cast_static (Gdk::Window::get_default_root_window ()),
				     r.get_x (), r.get_y (), r.get_width (), r.get_height ());
	std::set<uint32_t> seen;
	for (int y = 0; y < p->get_height (); ++y) {
		guint8 const* row = p->get_pixels () + y * p->get_rowstride ();
		for (int x = 0; x < p->get_width (); ++x) {
			guint8 const* q = row + x * p->get_n_channels ();
			seen.insert ((uint32_t) q[0] << 16 | (uint32_t) q[1] << 8 | q[2]);
		}
	}
	return seen.size ();
}

} // namespace

class AnchoredMenuTest : public ToolkitTest
{
protected:
	void SetUp () override
	{
		/* the anchors lie well inside their window, so an allocation
		 * counted twice shows */
		spacer.set_size_request (200, 80);
		boxed.add (boxed_label);
		boxed.set_size_request (120, 24);
		plain.set_size_request (120, 24);
		box.pack_start (spacer, false, false);
		box.pack_start (boxed, false, false);
		box.pack_start (plain, false, false);
		win.add (box);
		screen_height = win.get_screen ()->get_height ();
	}

	void TearDown () override
	{
		if (menu) {
			menu->popdown ();
			delete menu;
		}
		pump_rounds ();
	}

	void make_menu (int items)
	{
		menu = new Gtk::Menu;
		for (int i = 1; i <= items; ++i) {
			Gtk::MenuItem* m = Gtk::manage (new Gtk::MenuItem ("Item " + std::to_string (i)));
			menu->append (*m);
			entries.push_back (m);
		}
		menu->show_all ();
	}

	void place_window_at (int y)
	{
		win.move (0, y);
		win.show_all ();
		for (int i = 0; i < 600 && !(win.get_window () && win.get_window ()->is_viewable ()); ++i) {
			pump_rounds ();
		}
		settle ();
	}

	/* pops the menu up and waits for its first draw; its window on screen */
	Gdk::Rectangle popup (Gtk::Widget& anchor, std::string const& selected)
	{
		Guikit::anchored_menu_popup (menu, &anchor, selected, 1, GDK_CURRENT_TIME);
		Gtk::Widget* top = menu->get_toplevel ();
		for (int i = 0; i < 600 && !(top->get_window () && top->get_window ()->is_viewable ()); ++i) {
			pump_rounds ();
		}
		settle ();
		int w, h;
		top->get_window ()->get_size (w, h);
		return root_rect (top->get_window (), 0, 0, w, h);
	}

	/* every item that the screen can hold is inside the menu's window and
	 * its label is drawn where it is */
	void expect_items_shown (Gdk::Rectangle const& shown, char const* why)
	{
		ASSERT_FALSE (entries.empty ());
		Gdk::Rectangle const first = widget_rect (*entries.front ());
		EXPECT_TRUE (inside (first, shown))
			<< why << ": the first item is out of sight at " << first.get_y () << ", the menu spans "
			<< shown.get_y () << " + " << shown.get_height ();
		for (Gtk::MenuItem* m : entries) {
			Gdk::Rectangle const r = widget_rect (*m);
			if (r.get_y () + r.get_height () > shown.get_y () + shown.get_height ()) {
				EXPECT_GE (shown.get_height (), screen_height - 2)
					<< why << ": an item left out of a menu that is not the screen's height";
				break;
			}
			EXPECT_TRUE (inside (r, shown)) << why << ": " << m->get_label ();
			EXPECT_GT (screen_colours (r), 2u) << why << ": " << m->get_label () << " is not drawn";
		}
	}

	Gtk::Window win;
	Gtk::VBox box;
	Gtk::DrawingArea spacer;
	Gtk::EventBox boxed;
	Gtk::Label boxed_label { "anchor" };
	Gtk::Button plain { "plain" };
	Gtk::Menu* menu = nullptr;
	std::vector<Gtk::MenuItem*> entries;
	int screen_height = 0;
};

TEST_F (AnchoredMenuTest, OpensBelowTheAnchorWithOrWithoutAWindowOfItsOwn)
{
	struct Case {
		char const* why;
		bool windowed;
	} const cases[] = {
		{ "an event box, which has its own window", true },
		{ "a button, which draws in its parent's", false },
	};
	make_menu (10);
	place_window_at (0);
	for (Case const& c : cases) {
		Gtk::Widget& anchor = c.windowed ? static_cast<Gtk::Widget&> (boxed) : plain;
		ASSERT_EQ (c.windowed, anchor.get_has_window ()) << c.why;
		Gdk::Rectangle const a = widget_rect (anchor);
		Gdk::Rectangle const m = popup (anchor, "");
		EXPECT_EQ (a.get_x (), m.get_x ()) << c.why;
		EXPECT_EQ (a.get_y () + a.get_height (), m.get_y ()) << c.why;
		expect_items_shown (m, c.why);
		menu->popdown ();
		pump_rounds ();
	}
}

TEST_F (AnchoredMenuTest, OpensAboveAnAnchorAtTheFootOfTheScreenWithEveryItemShown)
{
	make_menu (24);
	place_window_at (screen_height - 80 - 48);
	Gdk::Rectangle const a = widget_rect (boxed);
	Gdk::Rectangle const m = popup (boxed, "");
	EXPECT_EQ (a.get_y (), m.get_y () + m.get_height ()) << "the menu's foot on the anchor's top";
	EXPECT_EQ (menu->size_request ().height, m.get_height ()) << "the whole menu, not cut or scrolled";
	expect_items_shown (m, "above");
}

TEST_F (AnchoredMenuTest, PutsTheChosenItemOverTheAnchorAndKeepsTheMenuOnTheScreen)
{
	struct Case {
		char const* why;
		int window_y;
		char const* selected;
		bool over_anchor;
	} const cases[] = {
		{ "room all round", 300, "Item 5", true },
		/* the eighth item over an anchor near the top would put the
		 * first ones above the screen */
		{ "near the top", 0, "Item 8", false },
	};
	make_menu (10);
	for (Case const& c : cases) {
		place_window_at (c.window_y);
		Gdk::Rectangle const a = widget_rect (boxed);
		Gdk::Rectangle const m = popup (boxed, c.selected);
		Gtk::MenuItem* chosen = nullptr;
		for (Gtk::MenuItem* e : entries) {
			if (e->get_label () == c.selected) {
				chosen = e;
			}
		}
		ASSERT_TRUE (chosen);
		if (c.over_anchor) {
			EXPECT_NEAR (a.get_y (), widget_rect (*chosen).get_y (), 1) << c.why;
		} else {
			EXPECT_EQ (0, m.get_y ()) << c.why << ": moved down only as far as the screen's top";
		}
		expect_items_shown (m, c.why);
		menu->popdown ();
		pump_rounds ();
	}
}

TEST_F (AnchoredMenuTest, AMenuTallerThanTheScreenShowsItsFirstItemsFromTheTop)
{
	make_menu (80);
	ASSERT_GT (menu->size_request ().height, screen_height) << "the case needs a menu taller than the screen";
	place_window_at (screen_height - 80 - 48);
	Gdk::Rectangle const m = popup (boxed, "");
	EXPECT_EQ (0, m.get_y ());
	expect_items_shown (m, "taller than the screen");
}
