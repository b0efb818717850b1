/* LuaInstance: the GUI's Lua interpreter and its numbered action-script
 * slots (0 to 31). An action script defines a function factory that
 * returns the function to run; installing runs the factory once with the
 * script's arguments (a table of its parameters), calling the slot runs
 * what it returned. A script whose action raises an error
 * is dropped from its slot. ActionSlotChanged tells each slot's new name
 * (empty: the slot was emptied).
 *
 * GUI thread only; running a script blocks for as long as it runs.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <cairo.h>
#include <sigc++/signal.h>

#include "kiln/scoped_connections.h"
#include "sorrel/luascripting.h"
#include "sorrel/session_handle.h"

class LuaState;
struct lua_State;

class LuaInstance : public SORREL::SessionHandlePtr
{
public:
	static LuaInstance* instance ();
	~LuaInstance ();

	/* what every GUI interpreter offers scripts: the engine's classes and
	 * its session (the GUI's own classes have no bindings yet) */
	static void register_classes (lua_State*);

	static int const max_slots = 32;

	void set_session (SORREL::Session*);

	/* false (and the slot unchanged, nothing told) when the script has
	 * no factory or its factory fails; the error goes to standard error */
	bool set_lua_action (int slot, std::string const& name, std::string const& script,
			     SORREL::LuaScriptParamList const& args = SORREL::LuaScriptParamList ());
	bool remove_lua_action (int slot);
	void call_action (int slot);
	bool lua_action_name (int slot, std::string& name) const;
	std::vector<std::string> lua_action_names () const;
	/* the interpreter has no drawing bindings: no script's icon can be drawn */
	bool lua_action_has_icon (int) const { return false; }
	static void render_action_icon (cairo_t*, int, int, uint32_t, void*) {}

	/* lets the user pick an installed script of that kind and its
	 * parameters, and installs it; only action scripts so far */
	bool interactive_add (SORREL::LuaScriptInfo::ScriptType, int slot);

	sigc::signal<void, int, std::string> ActionSlotChanged;

private:
	LuaInstance ();
	static LuaInstance* _instance;

	std::unique_ptr<LuaState> lua;
	Kiln::ScopedConnection print_connection;
	std::string names[max_slots];
};
