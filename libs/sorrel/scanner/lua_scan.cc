/* The script scanner: runs script texts up to their descriptor call, for
 * the descriptor scan that starts it as a process of its own, so that a
 * text that hangs, crashes or eats memory takes only this process down,
 * and none of the scanning program's threads or locks come along (a fork
 * of the multi-threaded GUI could not safely run an interpreter).
 *
 * Reads text records from descriptor 3 and answers each there with a
 * result record (descriptor_record.h) until the scan closes its end.
 * Each text runs in a fresh sandboxed interpreter with an instruction
 * budget and a cap on the memory it may take; the time limit is the
 * scan's, which ends this process. Exit status 0 after the last text, 1
 * when the socket fails, 2 when not started by the scan. */
#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <lua5.3/lua.hpp>

#include "descriptor_record.h"
#include "sorrel/luastate.h"

namespace {

using namespace SORREL::DescriptorRecord;

/* a descriptor is the first thing a script does; whatever runs before it
 * gets this many instructions */
int const scan_instruction_budget = 1000000;
/* what one text's interpreter may hold; the interpreter refuses more */
size_t const scan_memory_cap = 128 * 1024 * 1024;

char const* const descriptor_key = "_mz_descriptor";
char stop_marker;

/* what one text's interpreter has used, reached through its allocator */
struct Limits {
	lua_Alloc base;
	void* base_ud;
	size_t used;
	bool memory_refused;
	bool budget_spent;
};

void*
capped_alloc (void* ud, void* ptr, size_t osize, size_t nsize)
{
	Limits* l = static_cast<Limits*> (ud);
	size_t const old = ptr ? osize : 0;
	if (nsize > old && l->used - old + nsize > scan_memory_cap) {
		l->memory_refused = true;
		return nullptr;
	}
	void* r = l->base (l->base_ud, ptr, osize, nsize);
	if (r || nsize == 0) {
		l->used = l->used - old + nsize;
	}
	return r;
}

Limits*
limits_of (lua_State* L)
{
	void* ud = nullptr;
	lua_getallocf (L, &ud);
	return static_cast<Limits*> (ud);
}

/* the descriptor function of a scan: keeps its table and stops the chunk */
int
take_descriptor (lua_State* L)
{
	luaL_checktype (L, 1, LUA_TTABLE);
	lua_pushvalue (L, 1);
	lua_setfield (L, LUA_REGISTRYINDEX, descriptor_key);
	lua_pushlightuserdata (L, &stop_marker);
	return lua_error (L);
}

void
out_of_budget (lua_State* L, lua_Debug*)
{
	limits_of (L)->budget_spent = true;
	LuaState::set_stopped (L, true);
	/* from now on at every instruction: a pcall caught the first error,
	 * it must not buy the script another budget */
	lua_sethook (L, &out_of_budget, LUA_MASKCOUNT, 1);
	luaL_error (L, "the script runs too long before its descriptor");
}

std::string
text_field (lua_State* L, int table, char const* key)
{
	lua_getfield (L, table, key);
	std::string r;
	if (lua_type (L, -1) == LUA_TSTRING) {
		size_t n = 0;
		char const* s = lua_tolstring (L, -1, &n);
		r.assign (s, n);
	}
	lua_pop (L, 1);
	return r;
}

bool
flag_field (lua_State* L, int table, char const* key)
{
	lua_getfield (L, table, key);
	bool const r = lua_toboolean (L, -1);
	lua_pop (L, 1);
	return r;
}

void
read_descriptor (lua_State* L, Result& d)
{
	lua_getfield (L, LUA_REGISTRYINDEX, descriptor_key);
	if (!lua_istable (L, -1)) {
		return;
	}
	int const t = lua_gettop (L);
	d.flags |= HasTable;
	if (flag_field (L, t, "route_setup")) {
		d.flags |= RouteSetup;
	}
	if (flag_field (L, t, "session_setup")) {
		d.flags |= SessionSetup;
	}
	d.type = text_field (L, t, "type");
	d.name = text_field (L, t, "name");
	d.author = text_field (L, t, "author");
	d.license = text_field (L, t, "license");
	d.category = text_field (L, t, "category");
	d.description = text_field (L, t, "description");
}

Result
evaluate (std::string const& script)
{
	Result d;
	Limits limits = {};
	{
		LuaState lua;
		lua.sandbox (true);
		lua_State* L = lua.getState ();
		limits.base = lua_getallocf (L, &limits.base_ud);
		limits.used = (size_t) lua_gc (L, LUA_GCCOUNT, 0) * 1024 + (size_t) lua_gc (L, LUA_GCCOUNTB, 0);
		lua_setallocf (L, &capped_alloc, &limits);
		lua_pushcfunction (L, &take_descriptor);
		lua_setglobal (L, "sorrel");
		if (luaL_loadbufferx (L, script.data (), script.size (), "=script", "t") == LUA_OK) {
			/* finalizers run with hooks off: only the time limit ends those */
			lua_sethook (L, &out_of_budget, LUA_MASKCOUNT, scan_instruction_budget);
			lua_pcall (L, 0, 0, 0);
			lua_settop (L, 0);
			read_descriptor (L, d);
		}
	}
	if (limits.memory_refused) {
		d.flags |= MemoryRefused;
	}
	if (limits.budget_spent) {
		d.flags |= BudgetSpent;
	}
	return d;
}

/* 1: all read, 0: the end before the first byte, -1: a failure or an end
 * inside */
int
read_all (int fd, char* to, size_t size)
{
	size_t done = 0;
	while (done < size) {
		ssize_t const n = read (fd, to + done, size - done);
		if (n < 0 && errno == EINTR) {
			continue;
		}
		if (n <= 0) {
			return n == 0 && done == 0 ? 0 : -1;
		}
		done += (size_t) n;
	}
	return 1;
}

bool
write_all (int fd, std::string const& data)
{
	size_t done = 0;
	while (done < data.size ()) {
		ssize_t const n = write (fd, data.data () + done, data.size () - done);
		if (n < 0 && errno == EINTR) {
			continue;
		}
		if (n <= 0) {
			return false;
		}
		done += (size_t) n;
	}
	return true;
}

} // namespace

int
main (int argc, char** argv)
{
	int const fd = 3;
	if (argc != 1 || fcntl (fd, F_GETFD) < 0) {
		fprintf (stderr, "%s: runs only for the script scan, which starts it\n",
			 argc > 0 ? argv[0] : "lua-scan");
		return 2;
	}
	/* kept from anything an interpreter could start */
	fcntl (fd, F_SETFD, FD_CLOEXEC);
	for (;;) {
		uint32_t len;
		int const got = read_all (fd, reinterpret_cast<char*> (&len), sizeof (len));
		if (got == 0) {
			return 0;
		}
		std::string text (got > 0 ? len : 0, '\0');
		if (got < 0 || (len > 0 && read_all (fd, &text[0], len) != 1)) {
			return 1;
		}
		if (!write_all (fd, encode (evaluate (text)))) {
			return 1;
		}
	}
}
