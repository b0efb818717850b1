/* The transport bar's action-script buttons over the GUI interpreter's
 * slots: what a slot's script makes of its button, a click that runs it
 * and Shift+right-click that removes it, with the real pointer. */
#include <cstdio>

#include <glibmm/main.h>
#include <gtk/gtk.h>

#include "controls/sorrel_button.h"
#include "scripting/lua_instance.h"

#include "frame_fixture.h"

namespace {

// Every test starts with the main window alone on screen and ends with all slots emptied, because
// the program and its LuaInstance are shared with the tests that follow.
class ActionScriptsTest : public MainWindowTest
{
protected:
	static void SetUpTestSuite () { MainWindowTest::SetUpTestSuite (); }

	LuaInstance* li = 0;
	sigc::connection chooser_guard;

	/* a click that lands wrong opens the modal script chooser, whose own
	 * loop would wait for ever: cancel it and fail instead */
	static bool cancel_script_chooser ()
	{
		GList* l = gtk_window_list_toplevels ();
		for (GList* i = l; i; i = i->next) {
			if (GTK_IS_FILE_CHOOSER_DIALOG (i->data) && gtk_widget_get_visible (GTK_WIDGET (i->data))) {
				ADD_FAILURE () << "a click opened the script chooser";
				gtk_dialog_response (GTK_DIALOG (i->data), GTK_RESPONSE_CANCEL);
			}
		}
		// Frees the list only; the windows in it still belong to GTK.
		g_list_free (l);
		// True keeps the timeout going, so a chooser opened later is caught too.
		return true;
	}

	void SetUp ()
	{
		li = LuaInstance::instance ();
		chooser_guard = Glib::signal_timeout ().connect (&ActionScriptsTest::cancel_script_chooser, 100);
		only_the_main_window ();
		ui->main_window_ref ().resize (1260, 560);
		// Waits for the last button: click needs a mapped window to work out screen coordinates.
		ASSERT_TRUE (run_until ([] { return ui->action_script_button (11).get_mapped (); }));
	}

	void TearDown ()
	{
		chooser_guard.disconnect ();
		for (int i = 0; i < LuaInstance::max_slots; ++i) {
			li->remove_lua_action (i);
		}
	}

	// Aims at the middle of the button: with an origin of 600 and a width of 24 the pointer goes
	// to x 612. system returns once xdotool is done, but the program sees the events only when the
	// main loop runs, so callers follow up with run_until.
	void click (SorrelWidgets::SorrelButton& b, const char* what)
	{
		int ox, oy;
		b.get_window ()->get_origin (ox, oy);
		char cmd[160];
		snprintf (cmd, sizeof (cmd), "xdotool mousemove %d %d %s", ox + b.get_width () / 2,
			  oy + b.get_height () / 2, what);
		ASSERT_EQ (0, system (cmd)) << cmd;
	}

	// Takes the number counted from 1, while LuaInstance and the buttons count from 0: slot index
	// 9 is "script-action-10".
	static Glib::RefPtr<Gtk::Action> action (int slot)
	{
		return ActionManager::get_action ("LuaAction", "script-action-" + std::to_string (slot));
	}
};

TEST_F (ActionScriptsTest, ASlotsScriptMakesItsButtonRunAndShiftRightClickRemovesIt)
{
	struct Face {
		int index;
		const char* text;
		int slot;
	};
	// Index 9 shows both rules at once: its number is 10, written "a" on the button and "10" in
	// the action's name.
	for (Face const& f : { Face { 0, "1", 1 }, Face { 8, "9", 9 }, Face { 9, "a", 10 }, Face { 11, "c", 12 } }) {
		SorrelWidgets::SorrelButton& b = ui->action_script_button (f.index);
		EXPECT_EQ (f.text, b.get_text ()) << "slot numbers in hexadecimal";
		EXPECT_EQ (action (f.slot), b.get_related_action ()) << "actions in decimal";
		EXPECT_TRUE (b.visual_insensitive ()) << "an empty slot's button";
	}

	SORREL::Session* s = ui->session ();
	s->request_stop ();
	s->request_locate (0);
	// Stopped at 0, the transport can reach 7 * 48000 = 336000 only by the script's locate.
	ASSERT_TRUE (run_until ([s] { return s->transport_sample () == 0 && !s->transport_rolling (); }));

	ASSERT_TRUE (li->set_lua_action (
		9, "Seven",
		"function factory () return function () Session:request_locate (7 * 48000, false) end end"));
	SorrelWidgets::SorrelButton& b = ui->action_script_button (9);
	screenshot ("action_scripts");
	EXPECT_FALSE (b.visual_insensitive ());
	EXPECT_EQ ("Seven", action (10)->get_label ());
	EXPECT_EQ ("Seven\n\nClick to run\nRight-click to re-assign\nShift+right-click to unassign",
		   b.get_tooltip_text ());

	click (b, "click 1");
	EXPECT_TRUE (run_until ([s] { return s->transport_sample () == 7 * 48000; })) << "a click runs the script";

	// Shift goes down and up within one command, so it is not left held for later input.
	click (b, "keydown shift click 3 keyup shift");
	EXPECT_TRUE (run_until ([&b] { return b.visual_insensitive (); })) << "Shift+right-click removes it";
	EXPECT_EQ ("Unset #10", action (10)->get_label ());
	std::string name;
	EXPECT_FALSE (li->lua_action_name (9, name));

	/* slots past the twelfth have no button */
	ui->update_action_script_btn (19, "Twenty");
	// Index 19 belongs to action 20, whose label keeps its unset text in spite of the "Twenty"
	// passed in.
	EXPECT_EQ ("Unset #20", action (20)->get_label ());
}

TEST_F (ActionScriptsTest, ScriptsThatCannotActLeaveOrLoseTheirSlot)
{
	// Counts the slot change signals of one row: none for a script that is refused, one for a
	// script that is installed.
	int told = 0;
	sigc::connection c = li->ActionSlotChanged.connect ([&told] (int, std::string) { ++told; });
	struct Row {
		const char* script;
		bool installed;
	};
	Row const rows[] = {
		{ "x = 1", false },                                /* no factory */
		{ "function factory () return 3 end", false },     /* no function from it */
		{ "function factory () error ('no') end", false }, /* the factory fails */
		{ "function factory ( syntax", false },            /* does not compile */
		{ "function factory () return function () end end", true },
	};
	// All rows use slot 2, and the good script comes last, so the slot is filled when the loop
	// ends.
	for (Row const& r : rows) {
		told = 0;
		EXPECT_EQ (r.installed, li->set_lua_action (2, "Try", r.script)) << r.script;
		EXPECT_EQ (r.installed ? 1 : 0, told) << r.script;
	}
	EXPECT_FALSE (ui->action_script_button (2).visual_insensitive ());

	// Installing succeeds because the factory itself works; the error is inside the function it
	// returns and shows up only in call_action.
	ASSERT_TRUE (li->set_lua_action (3, "Fails", "function factory () return function () error ('boom') end end"));
	li->call_action (3);
	std::string name;
	EXPECT_FALSE (li->lua_action_name (3, name)) << "an action that fails is dropped";
	// The failure in slot 3 must not touch the script in slot 2.
	EXPECT_TRUE (li->lua_action_name (2, name));
	EXPECT_EQ ("Try", name);
	// The lambda refers to the local told, and TearDown removes the actions after that variable is
	// gone.
	c.disconnect ();
}

} // namespace
