/* The script manager window on a running program: action scripts bound
 * to slots from it and run, hooks added from the catalogue and removed,
 * session scripts loaded into the engine and removed, and what its lists
 * and buttons show of the GUI interpreter and the session. */
#include <algorithm>

#include <glib/gstdio.h>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtk/gtk.h>

#include "editor/editor.h"
#include "lanes/public_editor.h"
#include "scripting/lua_instance.h"
#include "scripting/lua_script_manager.h"
#include "scripting/lua_window.h"
#include "scripting/script_selector.h"
#include "sorrel/location.h"
#include "sorrel/luascripting.h"
#include "sorrel/route.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_scripts.h"
#include "sorrel/session_state.h"
#include "sorrel/session_transport.h"
#include "tests/dialog_answers.h"

#include "tests/frame_fixture.h"
#include "tests/pointer.h"

namespace {

// Each test begins with the manager window mapped and its pointer in m. Tests put scripts into the
// catalogue through script_file, answer dialogs through choose, and read the lists back through
// column. TearDown runs even when an assertion in SetUp or in the test ends it early, so cleanup
// belongs there and not at the end of a test.
class LuaScriptManagerTest : public MainWindowTest
{
protected:
	LuaInstance* li = 0;
	// Borrowed from GTK's list of toplevels, never deleted here. It has to be looked up again
	// whenever the window may have been replaced, as after a session reload.
	LuaScriptManager* m = 0;
	// Full paths written by script_file, unlinked in TearDown.
	std::vector<std::string> files;
	SORREL::Locations::LocationList locations_before;
	SORREL::RouteList routes_before;

	void SetUp ()
	{
		li = LuaInstance::instance ();
		/* every column of action-script buttons on the bar */
		UIConfiguration::instance ().set_action_table_columns (63);
		only_the_main_window ();
		ui->main_window_ref ().resize (1260, 560);
		locations_before = ui->session ()->locations ()->list ();
		routes_before = *ui->session ()->routes ().get_routes ();
		show_manager (true);
		// The predicate itself assigns m, so each poll looks again until the window exists and is
		// mapped. If the wait fails, the fatal assertion makes the test body be skipped.
		ASSERT_TRUE (run_until ([this] { return (m = find_manager ()) && m->get_mapped (); }));
	}

	void TearDown ()
	{
		show_manager (false);
		for (int i = 0; i < LuaInstance::max_slots; ++i) {
			li->remove_lua_action (i);
		}
		for (Kiln::ID const& id : li->lua_slots ()) {
			li->unregister_lua_slot (id);
		}
		// Asked for again here because a test may have reloaded the session, which would leave an
		// earlier pointer stale.
		SORREL::Session* s = ui->session ();
		for (std::string const& n : s->scripts ().registered_lua_functions ()) {
			s->scripts ().unregister_lua_function (n);
		}
		for (SORREL::Location* l : s->locations ()->list ()) {
			if (std::find (locations_before.begin (), locations_before.end (), l) ==
			    locations_before.end ()) {
				s->locations ()->remove (l);
			}
		}
		// A copy of the list, so that removing routes in the loop does not disturb the iteration.
		SORREL::RouteList const now = *s->routes ().get_routes ();
		for (boost::shared_ptr<SORREL::Route> const& r : now) {
			if (std::find (routes_before.begin (), routes_before.end (), r) == routes_before.end ()) {
				s->routes ().remove_route (r);
			}
		}
		for (std::string const& f : files) {
			g_unlink (f.c_str ());
		}
		// Comes after the unlinking, so that the catalogue is rescanned without the deleted
		// scripts.
		SORREL::LuaScripting::instance ().refresh ();
		run_pending ();
	}

	static void show_manager (bool yn)
	{
		ActionManager::get_toggle_action ("Window", "toggle-script-manager", false)->set_active (yn);
		run_pending ();
	}

	// Recognises the window by its dynamic type. Toplevels are listed even while hidden, so a
	// result does not mean the window is on screen and callers test get_mapped as well. Returns 0
	// when there is none.
	static LuaScriptManager* find_manager ()
	{
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			if (LuaScriptManager* sm = dynamic_cast<LuaScriptManager*> (w)) {
				return sm;
			}
		}
		return 0;
	}

