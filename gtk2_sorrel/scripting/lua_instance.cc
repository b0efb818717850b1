#include "scripting/lua_instance.h"

#include <iostream>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/stock.h>
#include <lua5.3/lua.hpp>

#include "kiln/compose.h"
#include "kiln/error.h"
#include "luabridge/luabridge.h"
#include "sorrel/luabindings.h"
#include "sorrel/luastate.h"
#include "sorrel/session.h"

#include "config/i18n.h"
#include "scripting/script_selector.h"

LuaInstance* LuaInstance::_instance = 0;

namespace {

const char* const actions_table = "_mz_action_functions";

/* the error on top of the stack, popped */
std::string
pop_error (lua_State* L)
{
	std::string e = lua_isstring (L, -1) ? lua_tostring (L, -1) : "error without a message";
	lua_pop (L, 1);
	return e;
}

} // namespace

LuaInstance*
LuaInstance::instance ()
{
	if (!_instance) {
		_instance = new LuaInstance;
	}
	return _instance;
}

LuaInstance::LuaInstance ()
	: lua (new LuaState)
{
	lua->Print.connect_same_thread (
		print_connection, +[] (std::string s) { Kiln::info << "LuaInstance: " << s << endmsg; });
	/* not the real-time sandbox: action scripts keep io, which the
	 * program's own mixer-settings scripts write their files with */
	lua->sandbox (false);
	lua_State* L = lua->getState ();
	register_classes (L);
	/* script files open with their descriptor, which means nothing here */
	lua->do_command ("function sorrel () end");
	lua_newtable (L);
	lua_setglobal (L, actions_table);
}

LuaInstance::~LuaInstance () {}

void
LuaInstance::register_classes (lua_State* L)
{
	SORREL::LuaBindings::stddef (L);
	SORREL::LuaBindings::common (L);
	SORREL::LuaBindings::session (L);
}

void
LuaInstance::set_session (SORREL::Session* s)
{
	SessionHandlePtr::set_session (s);
	SORREL::LuaBindings::set_session (lua->getState (), s);
}

bool
LuaInstance::set_lua_action (int slot, std::string const& name, std::string const& script,
			     SORREL::LuaScriptParamList const& args)
{
	if (slot < 0 || slot >= max_slots) {
		return false;
	}
	lua_State* L = lua->getState ();
	int const top = lua_gettop (L);
	auto fail = [&] (std::string const& e) {
		std::cerr << "LuaException:" << e << std::endl;
		lua_settop (L, top);
		return false;
	};
	if (luaL_loadbuffer (L, script.data (), script.size (), "=action script") != LUA_OK) {
		return fail (pop_error (L));
	}
	/* the script's globals go into a table of its own, over the shared ones */
	lua_newtable (L);
	lua_newtable (L);
	lua_getglobal (L, "_G");
	lua_setfield (L, -2, "__index");
	lua_setmetatable (L, -2);
	int const env = lua_gettop (L);
	lua_pushvalue (L, env);
	lua_setupvalue (L, env - 1, 1);
	lua_pushvalue (L, env - 1);
	if (lua_pcall (L, 0, 0, 0) != LUA_OK) {
		return fail (pop_error (L));
	}
	lua_getfield (L, env, "factory");
	if (!lua_isfunction (L, -1)) {
		return fail ("the script has no factory function");
	}
	{
		luabridge::LuaRef t = luabridge::LuaRef::newTable (L);
		SORREL::LuaScriptParams::params_to_ref (&t, args);
		t.push ();
	}
	if (lua_pcall (L, 1, 1, 0) != LUA_OK) {
		return fail (pop_error (L));
	}
	if (!lua_isfunction (L, -1)) {
		return fail ("the factory returned no function");
	}
	lua_getglobal (L, actions_table);
	lua_pushvalue (L, -2);
	lua_rawseti (L, -2, slot + 1);
	lua_settop (L, top);

	names[slot] = name;
	ActionSlotChanged (slot, name); /* EMIT SIGNAL */
	if (_session) {
		_session->set_dirty ();
	}
	return true;
}

