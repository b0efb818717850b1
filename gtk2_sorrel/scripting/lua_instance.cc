#include "scripting/lua_instance.h"

#include <iostream>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/stock.h>
#include <lua5.3/lua.hpp>

#include "kiln/compose.h"
#include "kiln/error.h"
#include "sorrel/luabindings.h"
#include "sorrel/luastate.h"
#include "sorrel/session.h"

#include "app/i18n.h"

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
	lua->Print.connect_same_thread (print_connection,
					[] (std::string s) { Kiln::info << "LuaInstance: " << s << endmsg; });
	lua_State* L = lua->getState ();
	register_classes (L);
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
LuaInstance::set_lua_action (int slot, std::string const& name, std::string const& script)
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
	if (lua_pcall (L, 0, 1, 0) != LUA_OK) {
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

bool
LuaInstance::interactive_add (ScriptType, int slot)
{
	Gtk::FileChooserDialog d (_ ("Choose an Action Script"), Gtk::FILE_CHOOSER_ACTION_OPEN);
	d.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	d.add_button (Gtk::Stock::OPEN, Gtk::RESPONSE_ACCEPT);
	Gtk::FileFilter lua_files;
	lua_files.set_name (_ ("Lua scripts"));
	lua_files.add_pattern ("*.lua");
	d.add_filter (lua_files);
	if (d.run () != Gtk::RESPONSE_ACCEPT) {
		return false;
	}
	std::string const path = d.get_filename ();
	d.hide ();
	std::string text;
	try {
		text = Glib::file_get_contents (path);
	} catch (Glib::Error const& e) {
		Kiln::error << string_compose (_ ("Cannot read the script \"%1\": %2"), path, e.what ()) << endmsg;
		return false;
	}
	std::string name = Glib::path_get_basename (path);
	if (name.size () > 4 && name.compare (name.size () - 4, 4, ".lua") == 0) {
		name.resize (name.size () - 4);
	}
	if (!set_lua_action (slot, name, text)) {
		Kiln::error << string_compose (
				       _ ("\"%1\" is no action script: it has no factory function that gives one"),
				       path)
			    << endmsg;
		return false;
	}
	return true;
}