	// Writes the script into the user script directory and has the catalogue rescanned, so that a
	// selector opened afterwards can offer it. A failed write throws Glib::FileError before the
	// path is recorded.
	void script_file (std::string const& name, std::string const& text)
	{
		std::string const path = SORREL::LuaScripting::user_script_dir () + "/" + name;
		Glib::file_set_contents (path, text);
		files.push_back (path);
		SORREL::LuaScripting::instance ().refresh ();
	}

	/* what a list shows in a column, row by row */
	static std::vector<std::string> column (Gtk::TreeView& v, int col)
	{
		// Reads the model, not the drawn cells: col is a model column and must hold strings. An
		// empty list gives an empty vector, which the tests use to check for no rows.
		std::vector<std::string> r;
		Glib::RefPtr<Gtk::TreeModel> tm = v.get_model ();
		for (Gtk::TreeModel::Row row : tm->children ()) {
			std::string s;
			row.get_value (col, s);
			r.push_back (s);
		}
		return r;
	}

	static void select_row (Gtk::TreeView& v, int n)
	{
		// The number becomes a tree path counted from zero, so 5 selects the sixth row, the one
		// titled "Action 6".
		v.get_selection ()->select (Gtk::TreePath (std::to_string (n)));
		run_pending ();
	}

	/* picks the script in the selector the next click opens */
	static Answers choose (std::string const& script)
	{
		Answers a;
		// The lambda holds its own copy of the name because it runs after choose has returned. A
		// failing ASSERT_TRUE inside it leaves only the lambda, not the test that armed it.
		a.steps = { { false, Gtk::RESPONSE_ACCEPT, [script] (GtkWidget* d) {
				     ScriptSelector* ss = dynamic_cast<ScriptSelector*> (Glib::wrap (GTK_WINDOW (d)));
				     ASSERT_TRUE (ss);
				     ss->combo_ref ().set_active_text (script);
			     } } };
		return a;
	}
};

