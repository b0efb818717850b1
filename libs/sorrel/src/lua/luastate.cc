#include "sorrel/luastate.h"

#include <atomic>
#include <vector>

#include "sorrel/lua_bounded_library.h"

#include <lua5.3/lua.hpp>

namespace {
/* set once by the program before it makes interpreters */
std::atomic<LuaState::Caller> default_caller { nullptr };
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
	lua_pushlightuserdata (L, this);
	lua_pushcclosure (L, &LuaState::_print, 1);
	lua_setglobal (L, "print");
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
	/* the interpreter does not check compiled chunks: a crafted one can
	 * corrupt memory, so a sandbox loads source text only */
	do_command ("do local text_load = load\n"
		    "load = function (chunk, name, mode, env) return text_load (chunk, name, 't', env) end end");
	if (rt_safe) {
		lua_pushnil (L);
		lua_setglobal (L, "io");
	}
}
