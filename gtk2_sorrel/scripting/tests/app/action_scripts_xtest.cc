/* The transport bar's action-script buttons over the GUI interpreter's
 * slots: what a slot's script makes of its button (its label, or the icon
 * it draws), a click that runs it and Shift+right-click that removes it,
 * with the real pointer. */
#include <cstdio>
#include <map>

#include <glib/gstdio.h>

#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtk/gtk.h>
#include <lua5.3/lua.hpp>

#include "app/key_editor.h"
#include "controls/sorrel_button.h"
#include "guikit/bindings.h"
#include "kiln/xml++.h"
#include "scripting/lua_instance.h"
#include "scripting/script_selector.h"
#include "sorrel/audio_track.h"
#include "sorrel/automation_control.h"
#include "sorrel/luascripting.h"
#include "sorrel/route.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/session_transport.h"
#include "sorrel/sorrel.h"
#include "tests/dialog_answers.h"
#include "tests/fixture.h"

#include "config/ui_configuration.h"
#include "tests/frame_fixture.h"
#include "tests/pixels.h"
#include "tests/pointer.h"

namespace {

// Runs each case against the real main window and the GUI's one interpreter. Slots are emptied
// before and after each case, so a script left in one cannot change the next. Interpreter slots
// and buttons count from 0, the actions from 1.
class ActionScriptsTest : public MainWindowTest
{
protected:
	static void SetUpTestSuite () { MainWindowTest::SetUpTestSuite (); }

	LuaInstance* li = 0;
	sigc::connection chooser_guard;

	// Set by the cases that open the chooser on purpose and cleared again by them; being static,
	// it would otherwise carry over into later cases.
	static inline bool chooser_expected = false;

	/* a click that lands wrong opens the modal script chooser, whose own
	 * loop would wait for ever: cancel it and fail instead */
	static bool cancel_script_chooser ()
	{
		GList* l = gtk_window_list_toplevels ();
		for (GList* i = l; i; i = i->next) {
			// The cast through the C++ wrapper tells the script chooser from other dialogs, which
			// are left alone.
			if (!chooser_expected && GTK_IS_DIALOG (i->data) &&
			    gtk_widget_get_visible (GTK_WIDGET (i->data)) &&
			    dynamic_cast<ScriptSelector*> (Glib::wrap (GTK_WINDOW (i->data)))) {
				ADD_FAILURE () << "a click opened the script chooser";
				gtk_dialog_response (GTK_DIALOG (i->data), GTK_RESPONSE_CANCEL);
			}
		}
		// Frees only the list; the windows in it belong to GTK.
		g_list_free (l);
		// True keeps the timer going for the rest of the case.
		return true;
	}

	void SetUp ()
	{
		li = LuaInstance::instance ();
		/* a new user starts with the screenshot script in slot 0: these
		 * cases start from empty slots */
		for (int i = 0; i < LuaInstance::max_slots; ++i) {
			li->remove_lua_action (i);
		}
		// A timeout also fires inside a modal dialog's own loop, which is what lets the guard end
		// a chooser that blocks the case.
		chooser_guard = Glib::signal_timeout ().connect (&ActionScriptsTest::cancel_script_chooser, 100);
		/* every column of buttons on the bar */
		UIConfiguration::instance ().set_action_table_columns (63);
		only_the_main_window ();
		ui->main_window_ref ().resize (1260, 560);
		// Button 11 is the last one; once it is mapped the bar is laid out and the pointer can
		// reach the buttons.
		ASSERT_TRUE (run_until ([] { return ui->action_script_button (11).get_mapped (); }));
	}

	void TearDown ()
	{
		chooser_guard.disconnect ();
		for (int i = 0; i < LuaInstance::max_slots; ++i) {
			li->remove_lua_action (i);
		}
	}

	/* the interpreter's compiled form of a source text */
	static std::string compiled (std::string const& source)
	{
		// A bare state without the Lua libraries is enough, as the source is only compiled and
		// never run here.
		lua_State* L = luaL_newstate ();
		std::string out;
		// Source that does not compile gives an empty string, which a caller has to rule out
		// before relying on the result.
		if (luaL_loadstring (L, source.c_str ()) == LUA_OK) {
			lua_dump (
				L,
				[] (lua_State*, void const* p, size_t n, void* o) {
					// Lua hands over the chunk in pieces, so they are appended; returning 0 tells
					// it to go on.
					static_cast<std::string*> (o)->append (static_cast<char const*> (p), n);
					return 0;
				},
				&out, 1);
		}
		lua_close (L);
		return out;
	}

