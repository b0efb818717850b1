#include "sorrel/luastate.h"

#include <atomic>
#include <vector>

#include "sorrel/lua_bounded_library.h"

#include <lua5.3/lua.hpp>

namespace {
/* set once by the program before it makes interpreters */
std::atomic<LuaState::Caller> default_caller { nullptr };

/* the registry's key of the stopped flag, there from the start so that
 * setting it allocates nothing */
char const stopped_key = 0;

int
finish_xpcall (lua_State* L, int status, lua_KContext extra)
{
	if (status != LUA_OK && status != LUA_YIELD) {
		lua_pushboolean (L, 0);
		lua_pushvalue (L, -2);
		return 2;
	}
	return lua_gettop (L) - (int) extra;
}

/* the script's handler, unless a bound stopped the script: then the error
 * goes on as it is */
int
guarded_handler (lua_State* L)
{
	if (LuaState::stopped (L)) {
		return 1;
	}
	lua_pushvalue (L, lua_upvalueindex (1));
	lua_insert (L, 1);
	lua_call (L, lua_gettop (L) - 1, 1);
	return 1;
}

/* xpcall as the base library's, its handler guarded; yields as that one */
int
guarded_xpcall (lua_State* L)
{
	int const n = lua_gettop (L);
	luaL_checktype (L, 2, LUA_TFUNCTION);
	lua_pushvalue (L, 2);
	lua_pushcclosure (L, &guarded_handler, 1);
	lua_replace (L, 2);
	lua_pushboolean (L, 1);
	lua_pushvalue (L, 1);
	lua_rotate (L, 3, 2);
	int const status = lua_pcallk (L, n - 2, LUA_MULTRET, 2, 2, &finish_xpcall);
	return finish_xpcall (L, status, 2);
}

/* registry keys: the tables with a finalizer of a sandbox's script, weak
 * by table, each to the proxy that finalizes it, and the proxies'
 * metatable */
char const finalized_key = 0;
char const proxy_key = 0;
} // namespace

LuaState::LuaState ()
	: L (luaL_newstate ())
	, _caller (default_caller.load ())
{
	init ();
}

void
LuaState::set_default_caller (Caller c)
{
	default_caller.store (c);
}

int
LuaState::pcall (int nargs, int nresults)
{
	return _caller ? _caller (L, nargs, nresults) : lua_pcall (L, nargs, nresults, 0);
}

LuaState::~LuaState ()
{
	lua_close (L);
}

void
LuaState::init ()
{
	luaL_openlibs (L);
	/* a count hook that bounds a script reaches into these calls too */
	SORREL::bound_library_calls (L);
	set_stopped (L, false);
	lua_pushcfunction (L, &guarded_xpcall);
	lua_setglobal (L, "xpcall");
	lua_pushlightuserdata (L, this);
	lua_pushcclosure (L, &LuaState::_print, 1);
	lua_setglobal (L, "print");
}

void
LuaState::set_stopped (lua_State* L, bool yn)
{
	lua_pushboolean (L, yn);
	lua_rawsetp (L, LUA_REGISTRYINDEX, &stopped_key);
}

bool
LuaState::stopped (lua_State* L)
{
	lua_rawgetp (L, LUA_REGISTRYINDEX, &stopped_key);
	bool const r = lua_toboolean (L, -1);
	lua_pop (L, 1);
	return r;
}

void
LuaState::print (std::string const& text)
{
	if (Print.empty ()) {
		return;
	}
	Print (text);
}

/* Joins the arguments as Lua's own print does, but hands the text to the
 * signal. Only Lua API calls here: an error may longjmp out. */
int
LuaState::_print (lua_State* L)
{
	LuaState* self = static_cast<LuaState*> (lua_touserdata (L, lua_upvalueindex (1)));
	int n = lua_gettop (L);
	luaL_Buffer b;
	luaL_buffinit (L, &b);
	for (int i = 1; i <= n; ++i) {
		if (i > 1) {
			luaL_addchar (&b, '\t');
		}
		luaL_tolstring (L, i, 0);
		luaL_addvalue (&b);
	}
	luaL_pushresult (&b);
	size_t len = 0;
	char const* s = lua_tolstring (L, -1, &len);
	/* C++ exceptions must not unwind through the interpreter */
	try {
		self->print (std::string (s, len));
	} catch (...) {
	}
	return 0;
}

/* A finalizer runs where the collector runs, with every hook off, where
 * no bound would end it. A real-time sandbox refuses a table one; the
 * other gives the table a proxy instead, reachable only through it, so
 * collected with it, which runs the table's finalizer (the one it has
 * then) in a coroutine of its own through the state's caller, whose
 * bounds hold there. */
