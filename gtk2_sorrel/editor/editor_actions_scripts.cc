/* The editor's actions that run an installed action script by name, each
 * in an interpreter of its own that goes when the script ends. */
#include "editor/editor.h"

#include <algorithm>
#include <cctype>
#include <iostream>

#include <glibmm/fileutils.h>
#include <lua5.3/lua.hpp>

#include "guikit/action_manager.h"
#include "kiln/error.h"
#include "sorrel/luabindings.h"
#include "sorrel/luascripting.h"
#include "sorrel/luastate.h"

#include "config/actions.h"
#include "config/i18n.h"
#include "config/script_run_bounds.h"
#include "scripting/lua_instance.h"

namespace {

/* a protected call's error, as the interpreter left it */
void
report_lua_error (lua_State* L)
{
	// Null when the raised value is neither a string nor a number, as after error ({}). The text
	// is printed before the pop, since the stack slot is what keeps it alive.
	char const* msg = lua_tostring (L, -1);
	std::cerr << "LuaException:" << (msg ? msg : "missing error") << std::endl;
	lua_pop (L, 1);
}

} // namespace

void
Editor::register_script_actions ()
{
	/* the label is the script's name as the registry lists it */
	for (char const* name : { N_ ("Track Organizer"), N_ ("Reset Mixer"), N_ ("Store Mixer Settings"),
				  N_ ("Recall Mixer Settings") }) {
		// Spaces become dashes and capitals go small: "Reset Mixer" gives "lua-reset-mixer".
		std::string action = std::string ("lua-") + name;
		std::transform (action.begin (), action.end (), action.begin (),
				[] (char c) { return c == ' ' ? '-' : (char) std::tolower ((unsigned char) c); });
		if (action == "lua-track-organizer") {
			action = "lua-manage-tracks";
		}
		// The untranslated name is bound, so the lookup in the registry does not depend on the
		// language of the label.
		ActionManager::session_sensitive_actions.push_back (ActionManager::register_action (
			editor_action_group, action, _ (name),
			sigc::bind (sigc::mem_fun (*this, &Editor::trigger_script_by_name), std::string (name))));
	}
}

void
Editor::trigger_script_by_name (std::string const& name)
{
	SORREL::LuaScriptList const scripts =
		SORREL::LuaScripting::instance ().scripts (SORREL::LuaScriptInfo::EditorAction);
	SORREL::LuaScriptInfoPtr spi;
	for (SORREL::LuaScriptInfoPtr const& s : scripts) {
		if (s->name == name) {
			spi = s;
			break;
		}
	}
	// A name the registry does not list, or a file gone from disk, ends the command without a
	// message.
	if (!spi || !Glib::file_test (spi->path, Glib::FILE_TEST_EXISTS)) {
		return;
	}
	try {
		LuaState lua;
		Kiln::ScopedConnection print;
		lua.Print.connect_same_thread (
			print, +[] (std::string s) { Kiln::info << "LuaInstance: " << s << endmsg; });
		lua.sandbox (false);
		lua_State* L = lua.getState ();
		LuaInstance::register_classes (L);
		SORREL::LuaBindings::set_session (L, _session);
		LuaInstance::bind_editor (L);
		// Defined before the file is loaded, so that a call to sorrel at its top level does
		// nothing instead of raising an error on a nil value.
		lua.do_command ("function sorrel () end");
		lua.do_file (spi->path);
		lua_getglobal (L, "factory");
		if (!lua_isfunction (L, -1)) {
			lua_pop (L, 1);
			return;
		}
		// The factory gets one empty table and must leave one function, which is the action
		// itself. Any other result is popped and the run ends without a message.
		lua_newtable (L);
		if (ScriptRunBounds::pcall (L, 1, 1) != LUA_OK) {
			report_lua_error (L);
			return;
		}
		if (!lua_isfunction (L, -1)) {
			lua_pop (L, 1);
			return;
		}
		if (ScriptRunBounds::pcall (L, 0, 0) != LUA_OK) {
			report_lua_error (L);
		}
	} catch (...) {
		std::cerr << "Lua script failed: " << spi->path << std::endl;
	}
}
