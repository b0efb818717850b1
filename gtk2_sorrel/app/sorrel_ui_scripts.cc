/* The application object: the setup scripts of new sessions and tracks.
 * Each run has a sandboxed interpreter of its own, discarded afterwards. */
#include <iostream>
#include <set>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <lua5.3/lua.hpp>

#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/file_utils.h"
#include "luabridge/luabridge.h"
#include "sorrel/luabindings.h"
#include "sorrel/luascripting.h"
#include "sorrel/luastate.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/template_utils.h"

#include "app/diagnostics.h"
#include "app/sorrel_ui.h"
#include "config/i18n.h"
#include "config/script_run_bounds.h"
#include "config/sorrel_message_dialog.h"
#include "scripting/lua_instance.h"
#include "session_dialogs/add_route_dialog.h"

/* last: Xlib defines names such as None */
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

using namespace SORREL;

namespace {

/* A fresh interpreter with the GUI's classes and the session, in which a
 * script file has been run. */
class SetupInterpreter
{
public:
	// The sandbox is switched on before any class is registered or any file is run, so a script's
	// first line already meets the restricted interpreter. Printed output is connected before
	// that, so that nothing a script prints is missed.
	SetupInterpreter (Session* s)
	{
		lua.Print.connect_same_thread (print_connection, &_lua_print);
		lua.sandbox (true);
		lua_State* L = lua.getState ();
		LuaInstance::register_classes (L);
		LuaBindings::set_session (L, s);
		/* the editor has no bindings yet */
		lua_pushnil (L);
		// lua_setglobal pops the nil pushed above, which leaves the stack as empty as it was.
		// Scripts can test Editor for nil before they use it.
		lua_setglobal (L, "Editor");
		// A script file may describe itself by calling sorrel at its top level. This empty
		// function takes that call; without it the run would stop at a call to a nil value.
		lua.do_command ("function sorrel () end");
	}

	/* runs the file as text (never as a compiled chunk); the error, if any */
	std::string run_file (std::string const& path)
	{
		lua_State* L = lua.getState ();
		// Mode "t" makes Lua refuse precompiled chunks. The load leaves one value on the stack,
		// either the chunk, which the pcall consumes, or an error message; a file that runs
		// through therefore leaves the stack empty.
		int rc = luaL_loadfilex (L, path.c_str (), "t");
		if (rc == LUA_OK) {
			rc = ScriptRunBounds::pcall (L, 0, 0);
		}
		if (rc == LUA_OK) {
			return std::string ();
		}
		// The text is copied before the pop, because Lua owns the characters and may collect them
		// afterwards. An error value that is neither string nor number, such as a table, becomes
		// "missing error".
		std::string const e = lua_isstring (L, -1) ? lua_tostring (L, -1) : "missing error";
		lua_pop (L, 1);
		return e;
	}

	lua_State* state () { return lua.getState (); }

private:
	// Members are destroyed in reverse order, so the print connection goes before the interpreter
	// whose signal it is attached to. Keep this order.
	LuaState lua;
	Kiln::ScopedConnection print_connection;
};

/* what the user knows the script by */
std::string
script_display_name (std::string const& path)
{
	// A known script goes by its registered name. Otherwise "/t/Band/template.lua" gives "Band",
	// as each template's script has the same file name, and "/t/mix.lua" gives "mix.lua".
	if (LuaScriptInfoPtr s = LuaScripting::instance ().by_path (path)) {
		return s->name;
	}
	if (Glib::path_get_basename (path) == "template.lua") {
		return Glib::path_get_basename (Glib::path_get_dirname (path));
	}
	return Glib::path_get_basename (path);
}

bool
is_program_script (std::string const& path)
{
	if (LuaScripting::is_system_script (path)) {
		return true;
	}
	/* a built-in session template's own script */
	std::string const builtin = builtin_template_directory ();
	return !builtin.empty () && Kiln::path_is_within (builtin, path);
}

void
report_failure (std::string const& path, std::string const& what)
{
	Kiln::error << string_compose (_ ("The setup script \"%1\" (%2) failed: %3"), script_display_name (path), path,
				       what)
		    << endmsg;
}

} // namespace

