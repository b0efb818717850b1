/*
 * Ties the hook signals to their names and carries signal sets from Lua scripts back into C++.
 * register_hooks fills an interpreter's global table "LuaSignal" with the numbers of the signals
 * and a Set class written in Lua. set_from_lua later reads such a set into a std::bitset, and
 * knows it by the metatable that class left in the same table, so register_hooks must have run in
 * that interpreter first. The name table serves both the Lua constants and the lookup from name to
 * value.
 */
#include "scripting/lua_signal.h"

#include <cstdlib>
#include <iostream>

#include <lua5.3/lua.hpp>

#include "kiln/compose.h"
#include "kiln/error.h"

#include "config/i18n.h"
#include "config/script_run_bounds.h"

namespace LuaSignal {

// The position of a name is its enum value, so both lists must keep the same order: entry 0 is
// ConfigChanged, entry 48 SetSession and entry 49 the closing null.
char const* const luasignalstr[count + 1] = {
	"ConfigChanged",
	"EngineRunning",
	"EngineStopped",
	"EngineHalted",
	"EngineDeviceListChanged",
	"BufferSizeChanged",
	"SampleRateChanged",
	"FeedbackDetected",
	"SuccessfulGraphSort",
	"StartTimeChanged",
	"EndTimeChanged",
	"Exported",
	"Change",
	"SessionConfigChanged",
	"TransportStateChange",
	"DirtyChanged",
	"StateSaved",
	"Xrun",
	"TransportLooped",
	"SoloActive",
	"SoloChanged",
	"IsolatedChanged",
	"MonitorChanged",
	"RecordStateChanged",
	"RecordArmStateChanged",
	"AudioLoopLocationChanged",
	"AudioPunchLocationChanged",
	"LocationsModified",
	"AuditionActive",
	"BundleAddedOrRemoved",
	"PositionChanged",
	"Located",
	"RoutesReconnected",
	"RouteAdded",
	"RouteGroupPropertyChanged",
	"RouteAddedToRouteGroup",
	"RouteRemovedFromRouteGroup",
	"StepEditStatusChange",
	"RouteGroupAdded",
	"RouteGroupRemoved",
	"RouteGroupsReordered",
	"PluginListChanged",
	"PluginStatusChanged",
	"DiskOverrun",
	"DiskUnderrun",
	"RegionPropertyChanged",
	"LuaTimerS",
	"LuaTimerDS",
	"SetSession",
	0,
};

LuaSignal
str2luasignal (std::string const& name)
{
	// Stops before the null entry, which must not be compared with a std::string.
	for (int i = 0; i < count; ++i) {
		if (name == luasignalstr[i]) {
			return LuaSignal (i);
		}
	}
	Kiln::fatal << string_compose (_ ("programming error: %1: %2"), "Impossible LuaSignal type", name) << endmsg;
	abort (); /*NOTREACHED*/
}

namespace {

/* The set as a Lua value: its flags live in the table "_f" (position to
 * true), behind a metatable the C++ side recognises. */
char const* const set_class = R"lua(
local N = ...
local Set = {}
Set.__index = Set
local function check (self)
	if getmetatable (self) ~= Set then error ("invalid pointer to std::bitset", 2) end
end
local function pos (p)
	if math.type (p) ~= "integer" or p < 0 or p >= N then error ("bitset position out of range", 3) end
	return p
end
function Set:reset () check (self) self._f = {} return self end
function Set:set (p, v) check (self) if v == nil or v then self._f[pos (p)] = true else self._f[pos (p)] = nil end return self end
function Set:test (p) check (self) return self._f[pos (p)] == true end
function Set:count () check (self) local n = 0 for _ in pairs (self._f) do n = n + 1 end return n end
function Set:any () return self:count () > 0 end
function Set:none () return self:count () == 0 end
function Set:size () return N end
function Set:add (t)
	check (self)
	if type (t) ~= "table" then error ("argument is not a table", 2) end
	for k, v in pairs (t) do
		if math.type (k) == "integer" and k >= 0 and k < N and v == true then self._f[k] = true end
	end
	local c = setmetatable ({ _f = {} }, Set)
	for k in pairs (self._f) do c._f[k] = true end
	return c
end
function Set:table ()
	check (self)
	local r = {}
	for k in pairs (self._f) do r[k] = true end
	return r
end
LuaSignal.Set = setmetatable ({}, { __call = function () return setmetatable ({ _f = {} }, Set) end })
LuaSignal._SetMeta = Set
)lua";

} // namespace

void
register_hooks (lua_State* L)
{
	// A "LuaSignal" table that is already there is extended, so its other fields survive. For a
	// new one the extra pushvalue is needed because lua_setglobal pops its value, and the loop
	// below still wants the table on the stack.
	lua_getglobal (L, "LuaSignal");
	if (!lua_istable (L, -1)) {
		lua_pop (L, 1);
		lua_newtable (L);
		lua_pushvalue (L, -1);
		lua_setglobal (L, "LuaSignal");
	}
	for (int i = 0; i < count; ++i) {
		lua_pushinteger (L, i);
		lua_setfield (L, -2, luasignalstr[i]);
	}
	lua_pop (L, 1);
	if (luaL_loadstring (L, set_class) != LUA_OK) {
		Kiln::fatal << string_compose (_ ("programming error: %1"), lua_tostring (L, -1)) << endmsg;
		abort (); /*NOTREACHED*/
	}
	// The count reaches the chunk as its "..." and becomes N, the upper bound of its position
	// checks. The call consumes function and argument and returns nothing, so the stack ends at
	// the height it had on entry.
	lua_pushinteger (L, count);
	if (ScriptRunBounds::pcall (L, 1, 0) != LUA_OK) {
		Kiln::fatal << string_compose (_ ("programming error: %1"), lua_tostring (L, -1)) << endmsg;
		abort (); /*NOTREACHED*/
	}
}

bool
set_from_lua (lua_State* L, int index, Set& s)
{
	// The pushes below would shift a relative index such as -1, so it is fixed first.
	index = lua_absindex (L, index);
	int const top = lua_gettop (L);
	if (!lua_istable (L, index) || !lua_getmetatable (L, index)) {
		return false;
	}
	lua_getglobal (L, "LuaSignal");
	// If all lookups succeed, the stack holds the value's metatable at -3, the "LuaSignal" table
	// at -2 and _SetMeta at -1. Raw comparison asks for the very same table, so a lookalike table
	// is refused, and s then keeps its old content.
	bool ok = lua_istable (L, -1) && lua_getfield (L, -1, "_SetMeta") == LUA_TTABLE && lua_rawequal (L, -1, -3);
	if (ok) {
		s.reset ();
		if (lua_getfield (L, index, "_f") == LUA_TTABLE) {
			lua_pushnil (L);
			while (lua_next (L, -2)) {
				if (lua_isinteger (L, -2)) {
					lua_Integer k = lua_tointeger (L, -2);
					// A script can write into "_f" directly, so the range is checked again here:
					// key 48 is taken, 49 is skipped, where std::bitset::set would throw.
					if (k >= 0 && k < count && lua_toboolean (L, -1)) {
						s.set (k);
					}
				}
				// Drops the value but leaves the key, which lua_next needs to find the next entry.
				lua_pop (L, 1);
			}
		}
	}
	lua_settop (L, top);
	return ok;
}

} // namespace LuaSignal