	static std::string base64 (std::string const& s)
	{
		// Encodes by length, not up to a terminator, because compiled chunks contain zero bytes.
		// The returned buffer is GLib's and is freed once copied.
		gchar* b = g_base64_encode (reinterpret_cast<guchar const*> (s.data ()), s.size ());
		std::string const r (b);
		g_free (b);
		return r;
	}

	// Takes the number counted from 1: the action of interpreter slot 9 is "script-action-10".
	static Glib::RefPtr<Gtk::Action> action (int slot)
	{
		return ActionManager::get_action ("LuaAction", "script-action-" + std::to_string (slot));
	}
};

// Follows one slot from empty to assigned, run and emptied again, checking the button and its
// action at each stage.
TEST_F (ActionScriptsTest, ASlotsScriptMakesItsButtonRunAndShiftRightClickRemovesIt)
{
	struct Face {
		int index;
		const char* text;
		int slot;
	};
	// The rows sit on both sides of the change from digits to letters: button 8 reads "9", button
	// 9 reads "a" while its action is number 10.
	for (Face const& f : { Face { 0, "1", 1 }, Face { 8, "9", 9 }, Face { 9, "a", 10 }, Face { 11, "c", 12 } }) {
		SorrelWidgets::SorrelButton& b = ui->action_script_button (f.index);
		EXPECT_EQ (f.text, b.get_text ()) << "slot numbers in hexadecimal";
		EXPECT_EQ (action (f.slot), b.get_related_action ()) << "actions in decimal";
		EXPECT_TRUE (b.visual_insensitive ()) << "an empty slot's button";
	}

	SORREL::Session* s = ui->session ();
	// Stopped at 0, so that reaching sample 336000 later can only come from the script's locate.
	s->transport ().request_stop ();
	s->transport ().request_locate (0);
	ASSERT_TRUE (run_until (
		[s] { return s->transport ().transport_sample () == 0 && !s->transport ().transport_rolling (); }));

	// The factory is called to get the function the slot will run; the locate happens in that
	// inner function, on the click, and not on installing.
	ASSERT_TRUE (li->set_lua_action (
		9, "Seven",
		"function factory () return function () Session:request_locate (7 * 48000, false) end end"));
	SorrelWidgets::SorrelButton& b = ui->action_script_button (9);
	screenshot ("action_scripts");
	EXPECT_FALSE (b.visual_insensitive ());
	EXPECT_EQ ("Seven", action (10)->get_label ());
	EXPECT_EQ ("Seven\n\nClick to run\nRight-click to re-assign\nShift+right-click to unassign",
		   b.get_tooltip_text ());

	pointer_on (b, "click 1");
	EXPECT_TRUE (run_until ([s] { return s->transport ().transport_sample () == 7 * 48000; }))
		<< "a click runs the script";

	pointer_on (b, "keydown shift click 3 keyup shift");
	EXPECT_TRUE (run_until ([&b] { return b.visual_insensitive (); })) << "Shift+right-click removes it";
	EXPECT_EQ ("Unset #10", action (10)->get_label ());
	std::string name;
	EXPECT_FALSE (li->lua_action_name (9, name));

	/* slots past the twelfth have no button */
	ui->update_action_script_btn (19, "Twenty");
	EXPECT_EQ ("Unset #20", action (20)->get_label ());
}

// Each bit of the setting stands for one column of two buttons: bit n shows buttons 2n and 2n + 1.
TEST_F (ActionScriptsTest, TheConfigurationShowsTheButtonsByColumnsOfTwo)
{
	/* bits 101: the first and third columns */
	UIConfiguration::instance ().set_action_table_columns (5);
	for (int i = 0; i < 12; ++i) {
		// 5 is binary 101, so bit 0 shows buttons 0 and 1, and bit 2 shows 4 and 5.
		bool const shown = i == 0 || i == 1 || i == 4 || i == 5;
		EXPECT_EQ (shown, ui->action_script_button (i).get_visible ()) << "button " << i;
	}
	// 63 is binary 111111: six columns, hence all twelve buttons.
	UIConfiguration::instance ().set_action_table_columns (63);
	for (int i = 0; i < 12; ++i) {
		EXPECT_TRUE (ui->action_script_button (i).get_visible ()) << "button " << i;
	}
}

/* the name in an open key-binding editor of the slot's action */
std::string
listed_as (KeyEditor& editor, std::string const& path)
{
	// Stays "?" when no tab lists the path, so a missing action does not pass for one with an
	// empty name.
	std::string shown = "?";
	for (KeyEditor::Tab* t : editor.tabs ()) {
		// Returning true from the callback ends the walk through this tab's rows.
		t->model->foreach_iter ([&] (Gtk::TreeModel::iterator const& it) {
			if (std::string ((*it)[t->columns.path]) != path) {
				return false;
			}
			shown = (*it)[t->columns.name];
			return true;
		});
	}
	return shown;
}

// The editor is opened before the slot changes, so the new names can only appear if the open list
// follows the actions.
TEST_F (ActionScriptsTest, AnOpenKeyEditorListsTheSlotsActionUnderItsScript)
{
	KeyEditor editor;
	for (Guikit::Bindings* b : Guikit::Bindings::all ()) {
		editor.add_tab (b->name (), *b);
	}
	ASSERT_EQ ("Unset #4", listed_as (editor, "LuaAction/script-action-4"));
	ASSERT_TRUE (li->set_lua_action (3, "Four", "function factory () return function () end end"));
	EXPECT_EQ ("Four", listed_as (editor, "LuaAction/script-action-4"));
	li->remove_lua_action (3);
	EXPECT_EQ ("Unset #4", listed_as (editor, "LuaAction/script-action-4")) << "a removed script";
}

// Covers scripts refused on installing, which announce nothing, and one that installs but fails
// when it is run, which loses its slot.
TEST_F (ActionScriptsTest, ScriptsThatCannotActLeaveOrLoseTheirSlot)
{
	int told = 0;
	sigc::connection c = li->ActionSlotChanged.connect ([&told] (int, std::string) { ++told; });
	struct Row {
		const char* script;
		bool installed;
	};
	// The good script comes last, so slot 2 ends up filled; the checks after the loop rely on
	// that.
	Row const rows[] = {
		{ "x = 1", false },                                /* no factory */
		{ "function factory () return 3 end", false },     /* no function from it */
		{ "function factory () error ('no') end", false }, /* the factory fails */
		{ "function factory ( syntax", false },            /* does not compile */
		{ "function factory () return function () end end", true },
	};
	for (Row const& r : rows) {
		told = 0;
		EXPECT_EQ (r.installed, li->set_lua_action (2, "Try", r.script)) << r.script;
		EXPECT_EQ (r.installed ? 1 : 0, told) << r.script;
	}
	EXPECT_FALSE (ui->action_script_button (2).visual_insensitive ());

	ASSERT_TRUE (li->set_lua_action (3, "Fails", "function factory () return function () error ('boom') end end"));
	SORREL::Session* s = ui->session ();
	// Saving clears the dirty flag, so that a session found modified afterwards would have been
	// modified by the failing action.
	ASSERT_EQ (0, s->state ().save_state (""));
	ASSERT_FALSE (s->dirty ());
	std::string const file = Glib::build_filename (SORREL::user_config_directory (-1), "ui_scripts");
	// Read after the script is installed and before it runs, to compare with the file once the
	// action has been dropped.
	std::string const saved = read_file (file);
	told = 0;
	Messages m;
	li->call_action (3);
	std::string name;
	EXPECT_FALSE (li->lua_action_name (3, name)) << "an action that fails is dropped";
	EXPECT_TRUE (m.has (Transmitter::Info, "LuaInstance: action \"4\": ")) << "its error, with the slot's number";
	EXPECT_TRUE (m.has (Transmitter::Info, "boom"));
	EXPECT_EQ (0, told) << "the buttons keep their label";
	EXPECT_EQ (saved, read_file (file)) << "the scripts file stays as it was";
	EXPECT_FALSE (s->dirty ()) << "the session is not modified by it";
	EXPECT_TRUE (li->lua_action_name (2, name));
	EXPECT_EQ ("Try", name);
	c.disconnect ();
}

// Tells apart three kinds of argument: a required one given as empty, an optional one not set, and
// one the script does not declare.
TEST_F (ActionScriptsTest, ASlotReadsBackItsScriptWithTheParametersItDeclaresAndTheValuesItWasGiven)
{
	// The default differs from the values given below, so a default passed by mistake would show
	// in the results.
	auto param = [] (char const* name, char const* value, bool optional, bool set) {
		SORREL::LuaScriptParamPtr p (new SORREL::LuaScriptParam (name, name, "dflt", optional, false));
		p->value = value;
		p->is_set = set;
		return p;
	};
	std::string const script = "sorrel { type = 'EditorAction', name = 'Params' }\n"
				   "function action_params () return {\n"
				   "  ['need'] = { title = 'Need', default = 'n' },\n"
				   "  ['maybe'] = { title = 'Maybe', default = 'm', optional = true } } end\n"
				   "function factory (a) return function ()\n"
				   "  print ('args', a['need'], a['maybe'], a['extra']) end end\n";
	/* an unset optional value stays out of the arguments; a given one, even empty, is in */
	ASSERT_TRUE (li->set_lua_action (4, "Params", script,
					 { param ("need", "", false, false), param ("maybe", "no", true, false),
					   param ("extra", "x", false, true) }));
	Messages m;
	li->call_action (4);
	// print puts tabs between its arguments: the empty "need" leaves two tabs together, the unset
	// "maybe" is nil although it carries the value "no", and "extra" arrives as "x".
	EXPECT_TRUE (m.has (Transmitter::Info, "args\t\tnil\tx"));

	std::string name, text;
	SORREL::LuaScriptParamList args;
	ASSERT_TRUE (li->lua_action (4, name, text, args));
	EXPECT_EQ ("Params", name);
	EXPECT_EQ (script, text);
	// Collected by name, so the order in which the parameters come back does not matter.
	std::map<std::string, std::string> values;
	for (SORREL::LuaScriptParamPtr const& p : args) {
		values[p->name] = p->value;
	}
	// "need" keeps the empty value it was given, "maybe" was not set and falls back to the
	// script's default "m", and "extra" is absent because action_params does not declare it.
	EXPECT_EQ ((std::map<std::string, std::string> { { "need", "" }, { "maybe", "m" } }), values)
		<< "the declared ones, with the value the slot was given";

	/* installed without a description: read back as text only */
	std::string const bare = "function factory () return function () end end";
	ASSERT_TRUE (li->set_lua_action (4, "Bare", bare, { param ("need", "v", false, true) }));
	// Cleared first, because the call below returns false and yet has to fill in both; old
	// contents would hide a failure to do so.
	name = text = "";
	EXPECT_FALSE (li->lua_action (4, name, text, args));
	EXPECT_EQ ("Bare", name);
	EXPECT_EQ (bare, text);
	EXPECT_TRUE (args.empty ());
	EXPECT_FALSE (li->lua_action_has_icon (4)) << "no icon function";
	EXPECT_FALSE (li->lua_action_has_icon (9)) << "an empty slot";

	/* removing an empty slot still announces it */
	std::vector<std::pair<int, std::string>> told;
	sigc::connection c = li->ActionSlotChanged.connect ([&told] (int n, std::string s) {
		told.push_back ({ n, s });
	});
	// Succeeds on an empty slot too, and listeners get the slot's number with an empty name.
	EXPECT_TRUE (li->remove_lua_action (9));
	EXPECT_EQ ((std::vector<std::pair<int, std::string>> { { 9, "" } }), told);
	c.disconnect ();
}

// Counts taken from one grab of a button, enough to tell an icon, a label and a plain fill apart
// without comparing whole images.
struct FacePixels {
	int red = 0, fg = 0, colours = 0;
};

/* what the button's face shows: pixels of a pure red, of the button's
 * text colour, and how many colours in all */
FacePixels
face_of (SorrelWidgets::SorrelButton& b)
{
	Glib::RefPtr<Gdk::Pixbuf> p;
	PixelBox const box = grab_face (b, p);
	FacePixels f;
	f.colours = (int) colours_in (p, box);
	for (int y = box.y0; y < box.y1; ++y) {
		for (int x = box.x0; x < box.x1; ++x) {
			uint32_t const c = pixel_at (p, x, y);
			// Pixels are packed as 0xRRGGBB, so 0xff0000 gives r = 255 and g = bl = 0.
			int const r = c >> 16 & 0xff, g = c >> 8 & 0xff, bl = c & 0xff;
			// Nearly pure red only: 0xff0000 counts, while a blended edge such as 0x800000 does
			// not.
			f.red += r > 0xf0 && g < 0x10 && bl < 0x10;
			// Each channel may differ from 0xd9 by up to 3, so 0xd6 to 0xdc counts as the text
			// colour.
			f.fg += std::abs (r - 0xd9) < 4 && std::abs (g - 0xd9) < 4 && std::abs (bl - 0xd9) < 4;
		}
	}
	return f;
}

// First draws an icon that fills the whole button to get reference counts, then compares buttons
// that have no icon or a failing one with them.
TEST_F (ActionScriptsTest, ASlotsIconIsDrawnOnItsButtonAtItsSizeAndColour)
{
	std::string const action = "function factory () return function () end end\n";
	/* the left half red, the right half in the colour the button gives */
	std::string const halves = "function icon () return function (ctx, w, h, c)\n"
				   "  ctx:set_source_rgb (1, 0, 0)\n"
				   "  ctx:rectangle (0, 0, w / 2, h)\n"
				   "  ctx:fill ()\n"
				   "  ctx:set_source_rgba ((c >> 24 & 255) / 255, (c >> 16 & 255) / 255,\n"
				   "                       (c >> 8 & 255) / 255, (c & 255) / 255)\n"
				   "  ctx:rectangle (w / 2, 0, w - w / 2, h)\n"
				   "  ctx:fill ()\n"
				   "end end\n";
	// Button 1 shows slot 1, whose label is "2".
	SorrelWidgets::SorrelButton& b = ui->action_script_button (1);

	ASSERT_TRUE (li->set_lua_action (1, "Halves", action + halves));
	EXPECT_TRUE (li->lua_action_has_icon (1));
	EXPECT_TRUE (b.has_icon ());
	screenshot ("action_script_icon");
	FacePixels const drawn = face_of (b);
	// Each half should cover about area / 2; asking for more than area / 4 leaves room for the
	// button's border and rounded corners.
	int const area = b.get_allocation ().get_width () * b.get_allocation ().get_height ();
	EXPECT_GT (drawn.red, area / 4) << "the icon's own colour over its half of the button";
	EXPECT_GT (drawn.fg, area / 4) << "the button's colour over the other half";

	struct Row {
		const char* what;
		std::string script;
		bool installed, icon;
	};
	// Only a factory that raises an error prevents installing. One that returns no function just
	// leaves the slot without an icon, and a drawing function that fails later still counts as an
	// icon.
	Row const rows[] = {
		{ "no icon function", action, true, false },
		{ "an icon factory that gives no function", action + "function icon () return 5 end", true, false },
		{ "an icon that fails as it draws",
		  action + "function icon () return function (ctx) ctx:set_source_rgb (1, 0, 0) error ('x') end end",
		  true, true },
		{ "an icon factory that fails", action + "function icon () error ('no icon') end", false, false },
	};
	for (Row const& r : rows) {
		// Emptied each time, so a refused script leaves an empty slot rather than the previous
		// row's script.
		li->remove_lua_action (1);
		EXPECT_EQ (r.installed, li->set_lua_action (1, "Plain", r.script)) << r.what;
		EXPECT_EQ (r.icon, li->lua_action_has_icon (1)) << r.what;
		EXPECT_EQ (r.icon, b.has_icon ()) << r.what;
		FacePixels const f = face_of (b);
		// The failing icon sets red as its source before the error; none of it may end up on the
		// face.
		EXPECT_EQ (0, f.red) << r.what;
		if (!r.icon) {
			/* the label instead, in the text colour of an assigned slot */
			EXPECT_EQ ("2", b.get_text ()) << r.what;
			// Smoothed text brings in blended shades, so more than two colours means that a label
			// was drawn and not just a fill.
			EXPECT_GT (f.colours, 2) << r.what;
			EXPECT_LT (f.fg, drawn.fg / 4) << r.what;
			// The last row leaves the slot empty, and an empty slot's label is not held to the
			// text colour of an assigned one.
			if (r.installed) {
				EXPECT_GT (f.fg, 0) << r.what;
			}
		}
	}

	/* re-assigned or emptied, the slot's button loses its icon */
	ASSERT_TRUE (li->set_lua_action (1, "Halves", action + halves));
	ASSERT_TRUE (li->set_lua_action (1, "Plain", action));
	EXPECT_FALSE (b.has_icon ());
	ASSERT_TRUE (li->set_lua_action (1, "Halves", action + halves));
	li->remove_lua_action (1);
	EXPECT_FALSE (li->lua_action_has_icon (1));
	EXPECT_FALSE (b.has_icon ());
	EXPECT_EQ (0, face_of (b).red);
}

/* every text entry inside w */
void
entries_of (GtkWidget* w, std::vector<GtkEntry*>& found)
{
	// Depth first through nested containers; callers should identify entries by pointer, not by
	// position.
	if (GTK_IS_ENTRY (w)) {
		found.push_back (GTK_ENTRY (w));
	}
	if (GTK_IS_CONTAINER (w)) {
		GList* kids = gtk_container_get_children (GTK_CONTAINER (w));
		for (GList* k = kids; k; k = k->next) {
			entries_of (GTK_WIDGET (k->data), found);
		}
		g_list_free (kids);
	}
}

// Goes the user's whole way: right-click, chooser, parameter dialog, then a left click that runs
// the result with the typed value.
TEST_F (ActionScriptsTest, RightClickOnAnEmptyButtonInstallsAScriptOfTheCatalogueWithItsParameters)
{
	// The factory asserts that installing added an "x-script-origin" argument naming this file.
	// The final true makes find search for plain text, so the dot is not taken as a pattern.
	Glib::file_set_contents (SORREL::LuaScripting::user_script_dir () + "/named_track.lua",
				 "sorrel { type = 'EditorAction', name = 'Named Track', author = 'Tester',\n"
				 "         description = 'Adds one track' }\n"
				 "function action_params () return { track = { title = 'Track name' } } end\n"
				 "function factory (args) return function ()\n"
				 "  assert (args['x-script-origin']:find ('named_track.lua', 1, true))\n"
				 "  Session:new_audio_track (1, 2, 1, args['track'])\n"
				 "end end\n");
	// The catalogue has to be read again before the chooser can offer the new file.
	SORREL::LuaScripting::instance ().refresh ();
	SorrelWidgets::SorrelButton& b = ui->action_script_button (4);
	ASSERT_TRUE (b.visual_insensitive ());
	// Without this the guard timer would cancel the chooser and fail the case.
	chooser_expected = true;

	/* cancelled: nothing is installed */
	{
		std::string first;
		Answers a;
		a.steps = { { false, Gtk::RESPONSE_CANCEL, [&first] (GtkWidget* d) {
				     ScriptSelector* ss = dynamic_cast<ScriptSelector*> (Glib::wrap (GTK_WINDOW (d)));
				     ASSERT_TRUE (ss);
				     first = ss->combo_ref ().get_active_text ();
			     } } };
		a.start ();
		pointer_on (b, "click 3");
		ASSERT_TRUE (run_until ([&a] { return a.done == 1; }));
		// Lets what follows the dialog's answer finish before the slot is checked for being empty.
		run_pending ();
		std::string name;
		EXPECT_FALSE (li->lua_action_name (4, name));
		EXPECT_EQ ("Shortcut", first) << "the shortcut row comes first";
	}

	std::string description;
	// Starts as true so that the check below fails if the parameter step did not run.
	bool add_without_value = true;
	Answers a;
	a.shot_name = "script-selector";
	a.steps = {
		{ false, Gtk::RESPONSE_ACCEPT,
		  [&description] (GtkWidget* d) {
			  ScriptSelector* ss = dynamic_cast<ScriptSelector*> (Glib::wrap (GTK_WINDOW (d)));
			  ASSERT_TRUE (ss);
			  // Selecting the row fires the combo's handler at once, so the description can be
			  // read on the next line.
			  ss->combo_ref ().set_active_text ("Named Track");
			  description = ss->description_ref ().get_text ();
		  } },
		{ false, Gtk::RESPONSE_ACCEPT,
		  [&add_without_value] (GtkWidget* d) {
			  ScriptParameterDialog* pd =
				  dynamic_cast<ScriptParameterDialog*> (Glib::wrap (GTK_WINDOW (d)));
			  ASSERT_TRUE (pd);
			  add_without_value = pd->add_button_ref ()->get_sensitive ();
			  std::vector<GtkEntry*> entries;
			  entries_of (d, entries);
			  // One entry for the name and one for the single parameter.
			  ASSERT_EQ (2u, entries.size ());
			  EXPECT_EQ ("Named Track", pd->name_entry_ref ().get_text ());
			  GtkEntry* value = entries[0] == pd->name_entry_ref ().gobj () ? entries[1] : entries[0];
			  // Fires the entry's changed signal, which stores the value and lets Add become
			  // sensitive.
			  gtk_entry_set_text (value, "Lead Vox");
			  EXPECT_TRUE (pd->add_button_ref ()->get_sensitive ());
		  } },
	};
	a.start ();
	pointer_on (b, "click 3");
	std::string name;
	ASSERT_TRUE (run_until ([&] { return a.done == 2 && li->lua_action_name (4, name); }));
	chooser_expected = false;
	EXPECT_EQ ("Adds one track", description);
	EXPECT_FALSE (add_without_value) << "a required parameter without a value";
	EXPECT_EQ ("Named Track", name);
	ASSERT_TRUE (run_until ([&b] { return !b.visual_insensitive (); }));

	SORREL::Session* s = ui->session ();
	// Shows that installing alone made no track, so the one found below comes from the click.
	EXPECT_FALSE (s->routes ().route_by_name ("Lead Vox"));
	pointer_on (b, "click 1");
	EXPECT_TRUE (run_until ([s] { return (bool) s->routes ().route_by_name ("Lead Vox"); }))
		<< "the parameter reached the script";
	s->routes ().remove_route (s->routes ().route_by_name ("Lead Vox"));
}

// Puts calls outside the allowed set at a script's top level, by each way a script can arrive: set
// directly, read from saved state, and picked from the catalogue.
TEST_F (ActionScriptsTest, AScriptsTopLevelRunsInTheSandboxWhenItIsAdded)
{
	// mkdtemp writes the final name into this buffer, so it has to be a writable array and not a
	// pointer to a literal.
	char tmpl[] = "/tmp/mz-action-sandbox-XXXXXX";
	std::string const dir = mkdtemp (tmpl);
	// Commands below would create this file; as long as it does not exist, none of them has run.
	std::string const mark = dir + "/escaped";
	// Valid by itself, so a refusal below is due to the line put in front of it.
	std::string const factory = "\nfunction factory () return function () end end\n";
	/* each would have reached past the interpreter at its top level */
	for (std::string const& top : std::vector<std::string> {
		     "os.execute ('touch " + mark + "')",
		     "dofile ('" + mark + "')",
		     "require ('os')",
		     "debug.sethook ()",
		     "os.getenv ('HOME')",
		     "assert (load (string.dump (function () end)))",
	     }) {
		EXPECT_FALSE (li->set_lua_action (6, "Escape", top + factory)) << top;
	}
	std::string name;
	EXPECT_FALSE (li->lua_action_name (6, name));

	/* compiled chunks go unchecked by the interpreter: neither a script
	 * nor a scripts file may bring one in */
	ASSERT_FALSE (compiled (factory).empty ());
	EXPECT_FALSE (li->set_lua_action (6, "Compiled", compiled (factory)));
	EXPECT_FALSE (li->lua_action_name (6, name));
	// One record serves both the saved action, under key 7 and looked up as slot 6, and the saved
	// hook.
	std::string const record = "{ n = 'Compiled', s = 'function signals () return LuaSignal.Set ():add ({ "
				   "[LuaSignal.Xrun] = true }) end function factory () return function () end end', "
				   "a = {} }";
	// Built by hand in the layout that set_state reads, with the compiled chunks encoded as text
	// content.
	XMLNode root ("UIScripts");
	root.add_child ("ActionScript")->add_content (base64 (compiled ("scripts = { [7] = " + record + " }")));
	XMLNode* hook = root.add_child ("ActionHooks")->add_child ("LuaCallback");
	hook->set_property ("id", "4242");
	hook->set_property ("name", "Compiled");
	hook->set_property ("signals", LuaSignal::Set ().set (LuaSignal::Xrun).to_string ());
	hook->add_content (base64 (compiled ("s = " + record)));
	li->set_state (root);
	EXPECT_FALSE (li->lua_action_name (6, name)) << "the saved action is not read";
	/* the hook is kept for the file, but its record is never run */
	std::string script;
	LuaSignal::Set signals;
	SORREL::LuaScriptParamList args;
	EXPECT_FALSE (li->lua_slot (Kiln::ID ("4242"), name, script, signals, args)) << "the saved hook is not read";
	// TearDown empties only the action slots, so the hook has to be removed here.
	li->unregister_lua_slot (Kiln::ID ("4242"));

	/* added from the catalogue: the parameter scan runs the top level first */
	Glib::file_set_contents (SORREL::LuaScripting::user_script_dir () + "/escape_hatch.lua",
				 "sorrel { type = 'EditorAction', name = 'Escape Hatch' }\n"
				 "os.execute ('touch " +
					 mark +
					 "')\n"
					 "function action_params () os.execute ('touch " +
					 mark + "') return {} end" + factory);
	SORREL::LuaScripting::instance ().refresh ();
	chooser_expected = true;
	Answers a;
	a.steps = { { false, Gtk::RESPONSE_ACCEPT, [] (GtkWidget* d) {
			     ScriptSelector* ss = dynamic_cast<ScriptSelector*> (Glib::wrap (GTK_WINDOW (d)));
			     ASSERT_TRUE (ss);
			     ss->combo_ref ().set_active_text ("Escape Hatch");
		     } } };
	a.start ();
	// Opens the chooser directly, without a click. The script's top level and its action_params
	// both try to create the mark, so either of them running the command would show.
	EXPECT_FALSE (li->interactive_add (SORREL::LuaScriptInfo::EditorAction, 6));
	chooser_expected = false;
	// Only the chooser was answered, so the refusal came after the script had been picked.
	EXPECT_EQ (1u, a.done);
	EXPECT_FALSE (Glib::file_test (mark, Glib::FILE_TEST_EXISTS));

	/* files stay within reach: the mixer-settings scripts write and rename theirs */
	ASSERT_TRUE (li->set_lua_action (
		6, "Writes", "local f = assert (io.open ('" + mark + "', 'w')) f:write ('kept') f:close ()" + factory));
	// The write happens at the top level, so the file is there as soon as the script is installed.
	// This must follow the check that the mark does not exist.
	EXPECT_EQ ("kept", Glib::file_get_contents (mark));
	// The file goes first, since rmdir removes only empty directories.
	g_unlink (mark.c_str ());
	g_rmdir (dir.c_str ());
	g_unlink ((SORREL::LuaScripting::user_script_dir () + "/escape_hatch.lua").c_str ());
	// Read again so the catalogue no longer lists the deleted script for later cases.
	SORREL::LuaScripting::instance ().refresh ();
}

// The finaliser prints only when its table is collected. Nothing waits between the call and the
// check, so the collection has to be part of call_action.
TEST_F (ActionScriptsTest, WhatAnActionLeavesBehindIsCollectedAsSoonAsItHasRun)
{
	/* what a script holds may keep engine objects alive */
	ASSERT_TRUE (li->set_lua_action (4, "Litter",
					 "function factory () return function ()\n"
					 "  setmetatable ({}, { __gc = function () print ('collected') end })\n"
					 "end end\n"));
	Messages m;
	li->call_action (4);
	EXPECT_TRUE (m.has (Transmitter::Info, "LuaInstance: collected"));
}

TEST_F (ActionScriptsTest, TheShortcutScriptRunsTheActionItIsGiven)
{
	SORREL::LuaScripting& cat = SORREL::LuaScripting::instance ();
	cat.refresh ();
	// The same name that the script selector puts in its first row.
	SORREL::LuaScriptInfoPtr script = cat.by_name ("Shortcut", SORREL::LuaScriptInfo::EditorAction);
	ASSERT_TRUE (script) << "the script selector's first row has its script";
	SORREL::LuaScriptParamList args = SORREL::LuaScriptParams::script_params (script, "action_params");
	ASSERT_EQ (2u, args.size ());
	// Two parameters are expected, so whichever is not "group" takes the action's name.
	for (SORREL::LuaScriptParamPtr const& p : args) {
		p->value = p->name == "group" ? "Transport" : "ToggleRoll";
	}
	ASSERT_TRUE (li->set_lua_action (5, "Shortcut", Glib::file_get_contents (script->path), args));
	SORREL::Session* s = ui->session ();
	li->call_action (5);
	EXPECT_TRUE (run_until ([s] { return s->transport ().transport_rolling (); }));
	// The action toggles, so the second call stops the transport again, which also leaves it
	// stopped for later cases.
	li->call_action (5);
	EXPECT_TRUE (run_until ([s] { return !s->transport ().transport_rolling (); }));
	li->remove_lua_action (5);
}

// Stores one pair of values, changes both, and expects the recall to bring the first pair back;
// the reset then has to reach the controls' normal values.
TEST_F (ActionScriptsTest, TheProgramsMixerScriptsStoreRecallAndReset)
{
	SORREL::LuaScripting& cat = SORREL::LuaScripting::instance ();
	cat.refresh ();
	SORREL::Session* s = ui->session ();
	auto track = s->routes ().new_audio_track (1, 2, 0, 1, "Mix").front ();
	auto gain = track->gain_control ();
	auto pan = track->pan_azimuth_control ();
	auto set = [] (boost::shared_ptr<SORREL::AutomationControl> c, double v) {
		c->set_value (v, Kiln::Controllable::NoGroup);
	};
	set (gain, 0.5);
	set (pan, 0.2);

	// Installs the named script over whatever slot 5 holds and runs it. An ASSERT in here leaves
	// only the lambda, so the case goes on and later checks may fail too.
	auto run = [&] (const char* name) {
		SORREL::LuaScriptInfoPtr script = cat.by_name (name, SORREL::LuaScriptInfo::EditorAction);
		ASSERT_TRUE (script) << name;
		// Makes sure the program's own script is tested and not one of the same name in the user's
		// folder.
		EXPECT_TRUE (SORREL::LuaScripting::is_system_script (script->path)) << name;
		ASSERT_TRUE (li->set_lua_action (5, name, Glib::file_get_contents (script->path))) << name;
		li->call_action (5);
		std::string n;
		// An action that fails is dropped from its slot, so a slot that still has a name means the
		// script ran through.
		EXPECT_TRUE (li->lua_action_name (5, n)) << name << " failed";
	};
	run ("Store Mixer Settings");
	// Moved away from the stored 0.5 and 0.2, so a recall that did nothing would be noticed.
	set (gain, 0.25);
	set (pan, 0.9);
	run ("Recall Mixer Settings");
	EXPECT_DOUBLE_EQ (0.5, gain->get_value ());
	EXPECT_DOUBLE_EQ (0.2, pan->get_value ());

	run ("Reset Mixer");
	EXPECT_DOUBLE_EQ (gain->normal (), gain->get_value ());
	EXPECT_DOUBLE_EQ (pan->normal (), pan->get_value ());
	/* the master's stereo panner stays stereo */
	EXPECT_DOUBLE_EQ (1.0, s->routes ().master_out ()->control_by_name ("stereo")->get_value ());
	// The session is shared with later cases, so the track is taken out again.
	s->routes ().remove_route (track);
}

} // namespace
