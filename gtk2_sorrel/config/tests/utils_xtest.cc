/*
 * Checks the helpers that need a display: the overwrite question, window geometry, fonts taken
 * from styles, and key events and engine state passed through ApplicationHooks. FakeApp stands in
 * for the application; it is installed as the global instance and taken out again at the end of a
 * test, because the hooks would otherwise point to a dead local object. Dialogs that block are
 * answered from a timer set beforehand.
 */
#include "tests/gtk_fixture.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm.h>

#include "guikit/action_manager.h"

#include "config/application_hooks.h"
#include "config/utils.h"

using namespace SORREL_UI_UTILS;

namespace {

struct FakeApp : public ApplicationHooks {
	Gtk::Window* main = 0;
	bool running = false;
	std::vector<GdkEventKey> keys;

	bool key_event_handler (GdkEventKey* ev, Gtk::Window*)
	{
		// Stores a copy of the event, since the pointer need not stay valid after the handler
		// returns.
		keys.push_back (*ev);
		return true;
	}
	Gtk::Menu* shared_popup_menu () { return 0; }
	Gtk::Window* main_window () { return main; }
	bool engine_running () { return running; }
};

/* answers the first dialog that comes up */
void
answer_dialog_later (int response)
{
	// Has to be called before the dialog opens, because a blocking dialog runs its own main loop
	// and that loop fires the timer. It fires once after 200 ms, and response is captured by value
	// since this function has returned by then.
	Glib::signal_timeout ().connect_once (
		[response] () {
			GList* tops = gtk_window_list_toplevels ();
			for (GList* l = tops; l; l = l->next) {
				if (GTK_IS_DIALOG (l->data) && gtk_widget_get_visible (GTK_WIDGET (l->data))) {
					gtk_dialog_response (GTK_DIALOG (l->data), response);
					break;
				}
			}
			// Frees only the list; the windows in it are not owned by the caller.
			g_list_free (tops);
		},
		200);
}

} // namespace

class UtilsGuiTest : public GtkTest
{
};

TEST_F (UtilsGuiTest, OverwriteQuestion)
{
	Gtk::Window parent;
	parent.show ();
	struct {
		int response;
		bool result;
		char const* why;
	} const rows[] = {
		{ GTK_RESPONSE_ACCEPT, true, "Overwrite" },
		{ GTK_RESPONSE_CANCEL, false, "Cancel" },
		{ GTK_RESPONSE_DELETE_EVENT, false, "closed through the window manager" },
	};
	for (auto const& r : rows) {
		answer_dialog_later (r.response);
		EXPECT_EQ (r.result, overwrite_file_dialog (parent, "Overwrite?", "The file exists.")) << r.why;
	}
}

TEST_F (UtilsGuiTest, WindowGeometry)
{
	Gtk::Window a, b;
	a.set_default_size (100, 100);
	b.set_default_size (100, 100);
	a.move (0, 0);
	b.move (100, 0);
	a.show ();
	b.show ();
	// Moving and showing are requests to the window system, so the main loop has to run before
	// positions can be compared.
	settle (10);
	// Window a ends at x = 100, where b begins; touching edges share no area. At (50, 50) they
	// share a square of 50 by 50.
	EXPECT_FALSE (windows_overlap (&a, &b)) << "side by side with a common edge";
	b.move (50, 50);
	settle (10);
	EXPECT_TRUE (windows_overlap (&a, &b));
	EXPECT_FALSE (windows_overlap (&a, 0));

	resize_window_to_proportion_of_monitor (&a, 5000, 300);
	settle (10);
	int w, h;
	a.get_size (w, h);
	// The limit applies to each direction by itself: 5000 is cut to 1280 * 0.8 = 1024, while 300
	// fits and stays.
	EXPECT_EQ (1024, w) << "four fifths of the 1280 pixel screen";
	EXPECT_EQ (300, h);
}

TEST_F (UtilsGuiTest, FontsForStylesAndSanitizedFonts)
{
	// The style is bound to widget names ending in MzBigFont, which is the name the function is
	// asked for below.
	gtk_rc_parse_string (
		"style \"mz_big\" { font_name = \"Serif Bold 21\" }\nwidget \"*MzBigFont\" style \"mz_big\"\n");
	Pango::FontDescription fd = get_font_for_style ("MzBigFont");
	EXPECT_EQ ("Serif", fd.get_family ());
	// Pango counts sizes in units of 1/PANGO_SCALE point, so 21 points are 21 * 1024 = 21504.
	EXPECT_EQ (21 * PANGO_SCALE, fd.get_size ());
	EXPECT_FALSE (get_font_for_style ("NoStyleHere").get_family ().empty ());

	EXPECT_EQ ("Sans", sanitized_font ("11").get_family ()) << "a size alone takes ui-font-family";
	EXPECT_EQ (11 * PANGO_SCALE, sanitized_font ("11").get_size ());
	EXPECT_EQ ("Monospace", sanitized_font ("Monospace 9").get_family ());
}

TEST_F (UtilsGuiTest, KeysGoToTheApplication)
{
	FakeApp app;
	ApplicationHooks::set_instance (&app);
	EXPECT_FALSE (emulate_key_event (GDK_a)) << "no main window yet";

	Gtk::Window main;
	main.show ();
	settle ();
	app.main = &main;
	ASSERT_TRUE (emulate_key_event (GDK_a));
	// One call sends a press and a release, in that order, and both reach the handler.
	ASSERT_EQ (2u, app.keys.size ());
	EXPECT_EQ (GDK_KEY_PRESS, app.keys[0].type);
	EXPECT_EQ (GDK_KEY_RELEASE, app.keys[1].type);
	EXPECT_EQ ((guint) GDK_a, app.keys[1].keyval);
	EXPECT_EQ (0u, app.keys[1].state);

	GdkEventKey ev = app.keys[0];
	EXPECT_TRUE (relay_key_press (&ev, &main));
	ApplicationHooks::set_instance (0);
	// With no application installed the key is reported as not handled, and no null instance is
	// dereferenced.
	EXPECT_FALSE (relay_key_press (&ev, &main));
}

TEST_F (UtilsGuiTest, StoppedEngineNotice)
{
	FakeApp app;
	ApplicationHooks::set_instance (&app);
	app.running = true;
	EXPECT_TRUE (engine_is_running ());

	app.running = false;
	Glib::RefPtr<Gtk::ActionGroup> g = ActionManager::create_action_group (0, "Window");
	bool shown = false;
	// The notice finds the action by group and name, so it must be registered before the dialog is
	// answered.
	ActionManager::register_toggle_action (g, "toggle-audio-midi-setup", "Audio/MIDI Setup",
					       [&] () { shown = true; });
	// Returns at once; the dialog comes up later from the main loop, which leaves time to set the
	// answer timer.
	EXPECT_FALSE (engine_is_running ());

	/* the notice comes up when idle and offers to configure the hardware */
	answer_dialog_later (GTK_RESPONSE_OK);
	settle (20);
	EXPECT_TRUE (shown);
	EXPECT_TRUE (ActionManager::get_toggle_action ("Window", "toggle-audio-midi-setup")->get_active ());
	ApplicationHooks::set_instance (0);
}