// Returns true when the script may run: at once for the program's own scripts, otherwise after an
// explicit Yes. Closing the question or pressing Escape counts as a refusal, which is logged.
bool
SORREL_UI::ask_about_running_script (std::string const& script_path)
{
	if (is_program_script (script_path)) {
		return true;
	}
	SorrelMessageDialog msg (
		string_compose (_ ("The template \"%1\" comes with a setup script:\n\n%2\n\n"
				   "A script can change the session in any way. "
				   "Run it only when you trust where it came from.\n\nRun the script?"),
				script_display_name (script_path), script_path),
		false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_NONE, true);
	msg.set_title (_ ("Run Template Script"));
	msg.add_button (_ ("Don't Run"), Gtk::RESPONSE_NO);
	msg.add_button (_ ("Run Script"), Gtk::RESPONSE_YES);
	msg.set_default_response (Gtk::RESPONSE_NO);
	msg.set_position (Gtk::WIN_POS_CENTER);
	/* a key still held from the window before (Return on the engine
	 * setup's Start) repeats into the question and would answer it unseen */
	std::set<guint16> held;
	// XQueryKeymap fills 32 bytes with one bit for each of 256 keycodes. Keycode 36, for example,
	// is bit 4 of byte 4.
	char keys[32];
	XQueryKeymap (gdk_x11_get_default_xdisplay (), keys);
	for (int k = 0; k < 256; ++k) {
		if (keys[k / 8] & (1 << (k % 8))) {
			held.insert (k);
		}
	}
	// Connected ahead of the dialog's own handler, so returning true swallows the press. A key
	// leaves the set on its release, after which a fresh press works normally.
	msg.signal_key_press_event ().connect (
		[&held] (GdkEventKey* e) { return held.count (e->hardware_keycode) > 0; }, false);
	msg.signal_key_release_event ().connect (
		[&held] (GdkEventKey* e) {
			held.erase (e->hardware_keycode);
			return false;
		},
		false);
	int const r = msg.run ();
	msg.hide ();
	if (r != Gtk::RESPONSE_YES) {
		Kiln::info << string_compose (_ ("The setup script \"%1\" was not run."), script_path) << endmsg;
		return false;
	}
	return true;
}

void
SORREL_UI::meta_session_setup (std::string const& script_path)
{
	// The existence test comes first, so that a template without a script raises no question.
	if (!Glib::file_test (script_path, Glib::FILE_TEST_EXISTS) || !ask_about_running_script (script_path)) {
		return;
	}
	SetupInterpreter lua (_session);
	std::string const load_error = lua.run_file (script_path);
	if (!load_error.empty ()) {
		report_failure (script_path, load_error);
		return;
	}
	try {
		// The file's top level has already run in run_file, so a script without a factory function
		// is no error. The LuaRefs live inside the try block and are released before the
		// interpreter they refer to.
		luabridge::LuaRef factory = luabridge::getGlobal (lua.state (), "factory");
		if (factory.isFunction ()) {
			luabridge::LuaRef f = factory ();
			f ();
		}
	} catch (luabridge::LuaException const& e) {
		std::cerr << "LuaException:" << e.what () << std::endl;
		report_failure (script_path, e.what ());
	} catch (...) {
		display_insufficient_ports_message ();
	}
}

