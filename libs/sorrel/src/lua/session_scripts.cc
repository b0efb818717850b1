/* The session's session scripts: one interpreter of their own, shared by
 * the GUI thread (registering, removing, saving) and the process thread
 * (running), which only tries the lock so that a cycle never waits. */

#include <algorithm>
#include <atomic>
#include <mutex>

#include <lua5.3/lua.hpp>

#include <kiln/compose.h>
#include <kiln/error.h>
#include <kiln/xml++.h>

#include "luabridge/luabridge.h"
#include "sorrel/luabindings.h"
#include "sorrel/luascripting.h"
#include "sorrel/luastate.h"
#include "sorrel/session.h"

namespace SORREL {

// The interpreter and the list of scripts change only under lock. Whenever scripts is not empty,
// lua is set, which running and unregistering rely on. The reverse does not hold: the interpreter
// stays after the last script is gone, until drop_session_scripts.
struct SessionScripts {
	struct Script {
		std::string name;
		std::string text;
		// Kept after the factory has used them, so that the session can save them.
		LuaScriptParamList args;
		int fn; /* registry reference of the function the factory returned */
	};

	std::mutex lock;
	std::unique_ptr<LuaState> lua; /* made with the first script */
	Kiln::ScopedConnection print_connection;
	std::vector<Script> scripts;
	/* kept with scripts under the lock: a cycle with none costs one load */
	std::atomic<bool> any { false };
	// Call with the lock held after each change to scripts. Relaxed order is enough because the
	// flag is only a hint: run_session_scripts looks at scripts again under the lock.
	void counted () { any.store (!scripts.empty (), std::memory_order_relaxed); }
};

std::shared_ptr<SessionScripts>
Session::new_session_scripts ()
{
	return std::make_shared<SessionScripts> ();
}

namespace {

std::string
pop_error (lua_State* L)
{
	// The text is copied before the pop, since the collector may free the Lua string afterwards.
	// An error value that is neither text nor number gets the stock message.
	std::string e = lua_isstring (L, -1) ? lua_tostring (L, -1) : "error without a message";
	lua_pop (L, 1);
	return e;
}

/* Runs the script in a table of its own over the shared globals and
 * leaves what its factory returned on the stack; throws on any failure. */
void
push_factory_function (lua_State* L, std::string const& script, LuaScriptParamList const& args)
{
	// With top 0 the chunk lies at 1, its environment at 2, the factory at 3 and the arguments at
	// 4. The call leaves its result at 3, which is finally moved to 1. On failure the stack goes
	// back to top before the throw.
	int const top = lua_gettop (L);
	auto fail = [&] (std::string const& e) {
		lua_settop (L, top);
		throw luabridge::LuaException (e);
	};
	if (luaL_loadbuffer (L, script.data (), script.size (), "=session script") != LUA_OK) {
		fail (pop_error (L));
	}
	lua_newtable (L);
	lua_newtable (L);
	// Globals the script lacks are looked up in _G, while plain assignments stay in its own table.
	// Two scripts can so each define a factory without overwriting the other's.
	lua_getglobal (L, "_G");
	lua_setfield (L, -2, "__index");
	lua_setmetatable (L, -2);
	int const env = lua_gettop (L);
	lua_pushvalue (L, env);
	// The first upvalue of a loaded source chunk is its _ENV, so this makes the new table the
	// script's globals.
	lua_setupvalue (L, env - 1, 1);
	lua_pushvalue (L, env - 1);
	if (lua_pcall (L, 0, 0, 0) != LUA_OK) {
		fail (pop_error (L));
	}
	lua_getfield (L, env, "factory");
	if (!lua_isfunction (L, -1)) {
		fail ("the script has no factory function");
	}
	{
		// The reference t ends with this block; the copy pushed on the stack keeps the table alive
		// for the call.
		luabridge::LuaRef t = luabridge::LuaRef::newTable (L);
		LuaScriptParams::params_to_ref (&t, args);
		t.push ();
	}
	if (lua_pcall (L, 1, 1, 0) != LUA_OK) {
		fail (pop_error (L));
	}
	if (!lua_isfunction (L, -1)) {
		fail ("the factory returned no function");
	}
	lua_replace (L, top + 1);
	lua_settop (L, top + 1);
}

} // namespace

void
Session::register_lua_function (std::string const& name, std::string const& script, LuaScriptParamList const& args)
{
	SessionScripts& ss (*_session_scripts);
	{
		std::lock_guard<std::mutex> lm (ss.lock);
		if (name.empty ()) {
			throw SessionException ("a session script needs a name");
		}
		if (std::any_of (ss.scripts.begin (), ss.scripts.end (),
				 [&] (SessionScripts::Script const& s) { return s.name == name; })) {
			throw SessionException (string_compose ("a session script named \"%1\" exists already", name));
		}
		// Set up once and shared by the scripts that follow. It stays even if the factory call
		// below fails.
		if (!ss.lua) {
			ss.lua.reset (new LuaState);
			ss.lua->sandbox (true);
			lua_State* L = ss.lua->getState ();
			LuaBindings::stddef (L);
			LuaBindings::common (L);
			LuaBindings::session (L);
			LuaBindings::set_session (L, this);
			/* a script file opens with its catalogue header, a call of this */
			ss.lua->do_command ("function sorrel () end");
			ss.lua->Print.connect_same_thread (
				ss.print_connection,
				+[] (std::string s) { Kiln::info << "session script: " << s << endmsg; });
		}
		lua_State* L = ss.lua->getState ();
		// A throw here leaves scripts unchanged and releases the lock, and neither the dirty mark
		// nor the signal below is reached.
		push_factory_function (L, script, args);
		// luaL_ref pops the function and returns its registry key, which keeps it from being
		// collected until luaL_unref.
		ss.scripts.push_back ({ name, script, args, luaL_ref (L, LUA_REGISTRYINDEX) });
		ss.counted ();
	}
	// Done after the lock is released: a handler that asks for registered_lua_functions takes the
	// same mutex, which is not recursive.
	set_dirty ();
	LuaScriptsChanged (); /* EMIT SIGNAL */
}

bool
Session::unregister_lua_function (std::string const& name)
{
	SessionScripts& ss (*_session_scripts);
	{
		std::lock_guard<std::mutex> lm (ss.lock);
		auto i = std::find_if (ss.scripts.begin (), ss.scripts.end (),
				       [&] (SessionScripts::Script const& s) { return s.name == name; });
		if (i == ss.scripts.end ()) {
			return false;
		}
		luaL_unref (ss.lua->getState (), LUA_REGISTRYINDEX, i->fn);
		ss.scripts.erase (i);
		ss.counted ();
		ss.lua->collect_garbage ();
	}
	set_dirty ();
	LuaScriptsChanged (); /* EMIT SIGNAL */
	return true;
}

std::vector<std::string>
Session::registered_lua_functions ()
{
	SessionScripts& ss (*_session_scripts);
	std::lock_guard<std::mutex> lm (ss.lock);
	std::vector<std::string> r;
	for (SessionScripts::Script const& s : ss.scripts) {
		r.push_back (s.name);
	}
	return r;
}

void
Session::run_session_scripts (pframes_t nframes)
{
	SessionScripts& ss (*_session_scripts);
	if (!ss.any.load (std::memory_order_relaxed)) {
		return;
	}
	std::unique_lock<std::mutex> lm (ss.lock, std::try_to_lock);
	// When another thread holds the lock, the scripts miss this cycle. The list may also have
	// emptied since the flag was read.
	if (!lm.owns_lock () || ss.scripts.empty ()) {
		return;
	}
	lua_State* L = ss.lua->getState ();
	std::vector<std::pair<std::string, std::string>> failed;
	for (auto i = ss.scripts.begin (); i != ss.scripts.end ();) {
		lua_rawgeti (L, LUA_REGISTRYINDEX, i->fn);
		lua_pushinteger (L, nframes);
		if (lua_pcall (L, 1, 0, 0) == LUA_OK) {
			++i;
			continue;
		}
		// The name and message are copied out before the erase destroys the entry. Reporting waits
		// until the lock is released.
		failed.emplace_back (i->name, pop_error (L));
		luaL_unref (L, LUA_REGISTRYINDEX, i->fn);
		i = ss.scripts.erase (i);
	}
	ss.counted ();
	// One step per cycle spreads the collector's work; a full collection is left to
	// unregister_lua_function.
	ss.lua->collect_garbage_step ();
	lm.unlock ();
	if (failed.empty ()) {
		return;
	}
	for (auto const& f : failed) {
		Kiln::error << string_compose ("Session script '%1' raised an error and was removed: %2", f.first,
					       f.second)
			    << endmsg;
	}
	LuaScriptsChanged (); /* EMIT SIGNAL */
}

void
Session::drop_session_scripts ()
{
	SessionScripts& ss (*_session_scripts);
	std::lock_guard<std::mutex> lm (ss.lock);
	// The references need no luaL_unref, as the registry goes with the interpreter below.
	ss.scripts.clear ();
	ss.counted ();
	ss.print_connection.disconnect ();
	/* the interpreter holds engine objects: it goes before they do */
	ss.lua.reset ();
}

XMLNode*
Session::session_scripts_state ()
{
	SessionScripts& ss (*_session_scripts);
	std::lock_guard<std::mutex> lm (ss.lock);
	XMLNode* node = new XMLNode ("Scripts");
	for (SessionScripts::Script const& s : ss.scripts) {
		XMLNode* sn = node->add_child ("Script");
		sn->set_property ("name", s.name);
		sn->add_child ("Code")->add_content (s.text);
		for (LuaScriptParamPtr const& p : s.args) {
			// The same condition as in params_to_ref, so the saved arguments are those the factory
			// was given.
			if (!p->optional || p->is_set) {
				XMLNode* an = sn->add_child ("Arg");
				an->set_property ("name", p->name);
				an->set_property ("value", p->value);
			}
		}
	}
	return node;
}

void
Session::load_session_scripts (XMLNode const& node)
{
	for (XMLNode* sn : node.children ("Script")) {
		std::string name;
		sn->get_property ("name", name);
		XMLNode const* code = sn->child ("Code");
		LuaScriptParamList args;
		for (XMLNode* an : sn->children ("Arg")) {
			std::string n, v;
			if (an->get_property ("name", n) && an->get_property ("value", v)) {
				// Loaded as required and set, so the argument reaches the factory and is saved
				// again whatever the script declared. The saved value also serves as the default.
				LuaScriptParamPtr p (new LuaScriptParam (n, "", v, false, false));
				p->is_set = true;
				args.push_back (p);
			}
		}
		// Caught for each script, so one that fails is reported and the rest still load. An entry
		// without a name is refused by register_lua_function and ends up here too.
		try {
			register_lua_function (name, code ? code->child_content () : std::string (), args);
		} catch (std::exception const& e) {
			Kiln::error << string_compose ("Session script '%1' could not be loaded: %2", name, e.what ())
				    << endmsg;
		}
	}
}

} // namespace SORREL
