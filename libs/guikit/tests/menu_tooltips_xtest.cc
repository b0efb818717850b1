/* A button's tooltip comes up when the pointer rests on it, but not while a
 * menu beside it is open; it does again once the menu has closed, and the
 * tooltips' own setting is as it was. */
#include "toolkit_fixture.h"

#include <functional>

#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/window.h>

#include "guikit/utils.h"

namespace {

bool
tooltip_shown ()
{
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		if (w->get_name () == "gtk-tooltip" && w->get_mapped ()) {
			return true;
		}
	}
	return false;
}

/* turns the loop until `done` holds, for at most `ms` */
bool
within (int ms, std::function<bool ()> done)
{
	for (int t = 0; t < ms; t += 10) {
		pump_events ();
		if (done ()) {
			return true;
		}
		Glib::usleep (10000);
	}
	pump_events ();
	return done ();
}

gboolean
tooltips_enabled ()
{
	gboolean on = FALSE;
	g_object_get (gtk_settings_get_default (), "gtk-enable-tooltips", &on, NULL);
	return on;
}

} // namespace

class MenuTooltipTest : public ToolkitTest
{
protected:
	/* as a program does: before it makes its first widget */
	static void SetUpTestSuite ()
	{
		init_toolkit ();
		Guikit::keep_tooltips_off_menus ();
	}

	void SetUp () override
	{
		/* a tooltip that would show does so at once */
		g_object_set (gtk_settings_get_default (), "gtk-tooltip-timeout", 10, "gtk-tooltip-browse-timeout", 10,
			      NULL);
		button.set_label ("Shuttle");
		button.set_tooltip_text ("Shuttle speed control");
		win.add (button);
		win.set_default_size (200, 100);
		win.move (0, 0);
		win.show_all ();
		ASSERT_TRUE (within (5000, [&] { return win.get_window () && win.get_window ()->is_viewable (); }));
		for (const char* label : { "New", "Open", "Close" }) {
			Gtk::MenuItem* item = Gtk::manage (new Gtk::MenuItem (label));
			menu.append (*item);
		}
		menu.show_all ();
		xdo_step ("mousemove 600 500");
	}

	void TearDown () override
	{
		menu.popdown ();
		xdo_step ("mousemove 600 500");
	}

	/* the pointer onto the button, with a little move there, so it rests on it */
	void rest_on_button ()
	{
		xdo_step ("mousemove 90 40");
		xdo_step ("mousemove 100 50");
	}

	Gtk::Window win;
	Gtk::Button button;
	Gtk::Menu menu;
};

TEST_F (MenuTooltipTest, NoTooltipComesUpBesideAnOpenMenu)
{
	ASSERT_TRUE (tooltips_enabled ());
	rest_on_button ();
	ASSERT_TRUE (within (5000, tooltip_shown)) << "the button's tooltip on its own";
	xdo_step ("mousemove 600 500");
	ASSERT_TRUE (within (5000, [] { return !tooltip_shown (); }));

	/* a menu to the right of the button: the pointer rests on the button */
	menu.popup (
		[] (int& x, int& y, bool& push_in) {
			x = 400;
			y = 0;
			push_in = false;
		},
		0, GDK_CURRENT_TIME);
	ASSERT_TRUE (within (5000, [&] { return menu.get_mapped (); }));
	rest_on_button ();
	/* a hundred times the tooltip's delay */
	EXPECT_FALSE (within (1000, tooltip_shown)) << "a tooltip beside the open menu";
	EXPECT_FALSE (tooltips_enabled ());

	menu.popdown ();
	ASSERT_TRUE (within (5000, [&] { return !menu.get_mapped (); }));
	EXPECT_TRUE (tooltips_enabled ()) << "the setting as it was";
	xdo_step ("mousemove 600 500");
	rest_on_button ();
	EXPECT_TRUE (within (5000, tooltip_shown)) << "tooltips come back with the menu closed";
}

/* With tooltips turned off, a menu that opens and closes leaves them off. */
TEST_F (MenuTooltipTest, AMenuLeavesTurnedOffTooltipsOff)
{
	g_object_set (gtk_settings_get_default (), "gtk-enable-tooltips", FALSE, NULL);
	menu.popup (0, GDK_CURRENT_TIME);
	ASSERT_TRUE (within (5000, [&] { return menu.get_mapped (); }));
	menu.popdown ();
	ASSERT_TRUE (within (5000, [&] { return !menu.get_mapped (); }));
	EXPECT_FALSE (tooltips_enabled ());
	g_object_set (gtk_settings_get_default (), "gtk-enable-tooltips", TRUE, NULL);
}

/* A tooltip already up when a menu opens (the pointer rested on the widget
 * that opens it) goes: it would cover the menu's items and take their
 * clicks. */
TEST_F (MenuTooltipTest, ATooltipUpWhenAMenuOpensGoes)
{
	rest_on_button ();
	ASSERT_TRUE (within (5000, tooltip_shown));
	menu.popup (
		[] (int& x, int& y, bool& push_in) {
			x = 90;
			y = 40;
			push_in = false;
		},
		0, GDK_CURRENT_TIME);
	ASSERT_TRUE (within (5000, [&] { return menu.get_mapped (); }));
	EXPECT_TRUE (within (5000, [] { return !tooltip_shown (); }));
	menu.popdown ();
	ASSERT_TRUE (within (5000, [&] { return !menu.get_mapped (); }));
	xdo_step ("mousemove 600 500");
	rest_on_button ();
	EXPECT_TRUE (within (5000, tooltip_shown)) << "the next rest shows it again";
}