void
SORREL_UI::meta_route_setup (std::string const& script_path)
{
	if (!Glib::file_test (script_path, Glib::FILE_TEST_EXISTS)) {
		return;
	}
	AddRouteDialog* d = add_route_dialog_ptr ();
	if (!d) {
		return;
	}
	int const how_many = d->count ();
	// Nothing is asked of the script when the dialog's count is below one, so factory can rely on
	// how_many being at least 1.
	if (how_many < 1) {
		return;
	}
	SetupInterpreter lua (_session);
	std::string const load_error = lua.run_file (script_path);
	if (!load_error.empty ()) {
		report_failure (script_path, load_error);
		return;
	}
	lua_State* L = lua.state ();
	try {
		luabridge::LuaRef args = luabridge::LuaRef::newTable (L);
		args.set ("name", d->name_template ());
		args.set ("insert_at", (lua_Integer) translate_order (d->insert_at ()));
		args.set ("group", d->route_group ());
		args.set ("strict_io", d->use_strict_io ());
		/* held for the call: the script sees the description itself */
		std::shared_ptr<PluginInfo> const instrument = d->requested_instrument ();
		args.set ("instrument", (PluginInfo const*) instrument.get ());
		args.set ("track_mode", (lua_Integer) d->mode ());
		args.set ("channels", (lua_Integer) d->channel_count ());
		args.set ("how_many", (lua_Integer) how_many);
		luabridge::LuaRef factory = luabridge::getGlobal (L, "factory");
		if (factory.isFunction ()) {
			// factory receives the dialog's choices in one table and returns a function; the
			// second call is the one that runs that function. The key names set above are what
			// scripts read, so renaming one breaks them.
			luabridge::LuaRef f = factory (args);
			f ();
		}
	} catch (luabridge::LuaException const& e) {
		std::cerr << "LuaException:" << e.what () << std::endl;
		report_failure (script_path, e.what ());
	} catch (...) {
		display_insufficient_ports_message ();
	}
}

// Returns the script's route_setup table as text pairs. A missing file, a failed run or a missing
// function gives an empty map, which callers can't tell from a script without parameters.
std::map<std::string, std::string>
SORREL_UI::route_setup_info (std::string const& script_path)
{
	std::map<std::string, std::string> rv;
	if (!Glib::file_test (script_path, Glib::FILE_TEST_IS_REGULAR)) {
		return rv;
	}
	SetupInterpreter lua (_session);
	if (!lua.run_file (script_path).empty ()) {
		return rv;
	}
	lua_State* L = lua.state ();
	lua_getglobal (L, "route_setup");
	if (!lua_isfunction (L, -1)) {
		lua_pop (L, 1);
		return rv;
	}
	if (ScriptRunBounds::pcall (L, 0, 1) != LUA_OK) {
		std::string const e = lua_isstring (L, -1) ? lua_tostring (L, -1) : "missing error";
		lua_pop (L, 1);
		/* the script is shown as one without parameters */
		std::cerr << "LuaException:" << e << std::endl;
		return rv;
	}
	if (lua_istable (L, -1)) {
		// The stack now holds the result table, tostring and, after lua_next, the key and its
		// value. The relative indices below depend on exactly this layout.
		lua_getglobal (L, "tostring");
		lua_pushnil (L);
		while (lua_next (L, -3)) {
			int const vt = lua_type (L, -1);
			if (lua_type (L, -2) == LUA_TSTRING &&
			    (vt == LUA_TSTRING || vt == LUA_TNUMBER || vt == LUA_TBOOLEAN)) {
				/* tostring on a copy: lua_tolstring would turn a number key into a string */
				lua_pushvalue (L, -3);
				lua_pushvalue (L, -2);
				if (ScriptRunBounds::pcall (L, 1, 1) == LUA_OK && lua_isstring (L, -1)) {
					// A table { strict = true, count = 2 } gives "true" and "2". Numeric keys and
					// nested tables were passed over by the test above.
					rv[lua_tostring (L, -3)] = lua_tostring (L, -1);
				}
				lua_pop (L, 1);
			}
			// Removes the value but leaves the key, which lua_next needs to find the following
			// pair.
			lua_pop (L, 1);
		}
		lua_pop (L, 1);
	}
	lua_pop (L, 1);
	return rv;
}