bool
LuaInstance::remove_lua_action (int slot)
{
	if (slot < 0 || slot >= max_slots) {
		return false;
	}
	lua_State* L = lua->getState ();
	lua_getglobal (L, actions_table);
	lua_pushnil (L);
	lua_rawseti (L, -2, slot + 1);
	lua_pop (L, 1);
	names[slot].clear ();
	ActionSlotChanged (slot, std::string ()); /* EMIT SIGNAL */
	if (_session) {
		_session->set_dirty ();
	}
	return true;
}

void
LuaInstance::call_action (int slot)
{
	if (slot < 0 || slot >= max_slots || names[slot].empty ()) {
		return;
	}
	lua_State* L = lua->getState ();
	int const top = lua_gettop (L);
	lua_getglobal (L, actions_table);
	lua_rawgeti (L, -1, slot + 1);
	if (lua_isfunction (L, -1) && lua_pcall (L, 0, 0, 0) != LUA_OK) {
		/* a failing script is dropped, quietly for the buttons */
		Kiln::error << string_compose (_ ("Action script \"%1\" failed and was removed: %2"), names[slot],
					       pop_error (L))
			    << endmsg;
		lua_getglobal (L, actions_table);
		lua_pushnil (L);
		lua_rawseti (L, -2, slot + 1);
		names[slot].clear ();
	}
	lua_settop (L, top);
	lua->collect_garbage_step (0);
}

bool
LuaInstance::lua_action_name (int slot, std::string& name) const
{
	if (slot < 0 || slot >= max_slots || names[slot].empty ()) {
		return false;
	}
	name = names[slot];
	return true;
}

std::vector<std::string>
LuaInstance::lua_action_names () const
{
	std::vector<std::string> v;
	for (std::string const& n : names) {
		if (!n.empty ()) {
			v.push_back (n);
		}
	}
	return v;
}

namespace {

void
tell (std::string const& text)
{
	Gtk::MessageDialog msg (text, false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
	msg.run ();
}

} // namespace

bool
LuaInstance::interactive_add (SORREL::LuaScriptInfo::ScriptType type, int slot)
{
	/* hooks and session scripts have no home here yet */
	if (type != SORREL::LuaScriptInfo::EditorAction) {
		return false;
	}
	SORREL::LuaScriptInfoPtr spi;
	{
		ScriptSelector ss (_ ("Add Shortcut or Lua Script"), type);
		if (ss.run () != Gtk::RESPONSE_ACCEPT) {
			return false;
		}
		spi = ss.script ();
		ss.hide ();
	}
	if (!spi) {
		return false;
	}
	std::string script;
	try {
		script = Glib::file_get_contents (spi->path);
	} catch (Glib::FileError const& e) {
		tell (string_compose (_ ("Cannot read script '%1': %2"), spi->path, e.what ()));
		return false;
	}

	SORREL::LuaScriptParamList params;
	{
		/* the script's top level runs here too: no more than it may in the slot */
		LuaState lua;
		lua.sandbox (false);
		register_classes (lua.getState ());
		params = SORREL::LuaScriptParams::script_params (lua, spi->path, "action_params", true);
	}
	for (SORREL::LuaScriptParamPtr const& p : params) {
		if (p->preseeded && p->name == "x-script-abort") {
			return false;
		}
	}

	std::vector<std::string> const taken = lua_action_names ();
	ScriptParameterDialog spd (_ ("Set Script Parameters"), spi, taken, params);
	if (spd.need_interation ()) {
		if (spd.run () != Gtk::RESPONSE_ACCEPT) {
			return false;
		}
	}
	spd.hide ();
	SORREL::LuaScriptParamPtr origin (new SORREL::LuaScriptParam ("x-script-origin", "", spi->path, false, true));
	origin->value = spi->path;
	params.push_back (origin);
	return set_lua_action (slot, spd.name (), script, params);
}
