/* Key presses through the application's dispatch: a focused entry, the
 * binding sets of the focus widget's ancestors and the global set; the
 * numeric pad's digits and marker numbers, through its keys; the window
 * toggles in the menus and on keys; Ctrl+W on the window that has them. */
#include <gtkmm/accelmap.h>
#include <gtkmm/entry.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/toggleaction.h>
#include <gtkmm/window.h>

#include "guikit/bindings.h"
#include "sorrel/location.h"
#include "sorrel/session_transport.h"

#include "editor/editor.h"
#include "engine_setup/engine_dialog.h"
#include "session_dialogs/add_route_dialog.h"

#include "tests/frame_fixture.h"
#include "xdo.h"

namespace {

// Adds to the main window fixture a way to hand a key press straight to the application's key
// handler on behalf of a chosen window. Such a press does not depend on which window the X server
// gives the focus to, so a test can aim it at a throwaway window as well as at the main one.
class KeysTest : public MainWindowTest
{
protected:
	static void SetUpTestSuite () { MainWindowTest::SetUpTestSuite (); }

	/* a key press as a window gets it */
	static void press_in (Gtk::Window& w, guint keyval, guint state = 0)
	{
		// The event starts zeroed and lives on the stack, so it is never passed to gdk_event_free
		// and may borrow the window's GdkWindow without taking a reference. The window must be
		// realized before this, since get_window () has nothing to give until then.
		GdkEventKey ev = {};
		ev.type = GDK_KEY_PRESS;
		ev.window = w.get_window ()->gobj ();
		ev.send_event = TRUE;
		ev.keyval = keyval;
		ev.state = state;
		/* the toolkit's own key bindings look keys up by their key code */
		GdkKeymapKey* keys = 0;
		// A keyval may sit on several keys or on none. The first key found is used; with none, the
		// key code and group stay 0 and the handler still gets the keyval. The array belongs to
		// the caller, and g_free accepts the null it stays at when nothing was found.
		gint n = 0;
		if (gdk_keymap_get_entries_for_keyval (gdk_keymap_get_default (), keyval, &keys, &n) && n > 0) {
			ev.hardware_keycode = keys[0].keycode;
			ev.group = keys[0].group;
		}
		g_free (keys);
		// The handler is called directly instead of queueing the event, then pending work is run,
		// so a caller can check the effects as soon as this returns.
		ui->key_event_handler (&ev, &w);
		run_pending ();
	}
};

TEST_F (KeysTest, AFocusedEntryAndTheSetsOfItsAncestorsComeBeforeTheGlobalSet)
{
	only_the_main_window ();
	// The actions count their own runs in these locals, which they hold by reference, so a test
	// row can tell which set answered a key and how many times.
	int inner = 0, outer = 0, global = 0;
	Glib::RefPtr<Gtk::ActionGroup> g = ActionManager::create_action_group (0, "KeysTest");
	ActionManager::register_action (g, "inner", "Inner", [&] () { ++inner; });
	ActionManager::register_action (g, "outer", "Outer", [&] () { ++outer; });
	ActionManager::register_action (g, "global", "Global", [&] () { ++global; });
	// The sets are declared before the widgets that will point at them. Locals are destroyed in
	// reverse order, so the widgets go first and never hold a pointer to a dead set.
	Guikit::Bindings box_set ("KeysTestBox");
	Guikit::Bindings window_set ("KeysTestWindow");
	Guikit::Bindings empty_set ("KeysTestEmpty");
	box_set.add (Guikit::KeyboardKey (GDK_CONTROL_MASK, GDK_F8), "KeysTest/inner");
	box_set.add (Guikit::KeyboardKey (0, GDK_F9), "KeysTest/inner");
	window_set.add (Guikit::KeyboardKey (GDK_CONTROL_MASK, GDK_F10), "KeysTest/outer");
	Guikit::Bindings* gb = ui->global_bindings_ptr ();
	ASSERT_TRUE (gb);
	gb->add (Guikit::KeyboardKey (GDK_CONTROL_MASK, GDK_F11), "KeysTest/global");
	gb->add (Guikit::KeyboardKey (0, GDK_F12), "KeysTest/global");

	Gtk::Window win;
	Gtk::VBox outer_box, box;
	Gtk::Entry entry;
	Gtk::Button button ("b");
	box.pack_start (entry);
	box.pack_start (button);
	outer_box.pack_start (box);
	win.add (outer_box);
	// set_data keeps only the bare pointer. From the entry outwards the key search meets box_set
	// first, then window_set, which hangs on outer_box and not on the window itself; the window
	// has no set of its own until later.
	box.set_data ("sorrel-bindings", &box_set);
	outer_box.set_data ("sorrel-bindings", &window_set);
	win.show_all ();
	win.present ();
	run_pending ();
	win.set_focus (entry);

	SORREL::Session* s = ui->session ();
	press_in (win, GDK_space);
	EXPECT_EQ (" ", entry.get_text ()) << "a plain space types into the entry";
	EXPECT_FALSE (s->transport ().transport_rolling ()) << "and does not roll";

	struct Row {
		guint state, key;
		int inner, outer, global;
		const char* what;
	};
	// Each row gives the exact counts after one press, so a key that runs two actions, or one
	// action twice, fails too. Control+F10, for instance, is not in box_set, is found one box
	// further out in window_set, and must leave 0, 1, 0.
	Row const rows[] = {
		{ GDK_CONTROL_MASK, GDK_F8, 1, 0, 0, "Control from the entry: its parent's set" },
		{ 0, GDK_F9, 1, 0, 0, "a plain key the entry does not take: the sets of its ancestors" },
		{ GDK_CONTROL_MASK, GDK_F10, 0, 1, 0, "further out" },
		{ GDK_CONTROL_MASK, GDK_F11, 0, 0, 1, "then the global set" },
		{ 0, GDK_F12, 0, 0, 1, "a plain key no ancestor knows: the global set too" },
	};
	for (Row const& r : rows) {
		inner = outer = global = 0;
		press_in (win, r.key, r.state);
		EXPECT_EQ (r.inner, inner) << r.what;
		EXPECT_EQ (r.outer, outer) << r.what;
		EXPECT_EQ (r.global, global) << r.what;
	}

	/* a key the entry binds itself is the entry's, whatever the sets say */
	box_set.add (Guikit::KeyboardKey (GDK_CONTROL_MASK, GDK_a), "KeysTest/inner");
	entry.set_text ("abc");
	// Position -1 is the end of the text. Placing the cursor there also drops any selection, so
	// the selection found below can only come from the key.
	entry.set_position (-1);
	inner = 0;
	// box_set now holds Control+A as well, one level above the entry. The entry has to get the key
	// before that set is asked: the selection runs from 0 to 3, the length of "abc", and inner
	// stays 0.
	press_in (win, GDK_a, GDK_CONTROL_MASK);
	int from = -1, to = -1;
	EXPECT_TRUE (entry.get_selection_bounds (from, to)) << "Control+A selects the entry's text";
	EXPECT_EQ (0, from);
	EXPECT_EQ (3, to);
	EXPECT_EQ (0, inner);
	box_set.remove (Guikit::KeyboardKey (GDK_CONTROL_MASK, GDK_a));

	/* a window whose own set is empty counts as having none */
	win.set_focus (button);
	// The empty set goes on the window while the button has the focus. F9 must still reach
	// box_set, and F12 must still fall through to the global set, as they did when the window had
	// no set at all.
	win.set_data ("sorrel-bindings", &empty_set);
	inner = global = 0;
	press_in (win, GDK_F9);
	press_in (win, GDK_F12);
	EXPECT_EQ (1, inner) << "from the focus widget's ancestors";
	EXPECT_EQ (1, global);

	// The global set belongs to the program and outlives this test, so the keys added to it are
	// taken out again; the other sets go with their scope.
	gb->remove (Guikit::KeyboardKey (GDK_CONTROL_MASK, GDK_F11));
	gb->remove (Guikit::KeyboardKey (0, GDK_F12));
	ActionManager::get_action ("KeysTest", "inner")->set_sensitive (false);
}

TEST_F (KeysTest, TheNumericPadRunsItsCommandsOrLocatesToAMarkerByNumber)
{
	only_the_main_window ();
	SORREL::Session* s = ui->session ();
	s->transport ().request_stop ();
	// Transport requests take effect later, so each one is followed by a wait. The transport has
	// to stand still here, or the exact sample positions compared below would drift.
	ASSERT_TRUE (run_until ([s] { return !s->transport ().transport_rolling (); }));
	std::vector<SORREL::Location*> marks;
	for (int i = 1; i <= 12; ++i) {
		/* added out of order: the number counts in position order */
		SORREL::samplepos_t const p = (13 - i) * 48000;
		// The first marker added lands at 12 * 48000 and the last at 1 * 48000. Number 12
		// therefore means sample 576000 by position but 48000 by order of adding, which lets the
		// check below tell the two ways of counting apart. The pointers are kept for the removal
		// at the end.
		marks.push_back (new SORREL::Location (*s, p, p, "m", SORREL::Location::IsMark));
		s->locations ()->add (marks.back ());
	}
	s->transport ().request_locate (0);
	ASSERT_TRUE (run_until ([s] { return s->transport ().transport_sample () == 0; }));

	// The first point opens the entry, the digits 1 and 2 build the number 12, and the second
	// point closes the entry and locates.
	for (guint k : { GDK_KP_Decimal, GDK_KP_1, GDK_KP_2, GDK_KP_Decimal }) {
		press (k);
	}
	EXPECT_TRUE (run_until ([s] { return s->transport ().transport_sample () == 12 * 48000; }))
		<< "\".12.\": the twelfth marker";
	EXPECT_FALSE (ui->numpad_entering ());

	s->transport ().request_locate (0);
	ASSERT_TRUE (run_until ([s] { return s->transport ().transport_sample () == 0; }));
	press (GDK_KP_Decimal);
	press (GDK_KP_Decimal);
	// Nothing is expected to happen, so there is no condition to wait for. The loop gives a
	// mistaken locate at least 40 ms to show itself before the position is checked.
	for (int i = 0; i < 20; ++i) {
		run_pending ();
		g_usleep (2000);
	}
	EXPECT_EQ (0, s->transport ().transport_sample ()) << "\"..\" goes nowhere";

	// Here the closing point is left out, so only the timeout can end the entry. While it is open
	// a digit belongs to the number, so the 0 pressed next must wait until numpad_entering () is
	// false to act as a command.
	press (GDK_KP_Decimal);
	press (GDK_KP_3);
	EXPECT_TRUE (ui->numpad_entering ());
	ASSERT_TRUE (run_until ([] { return !ui->numpad_entering (); })) << "the entry ends after two seconds";
	press (GDK_KP_0);
	EXPECT_TRUE (run_until ([s] { return s->transport ().transport_rolling (); }))
		<< "then 0 is the digit's command: roll";
	press (GDK_KP_0);
	EXPECT_TRUE (run_until ([s] { return !s->transport ().transport_rolling (); }));

	bool const clicking = SORREL::Config->get_clicking ();
	// The click setting is compared with its value before the test, whichever that was, and the
	// second press puts it back.
	press (GDK_KP_7);
	EXPECT_NE (clicking, SORREL::Config->get_clicking ()) << "7 flips the click";
	press (GDK_KP_7);
	EXPECT_EQ (clicking, SORREL::Config->get_clicking ());

	for (SORREL::Location* l : marks) {
		s->locations ()->remove (l);
	}
}

} // namespace