int
LuaState::_setmetatable (lua_State* L)
{
	int const n = lua_gettop (L);
	bool gc = false;
	if (lua_istable (L, 2)) {
		lua_pushstring (L, "__gc");
		lua_rawget (L, 2);
		gc = !lua_isnil (L, -1);
		if (gc && lua_toboolean (L, lua_upvalueindex (2))) {
			return luaL_error (L, "scripts cannot give a table a finalizer (__gc)");
		}
		if (gc) {
			/* kept above the arguments, at n + 1, while the interpreter
			 * does not see it */
			lua_pushstring (L, "__gc");
			lua_pushnil (L);
			lua_rawset (L, 2);
		} else {
			lua_pop (L, 1);
		}
	}
	lua_pushvalue (L, lua_upvalueindex (1));
	for (int i = 1; i <= n; ++i) {
		lua_pushvalue (L, i);
	}
	int const rc = lua_pcall (L, n, 1, 0);
	if (gc) {
		lua_pushstring (L, "__gc");
		lua_pushvalue (L, n + 1);
		lua_rawset (L, 2);
	}
	if (rc != LUA_OK) {
		return lua_error (L);
	}
	if (gc) {
		lua_rawgetp (L, LUA_REGISTRYINDEX, &finalized_key);
		lua_pushvalue (L, 1);
		if (lua_rawget (L, -2) == LUA_TNIL) {
			lua_pop (L, 1);
			lua_pushvalue (L, 1);
			lua_newuserdata (L, 0);
			lua_pushvalue (L, 1);
			lua_setuservalue (L, -2);
			lua_rawgetp (L, LUA_REGISTRYINDEX, &proxy_key);
			lua_setmetatable (L, -2);
			lua_rawset (L, -3);
		} else {
			lua_pop (L, 1);
		}
		lua_pop (L, 1);
	}
	return 1;
}

int
LuaState::_finalize (lua_State* L)
{
	LuaState* self = static_cast<LuaState*> (lua_touserdata (L, lua_upvalueindex (1)));
	lua_settop (L, 1);
	lua_getuservalue (L, 1);
	if (!lua_getmetatable (L, 2)) {
		return 0;
	}
	lua_pushstring (L, "__gc");
	if (lua_rawget (L, 3) != LUA_TFUNCTION) {
		return 0;
	}
	lua_State* co = lua_newthread (L);
	lua_pushvalue (L, 4);
	lua_pushvalue (L, 2);
	lua_xmove (L, co, 2);
	int const rc = self->_caller ? self->_caller (co, 1, 0) : lua_pcall (co, 1, 0, 0);
	if (rc == LUA_OK) {
		return 0;
	}
	char const* m = lua_tostring (co, -1);
	/* C++ exceptions must not unwind through the interpreter */
	try {
		self->print (std::string ("error in a finalizer (__gc): ") + (m ? m : "an error that is not a text"));
	} catch (...) {
	}
	return 0;
}

int
LuaState::do_command (std::string const& cmd)
{
	int rc = luaL_loadbufferx (L, cmd.data (), cmd.size (), "=lua", 0);
	if (rc == LUA_OK) {
		rc = pcall (0, 0);
	}
	if (rc != LUA_OK) {
		char const* m = lua_tostring (L, -1);
		print (m ? m : "(error object is not a string)");
		lua_pop (L, 1);
		return -1;
	}
	return 0;
}

int
LuaState::do_file (std::string const& path)
{
	/* source text only: a compiled chunk is not checked by the interpreter */
	int rc = luaL_loadfilex (L, path.c_str (), "t");
	if (rc == LUA_OK) {
		rc = pcall (0, 0);
	}
	if (rc != LUA_OK) {
		char const* m = lua_tostring (L, -1);
		print (m ? m : "(error object is not a string)");
		lua_pop (L, 1);
		return -1;
	}
	return 0;
}

void
LuaState::collect_garbage ()
{
	lua_gc (L, LUA_GCCOLLECT, 0);
}

void
LuaState::collect_garbage_step (int kbytes)
{
	lua_gc (L, LUA_GCSTEP, kbytes < 0 ? 0 : kbytes);
}

void
LuaState::sandbox (bool rt_safe)
{
	char const* globals[] = { "dofile", "loadfile", "require", "package", "debug" };
	for (char const* g : globals) {
		lua_pushnil (L);
		lua_setglobal (L, g);
	}
	/* files stay for scripts that are not real-time safe: their io reaches
	 * them anyway, so os's calls on files go with io */
	std::vector<char const*> os_calls = { "execute", "exit", "getenv" };
	if (rt_safe) {
		os_calls.insert (os_calls.end (), { "remove", "rename", "tmpname" });
	}
	lua_getglobal (L, "os");
	if (lua_istable (L, -1)) {
		for (char const* f : os_calls) {
			lua_pushnil (L);
			lua_setfield (L, -2, f);
		}
	}
	lua_pop (L, 1);
	if (!rt_safe) {
		lua_newtable (L);
		lua_newtable (L);
		lua_pushstring (L, "k");
		lua_setfield (L, -2, "__mode");
		lua_setmetatable (L, -2);
		lua_rawsetp (L, LUA_REGISTRYINDEX, &finalized_key);
		lua_newtable (L);
		lua_pushlightuserdata (L, this);
		lua_pushcclosure (L, &LuaState::_finalize, 1);
		lua_setfield (L, -2, "__gc");
		lua_rawsetp (L, LUA_REGISTRYINDEX, &proxy_key);
	}
	lua_getglobal (L, "setmetatable");
	lua_pushboolean (L, rt_safe);
	lua_pushcclosure (L, &LuaState::_setmetatable, 2);
	lua_setglobal (L, "setmetatable");
	/* the interpreter does not check compiled chunks: a crafted one can
	 * corrupt memory, so a sandbox loads source text only */
	do_command ("do local text_load = load\n"
		    "load = function (chunk, name, mode, env) return text_load (chunk, name, 't', env) end end");
	if (rt_safe) {
		lua_pushnil (L);
		lua_setglobal (L, "io");
	}
}