TEST_F (LuaScriptManagerTest, AnActionScriptBoundToASlotHereAndRunFromItsButtonAddsATrackAndAMarker)
{
	// Kept in a variable because the test later compares it with the text stored in the slot and
	// with the text in the editor window. The name in its header is what the selector is asked
	// for; the track it creates is called "Managed", a different string.
	std::string const text = "sorrel { type = 'EditorAction', name = 'Managed Track' }\n"
				 "function factory () return function ()\n"
				 "  Session:new_audio_track (1, 2, 1, 'Managed')\n"
				 "  Editor:add_location_from_playhead_cursor ()\n"
				 "end end\n";
	script_file ("managed_track.lua", text);

	m->notebook_ref ().set_current_page (0);
	Gtk::TreeView& v = m->action_view_ref ();
	ASSERT_TRUE (run_until ([this] { return m->set_button_ref ().get_mapped (); }));
	std::vector<std::string> const names = column (v, 2);
	// Fatal, because the lines below index rows 31 and 5 directly.
	ASSERT_EQ (32u, names.size ());
	EXPECT_EQ ("Action 1", column (v, 1)[0]);
	EXPECT_EQ ("Action 32", column (v, 1)[31]);
	EXPECT_EQ (std::vector<std::string> (32, "Unset"), names);
	EXPECT_FALSE (m->set_button_ref ().get_sensitive ()) << "nothing selected";

	select_row (v, 5);
	EXPECT_TRUE (m->set_button_ref ().get_sensitive ());
	EXPECT_FALSE (m->call_button_ref ().get_sensitive ()) << "an empty slot";
	EXPECT_FALSE (m->edit_button_ref ().get_sensitive ());
	EXPECT_FALSE (m->del_button_ref ().get_sensitive ());

	/* a script without parameters under a free name needs no parameter dialog */
	Answers a = choose ("Managed Track");
	// Started before the click, so that the answer is already waiting when the selector opens.
	a.start ();
	pointer_on (m->set_button_ref (), "click 1");
	std::string name;
	// Waits for the dialog to be answered and for the slot to be filled. The successful lookup
	// also puts the slot's name into the variable checked next.
	ASSERT_TRUE (run_until ([&] { return a.done == 1 && li->lua_action_name (5, name); }));
	EXPECT_EQ ("Managed Track", name);
	EXPECT_EQ ("Managed Track", column (v, 2)[5]) << "Action 6 follows its slot";
	EXPECT_TRUE (m->call_button_ref ().get_sensitive ());
	EXPECT_TRUE (m->edit_button_ref ().get_sensitive ());
	EXPECT_TRUE (m->del_button_ref ().get_sensitive ());
	std::string script;
	SORREL::LuaScriptParamList args;
	ASSERT_TRUE (li->lua_action (5, name, script, args));
	EXPECT_EQ (text, script);
	EXPECT_TRUE (args.empty ()) << "the script declares no parameters";

	/* run from the slot's button on the transport bar */
	SORREL::Session* s = ui->session ();
	s->transport ().request_stop ();
	s->transport ().request_locate (2 * 48000);
	// Locating is asynchronous, so the test waits until the transport stands still at sample
	// 96000.
	ASSERT_TRUE (run_until ([s] {
		return s->transport ().transport_sample () == 2 * 48000 && !s->transport ().transport_rolling ();
	}));
	// The script places its marker from the editor's playhead cursor, which is a separate value
	// from the transport position. Clicking before the cursor has caught up could put the marker
	// somewhere other than sample 96000.
	ASSERT_TRUE (run_until ([] {
		return dynamic_cast<Editor*> (PublicEditor::instance ())->playhead_cursor_sample () == 2 * 48000;
	}));
	// The binding is held by the interpreter, not by this window, so the button must work while
	// the manager is hidden.
	show_manager (false);
	SorrelWidgets::SorrelButton& b = ui->action_script_button (5);
	ASSERT_TRUE (run_until ([&b] { return b.get_mapped () && !b.visual_insensitive (); }));
	pointer_on (b, "click 1");
	EXPECT_TRUE (run_until ([s] { return (bool) s->routes ().route_by_name ("Managed"); }))
		<< "the track is in the engine";
	int marks = 0;
	for (SORREL::Location* l : s->locations ()->list ()) {
		marks += (l->is_mark () && l->start () == 2 * 48000) ? 1 : 0;
	}
	EXPECT_EQ (1, marks) << "a marker at the playhead";

	/* Call runs it again */
	show_manager (true);
	// Counted before the call, because looking for "Managed" by name would succeed at once thanks
	// to the track from the first run.
	size_t const routes = s->routes ().get_routes ()->size ();
	m->call_button_ref ().clicked ();
	EXPECT_TRUE (run_until ([s, routes] { return s->routes ().get_routes ()->size () == routes + 1; }));

	/* Edit opens it in the scripting window */
	m->edit_button_ref ().clicked ();
	LuaWindow* w = LuaWindow::instance ();
	ASSERT_TRUE (run_until ([w] { return w->get_mapped (); }));
	EXPECT_EQ ("Managed Track", w->current ()->name);
	EXPECT_EQ (text, w->script_view_ref ().get_buffer ()->get_text (true));
	w->hide_window (0);

	/* Remove empties the slot and its row */
	m->del_button_ref ().clicked ();
	// Checked with no wait: the slot and its row must be empty by the time the click handler
	// returns.
	EXPECT_FALSE (li->lua_action_name (5, name));
	EXPECT_EQ ("Unset", column (v, 2)[5]);
	EXPECT_FALSE (m->call_button_ref ().get_sensitive ());
	EXPECT_TRUE (m->set_button_ref ().get_sensitive ());
}