namespace {

TEST_F (KeysTest, WindowKeysAndMenusMoveTheViews)
{
	only_the_main_window ();
	for (std::string n : { "editor", "mixer" }) {
		act ("attach-" + n);
	}
	Gtk::Notebook& tabs = ui->tabs ();
	// The page is looked up on each call, so one lambda serves before and after every key.
	auto current = [&tabs] { return tabs.get_nth_page (tabs.get_current_page ()); };
	Gtk::Widget* const editor = &ui->editor_ptr ()->contents ();
	Gtk::Widget* const mixer = &ui->mixer_ptr ()->contents ();

	struct Row {
		guint state, key;
		Gtk::Widget* page;
		const char* what;
	};
	// The rows run in order and each starts from the page the row before left. From the editor,
	// Page Down goes to the mixer, again Page Down wraps to the editor, and Page Up wraps the
	// other way to the mixer. Moving or dropping a row changes what the next ones should expect.
	Row const rows[] = {
		{ GDK_MOD1_MASK, GDK_m, mixer, "Alt+m: the mixer" },
		{ GDK_MOD1_MASK, GDK_e, editor, "Alt+e: the editor" },
		{ GDK_MOD1_MASK, GDK_Page_Down, mixer, "Alt+Page Down: the next tab" },
		{ GDK_MOD1_MASK, GDK_Page_Down, editor, "round to the first" },
		{ GDK_MOD1_MASK, GDK_Page_Up, mixer, "Alt+Page Up: the previous tab" },
		{ GDK_MOD1_MASK, GDK_Tab, editor, "Alt+Tab: between editor and mixer" },
		{ GDK_MOD1_MASK, GDK_Tab, mixer, "and back" },
	};
	for (Row const& r : rows) {
		press (r.key, r.state);
		run_pending ();
		EXPECT_EQ (r.page, current ()) << r.what;
	}

	press (GDK_o, GDK_MOD1_MASK);
	EXPECT_TRUE (ui->preferences_ptr ()->window_visible ()) << "Alt+o: the preferences, in their own window";
	act ("hide-preferences");
	EXPECT_FALSE (ui->preferences_ptr ()->window_visible ());

	/* the Window menu and a page button's menu hold the view commands */
	Gtk::MenuItem* detach =
		dynamic_cast<Gtk::MenuItem*> (ActionManager::get_widget ("/ui/Main/WindowMenu/MixerMenu/detach-mixer"));
	// The cast gives null for a widget that is no menu item just as for a null pointer, so this
	// one check covers both before the item is used.
	ASSERT_TRUE (detach);
	detach->activate ();
	run_pending ();
	EXPECT_FALSE (ui->mixer_ptr ()->tabbed ());
	Gtk::MenuItem* attach =
		dynamic_cast<Gtk::MenuItem*> (ActionManager::get_widget ("/ui/mixerTabbableButtonMenu/attach-mixer"));
	ASSERT_TRUE (attach);
	// The mixer left through the Window menu and comes back through its page button's menu, so an
	// item from each menu is shown to work and the view ends where it began.
	attach->activate ();
	run_pending ();
	EXPECT_TRUE (ui->mixer_ptr ()->tabbed ());
	EXPECT_TRUE (ActionManager::get_widget ("/ui/Main/WindowMenu/toggle-log-window"));
	/* left as the program starts: the editor's page */
	tabs.set_current_page (tabs.page_num (*editor));
	run_pending ();
}

/* Every window of the registry has its toggle in a menu; the common
 * ones are on keys too. A menu item shows its window, its key hides it. */
TEST_F (KeysTest, WindowTogglesAreInTheMenusAndOnKeys)
{
	only_the_main_window ();
	Glib::RefPtr<Gtk::ActionGroup> windows = ActionManager::get_action_group ("Window");
	ASSERT_TRUE (windows);
	std::vector<Glib::RefPtr<Gtk::Action>> const all = windows->get_actions ();
	// The count is of the actions in the "Window" group alone, so adding or removing a toggle
	// there means changing this number.
	EXPECT_EQ (20u, all.size ()) << "one toggle per window of the registry";
	for (Glib::RefPtr<Gtk::Action> const& a : all) {
		// An action's proxies are the widgets connected to it, such as menu items; an action
		// without one cannot be reached from a menu.
		EXPECT_FALSE (a->get_proxies ().empty ()) << a->get_name () << " is in no menu";
	}

	struct Row {
		char const* name;
		guint key;
		guint state;
		/* the engine's set-up is not opened here: it takes the engine over */
		bool open;
	} const rows[] = {
		{ "toggle-audio-midi-setup", GDK_p, GDK_MOD1_MASK, false },
		{ "toggle-locations", GDK_l, GDK_MOD1_MASK, true },
		{ "toggle-big-clock", GDK_b, GDK_MOD1_MASK, true },
		{ "toggle-key-editor", GDK_k, GDK_MOD1_MASK, true },
	};
	for (Row const& r : rows) {
		SCOPED_TRACE (r.name);
		Gtk::MenuItem* item = dynamic_cast<Gtk::MenuItem*> (
			ActionManager::get_widget (std::string ("/ui/Main/WindowMenu/") + r.name));
		ASSERT_TRUE (item);
		Glib::RefPtr<Gtk::ToggleAction> t =
			Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (ActionManager::get_action ("Window", r.name));
		ASSERT_TRUE (t);
		/* the menu shows the key the bindings give the action */
		Gtk::AccelKey k;
		// The accelerator is looked up by the action's accel path in the toolkit's accelerator
		// map, which menu items take their key labels from. A row that is not opened is checked
		// this far and no further.
		ASSERT_TRUE (Gtk::AccelMap::lookup_entry (t->get_accel_path (), k));
		EXPECT_EQ (r.key, k.get_key ());
		EXPECT_EQ (r.state, (guint) k.get_mod ());
		if (!r.open) {
			continue;
		}
		// Activating the item flips the toggle, so it must start off; from on, the same step would
		// hide the window.
		ASSERT_FALSE (t->get_active ());
		item->activate ();
		/* the action follows the window's mapping */
		ASSERT_TRUE (run_until ([&] { return t->get_active (); })) << "the menu item showed the window";
		Gtk::Window* shown = 0;
		// The test began with just the main window, and each row hides what it opened, so the one
		// other mapped toplevel is the window this row showed.
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			if (w != &ui->main_window_ref () && w->get_mapped ()) {
				shown = w;
			}
		}
		ASSERT_TRUE (shown);
		press (r.key, r.state);
		// Both conditions are waited for together, because the action changes as a consequence of
		// the window's unmapping and not at the key press itself.
		EXPECT_TRUE (run_until ([&] { return !t->get_active () && !shown->get_mapped (); }))
			<< "its key hid it";
	}
}

} // namespace

