/* Hook signal names and the signal set scripts build in Lua. */
#include <gtest/gtest.h>

#include <lua5.3/lua.hpp>

#include "sorrel/luastate.h"

#include "scripting/lua_signal.h"

namespace {

// A few rows pin names to fixed numbers in both directions. The loop then takes each index below
// count to its name and back, so two entries sharing a name would fail, as the lookup can return
// only one index for it.
TEST (LuaSignal, NamesAndNumbersMatchTheList)
{
	struct Row {
		const char* name;
		int value;
	};
	for (Row const& r : { Row { "ConfigChanged", 0 }, Row { "Change", 12 }, Row { "TransportStateChange", 14 },
			      Row { "RegionPropertyChanged", 45 }, Row { "LuaTimerS", 46 }, Row { "LuaTimerDS", 47 },
			      Row { "SetSession", 48 } }) {
		EXPECT_EQ (r.value, LuaSignal::str2luasignal (r.name)) << r.name;
		EXPECT_STREQ (r.name, LuaSignal::luasignalstr[r.value]);
	}
	// A null entry ends the array, one past the last signal.
	EXPECT_EQ (nullptr, LuaSignal::luasignalstr[LuaSignal::count]);
	for (int i = 0; i < LuaSignal::count; ++i) {
		// ASSERT stops the test before a null name could reach the lookup below.
		ASSERT_NE (nullptr, LuaSignal::luasignalstr[i]) << i;
		EXPECT_EQ (i, LuaSignal::str2luasignal (LuaSignal::luasignalstr[i]));
	}

	LuaSignal::Set s;
	s.set (LuaSignal::SetSession);
	EXPECT_EQ ("1" + std::string (48, '0'), s.to_string ()) << "the highest signal first";
}

TEST (LuaSignal, ScriptsBuildSetsFromTablesAndOnlySetsAreRead)
{
	LuaState lua;
	lua_State* L = lua.getState ();
	LuaSignal::register_hooks (L);

	struct Row {
		const char* expr;
		bool is_set;
		const char* flags; /* the set's positions, ascending */
	};
	// Keys outside 0 to 48, a string key and a fractional key are passed over without an error,
	// and a false value sets nothing. A plain table that merely has an _f field is refused.
	Row const rows[] = {
		{ "LuaSignal.Set ():add ({ [LuaSignal.SetSession] = true, [LuaSignal.Located] = true })", true,
		  "31 48" },
		{ "LuaSignal.Set ():add ({ [LuaSignal.SoloActive] = false })", true, "" },
		{ "LuaSignal.Set ():add ({ [49] = true, [-1] = true, x = true, [2.5] = true })", true, "" },
		{ "LuaSignal.Set ():set (3, true):set (3, false):set (4, true)", true, "4" },
		{ "{ _f = { [1] = true } }", false, "" },
		{ "nil", false, "" },
	};
	for (Row const& r : rows) {
		ASSERT_EQ (0, lua.do_command (std::string ("v = ") + r.expr)) << r.expr;
		lua_getglobal (L, "v");
		LuaSignal::Set s;
		// Index -1 is the value just pushed. For a refused value s must stay empty, which the
		// flags check below confirms.
		EXPECT_EQ (r.is_set, LuaSignal::set_from_lua (L, -1, s)) << r.expr;
		// Popping keeps the Lua stack level from one row to the next.
		lua_pop (L, 1);
		std::string flags;
		for (int i = 0; i < LuaSignal::count; ++i) {
			if (s.test (i)) {
				flags += (flags.empty () ? "" : " ") + std::to_string (i);
			}
		}
		EXPECT_EQ (r.flags, flags) << r.expr;
	}

	/* what a script sees of its set, and the misuse it is told of */
	EXPECT_EQ (
		0,
		lua.do_command (
			"local s = LuaSignal.Set ():add ({ [0] = true, [48] = true })\n"
			"assert (s:count () == 2 and s:any () and not s:none () and s:size () == 49)\n"
			"assert (s:test (48) and not s:test (1))\n"
			"local t = s:table () assert (t[0] == true and t[48] == true and t[1] == nil)\n"
			"assert (s:reset ():none ())\n"
			"local ok, e = pcall (s.add, s, 3) assert (not ok and e:find ('argument is not a table'))\n"
			"ok, e = pcall (s.table, {}) assert (not ok and e:find ('invalid pointer to std::bitset'))\n"));
}

} // namespace