TEST_F (LuaScriptManagerTest, HooksAddedFromTheCatalogueAreListedWithTheirSignalsAndRemoved)
{
	// The hook's function does nothing, since only its listing is tested. The script names Located
	// before ConfigChanged, while the list is expected to show "ConfigChanged, Located".
	script_file ("located_hook.lua",
		     "sorrel { type = 'EditorHook', name = 'Locate Watch' }\n"
		     "function signals () return LuaSignal.Set ():add ({ [LuaSignal.Located] = true, "
		     "[LuaSignal.ConfigChanged] = true }) end\n"
		     "function factory () return function () end end\n");
	m->notebook_ref ().set_current_page (1);
	Gtk::TreeView& v = m->callback_view_ref ();
	ASSERT_TRUE (run_until ([this] { return m->add_callback_button_ref ().get_mapped (); }));
	EXPECT_TRUE (column (v, 1).empty ());
	EXPECT_TRUE (m->add_callback_button_ref ().get_sensitive ());
	EXPECT_FALSE (m->del_callback_button_ref ().get_sensitive ());

	Answers a = choose ("Locate Watch");
	a.start ();
	pointer_on (m->add_callback_button_ref (), "click 1");
	ASSERT_TRUE (run_until ([&] { return a.done == 1 && li->lua_slots ().size () == 1; }));
	EXPECT_EQ (std::vector<std::string> { "Locate Watch" }, column (v, 1));
	EXPECT_EQ (std::vector<std::string> { "ConfigChanged, Located" }, column (v, 2)) << "in signal order";

	/* the same name again: the parameter dialog asks for another */
	bool add_sensitive = true;
	Answers again = choose ("Locate Watch");
	// Second step, for the parameter dialog that follows the selector. The button's state is read
	// before the new name is typed, as typing may change it, and is judged after both dialogs have
	// closed. The variable starts as true, so a false can only come from this step.
	again.steps.push_back ({ false, Gtk::RESPONSE_ACCEPT, [&add_sensitive] (GtkWidget* d) {
					ScriptParameterDialog* pd =
						dynamic_cast<ScriptParameterDialog*> (Glib::wrap (GTK_WINDOW (d)));
					ASSERT_TRUE (pd);
					add_sensitive = pd->add_button_ref ()->get_sensitive ();
					pd->name_entry_ref ().set_text ("Second Watch");
				} });
	again.start ();
	m->add_callback_button_ref ().clicked ();
	// No wait is needed: both dialogs are expected to have run inside the click handler.
	ASSERT_EQ (2u, again.done);
	EXPECT_FALSE (add_sensitive) << "a name in use";
	EXPECT_EQ ((std::vector<std::string> { "Locate Watch", "Second Watch" }), column (v, 1));

	/* a hook registered elsewhere shows too, and Remove drops the selected one */
	ASSERT_TRUE (li->register_lua_slot (
		"Quiet",
		"function signals () return LuaSignal.Set ():add ({ [LuaSignal.Xrun] = true }) end\n"
		"function factory () return function () end end\n",
		SORREL::LuaScriptParamList ()));
	EXPECT_EQ ((std::vector<std::string> { "Locate Watch", "Second Watch", "Quiet" }), column (v, 1));
	select_row (v, 0);
	EXPECT_TRUE (m->del_callback_button_ref ().get_sensitive ());
	m->del_callback_button_ref ().clicked ();
	EXPECT_EQ ((std::vector<std::string> { "Second Watch", "Quiet" }), column (v, 1));
	// Asks the interpreter itself, so that a row vanishing from the list alone would not pass.
	std::vector<std::string> const left = li->lua_slot_names ();
	EXPECT_EQ (2u, left.size ());
	EXPECT_EQ (0, std::count (left.begin (), left.end (), "Locate Watch"));

	/* session scripts: without a session the page offers nothing, and a
	 * cancelled selector installs nothing */
	m->session_going_away ();
	// Only the manager is told that the session is leaving. The program keeps it, which is why its
	// scripts can still be queried below and the same session handed back at the end.
	EXPECT_FALSE (m->load_session_button_ref ().get_sensitive ());
	Answers cancel;
	cancel.steps = { { false, Gtk::RESPONSE_CANCEL } };
	cancel.start ();
	EXPECT_FALSE (li->interactive_add (SORREL::LuaScriptInfo::Session, -1));
	EXPECT_EQ (1u, cancel.done);
	EXPECT_TRUE (ui->session ()->scripts ().registered_lua_functions ().empty ());
	m->set_session (ui->session ());
}