/* Ctrl+W, typed, closes the dialog or window that has the keys: the
 * add-tracks dialog, the engine's set-up and a view in a window of its
 * own as much as a tool window; the main window stays. */
TEST_F (KeysTest, CtrlWClosesTheDialogOrViewWindowThatHasTheKeys)
{
	only_the_main_window ();
	// The set-up dialog is found by its type among the toplevels. Null means it is not there yet,
	// which the wait below takes as a reason to ask again.
	auto engine_setup = [] () -> Gtk::Window* {
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			if (dynamic_cast<EngineControl*> (w)) {
				return w;
			}
		}
		return nullptr;
	};
	// The window is fetched through a function and not stored in the row, because it may not exist
	// until open () has run.
	struct Row {
		char const* what;
		std::function<void ()> open;
		std::function<Gtk::Window*()> window;
	} const rows[] = {
		{ "Add Track/Bus/VCA", [] { ActionManager::get_action ("Main", "AddTrackBus")->activate (); },
		  [] () -> Gtk::Window* { return ui->add_route_dialog_ptr (); } },
		{ "Audio/MIDI Setup",
		  [] { ActionManager::get_toggle_action ("Window", "toggle-audio-midi-setup")->set_active (true); },
		  engine_setup },
		{ "the mixer's own window", [] { act ("detach-mixer"); },
		  [] () -> Gtk::Window* { return ui->mixer_ptr ()->get (false); } },
	};
	for (Row const& r : rows) {
		SCOPED_TRACE (r.what);
		r.open ();
		Gtk::Window* w = 0;
		ASSERT_TRUE (run_until ([&] { return (w = r.window ()) && w->get_mapped (); }));
		w->present ();
		// A typed key goes to whichever window has the keyboard focus, unlike press_in, which
		// names its window. Typing before the focus has arrived would send Ctrl+W elsewhere.
		ASSERT_TRUE (run_until ([&] { return gtk_window_has_toplevel_focus (w->gobj ()); }))
			<< "it has the keys";
		ASSERT_TRUE (xdo ({ "key", "--clearmodifiers", "ctrl+w" }));
		EXPECT_TRUE (run_until ([&] { return !w->get_visible (); })) << "it is still open";
		// A failed EXPECT does not end the test, so a window that ignored the key is hidden here
		// to keep it from taking the focus in the next row.
		w->hide ();
		run_pending ();
	}
	EXPECT_TRUE (SORREL::AudioEngine::instance ()->running ()) << "the engine's set-up left the engine running";
	EXPECT_FALSE (ui->mixer_ptr ()->window_visible ());
	// The last row left the mixer detached with its window hidden; attaching makes it a page
	// again.
	act ("attach-mixer");

	Gtk::Window& main = ui->main_window_ref ();
	main.present ();
	ASSERT_TRUE (run_until ([&] { return gtk_window_has_toplevel_focus (main.gobj ()); }));
	ASSERT_TRUE (xdo ({ "key", "--clearmodifiers", "ctrl+w" }));
	// The main window should ignore the key, so there is no change to wait for; at least 200 ms
	// pass before it is checked to be still there.
	for (int i = 0; i < 20; ++i) {
		run_pending ();
		g_usleep (10000);
	}
	EXPECT_TRUE (main.get_mapped ()) << "the main window is not a dialog";
	only_the_main_window ();
	/* left as the program starts: the editor's page */
	Gtk::Notebook& tabs = ui->tabs ();
	tabs.set_current_page (tabs.page_num (ui->editor_ptr ()->contents ()));
	run_pending ();
}