TEST_F (LuaScriptManagerTest, ASessionScriptLoadedHereRunsSurvivesSaveAndReloadAndIsRemoved)
{
	/* sets the master's gain to its parameter from its first cycle on */
	script_file ("master_trim.lua",
		     "sorrel { type = 'Session', name = 'Master Trim' }\n"
		     "function sess_params () return { ['gain'] = { title = 'Gain', default = "
		     "'0.5' } } end\n"
		     "function factory (args) local g = tonumber (args['gain'])\n"
		     "  return function (n) Session:master_out ():gain_control ():set_value (g) end\n"
		     "end\n");
	SORREL::Session* s = ui->session ();
	// Fetches the session on each call instead of capturing s, so it stays valid across the
	// reload.
	auto gain = [] () { return ui->session ()->routes ().master_out ()->gain_control ()->get_value (); };
	// Starts away from the script's default of 0.5, so that reading 0.5 later shows the script has
	// run.
	s->routes ().master_out ()->gain_control ()->set_value (1.0);
	m->notebook_ref ().set_current_page (2);
	Gtk::TreeView& v = m->session_view_ref ();
	ASSERT_TRUE (run_until ([this] { return m->load_session_button_ref ().get_mapped (); }));
	EXPECT_TRUE (column (v, 1).empty ());
	EXPECT_TRUE (m->load_session_button_ref ().get_sensitive ()) << "a session is attached";
	EXPECT_FALSE (m->del_session_button_ref ().get_sensitive ()) << "nothing selected";

	/* the parameter dialog asks: the script declares a parameter */
	Answers a = choose ("Master Trim");
	// Leaves the fields alone and accepts, so the gain parameter keeps its default of 0.5.
	a.steps.push_back ({ false, Gtk::RESPONSE_ACCEPT, [] (GtkWidget* d) {
				    ASSERT_TRUE (dynamic_cast<ScriptParameterDialog*> (Glib::wrap (GTK_WINDOW (d))));
			    } });
	a.start ();
	pointer_on (m->load_session_button_ref (), "click 1");
	ASSERT_TRUE (run_until ([&] { return a.done == 2 && column (v, 1).size () == 1; }));
	EXPECT_EQ (std::vector<std::string> { "Master Trim" }, column (v, 1));
	EXPECT_EQ (std::vector<std::string> { "Master Trim" }, s->scripts ().registered_lua_functions ());
	EXPECT_TRUE (run_until ([&] { return gain () == 0.5; })) << "the engine's cycles run it";

	ASSERT_EQ (0, s->state ().save_state (""));
	// A fatal failure inside the helper would return only from the helper; this wrapper ends the
	// test as well.
	ASSERT_NO_FATAL_FAILURE (reload_session ());
	s = ui->session ();
	EXPECT_EQ (std::vector<std::string> { "Master Trim" }, s->scripts ().registered_lua_functions ());
	// The saved state may already hold 0.5. Setting 1.0 first means that only a running script can
	// bring the gain back to 0.5.
	s->routes ().master_out ()->gain_control ()->set_value (1.0);
	EXPECT_TRUE (run_until ([&] { return gain () == 0.5; })) << "it runs again after the reload";
	show_manager (false);
	show_manager (true);
	// The manager and its list view are looked up afresh after the reload, rather than through the
	// earlier m and v.
	ASSERT_TRUE (run_until ([this] { return (m = find_manager ()) && m->get_mapped (); }));
	m->notebook_ref ().set_current_page (2);
	Gtk::TreeView& v2 = m->session_view_ref ();
	ASSERT_TRUE (run_until ([&] { return column (v2, 1) == std::vector<std::string> { "Master Trim" }; }));

	select_row (v2, 0);
	EXPECT_TRUE (m->del_session_button_ref ().get_sensitive ());
	m->del_session_button_ref ().clicked ();
	EXPECT_TRUE (s->scripts ().registered_lua_functions ().empty ()) << "removed at once, without asking which";
	// Removal must act on the selected row directly, so no window for choosing a script may be
	// showing.
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		EXPECT_FALSE (dynamic_cast<SessionScriptManager*> (w) && w->get_visible ());
	}
	EXPECT_TRUE (run_until ([&] { return column (v2, 1).empty (); })) << "the list follows the session";
	// While the script was loaded, a gain of 1.0 was pulled back to 0.5. Now it has to stay at
	// 1.0.
	s->routes ().master_out ()->gain_control ()->set_value (1.0);
	run_pending ();
	EXPECT_EQ (1.0, gain ());
	// Saves once more after the removal, so that the stored session no longer carries the script.
	ASSERT_EQ (0, s->state ().save_state (""));
}

} // namespace
