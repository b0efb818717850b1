/* The bounded string and table functions: what they give (results and
 * error messages) is what the library's own give, case by case; and a
 * count hook reaches into one long call of each, as it does into Lua. */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua5.3/lua.hpp>

#include "sorrel/lua_bounded_library.h"
#include "sorrel/luastate.h"

namespace {

/* every value an expression gives (or its error), as one text */
std::string
evaluate (lua_State* L, std::string const& expression)
{
	std::string const chunk = "local function show (ok, ...)\n"
				  "  local t, o = table.pack (...), { tostring (ok) }\n"
				  "  for i = 1, t.n do o[#o + 1] = type (t[i]) .. ':' .. tostring (t[i]) end\n"
				  "  return table.concat (o, '|')\n"
				  "end\n"
				  "return show (pcall (function () return " +
				  expression + " end))";
	if (luaL_loadstring (L, chunk.c_str ()) != LUA_OK || lua_pcall (L, 0, 1, 0) != LUA_OK) {
		std::string const e = lua_tostring (L, -1);
		lua_pop (L, 1);
		return "chunk: " + e;
	}
	std::string const r = lua_tostring (L, -1);
	lua_pop (L, 1);
	return r;
}

TEST (LuaBoundedLibrary, GivesWhatTheLibrarysOwnFunctionsGive)
{
	lua_State* own = luaL_newstate ();
	luaL_openlibs (own);
	LuaState bounded;
	lua_State* B = bounded.getState ();
	/* the gmatch and gsub cases collect every step of their loops */
	char const* const collect = "function all (s, p) local o = {} for a, b in s:gmatch (p) do o[#o + 1] = "
				    "tostring (a) .. '/' .. tostring (b) end return table.concat (o, ',') end";
	for (lua_State* L : { own, B }) {
		ASSERT_EQ (LUA_OK, luaL_dostring (L, collect));
	}
	char const* const cases[] = {
		/* find: plain and with patterns, positions and the init argument */
		"('hello world'):find ('o w')",
		"('hello world'):find ('l+')",
		"('hello'):find ('l', -2)",
		"('hello'):find ('l', -20)",
		"('hello'):find ('', 10)",
		"('hello'):find ('', 6)",
		"('a.b'):find ('.', 1, true)",
		"('a+b'):find ('+', 1, true)",
		"('abc'):find ('b()')",
		"(''):find ('')",
		"('x'):find ('x', 3)",
		/* match: captures, anchors, classes, sets, quantifiers */
		"('key = value'):match ('(%w+)%s*=%s*(%w+)')",
		"('hello'):match ('()ll()')",
		"('hello'):match ('^h')",
		"('hello'):match ('^e')",
		"('hello'):match ('o$')",
		"('a$b'):match ('a$b')",
		"('THE (quick) fox'):match ('%f[%a]%a+')",
		"('x (a (b) c) y'):match ('%b()')",
		"('x (a (b c) y'):match ('%b()')",
		"('abba'):match ('(%a)(%a)%2%1')",
		"('_id9 rest'):match ('[%a_][%w_]*')",
		"('  word  '):match ('[^%s]+')",
		"('cafe'):match ('[a-f]+')",
		"('a]b'):match ('[%]]')",
		"('a]b'):match ('[]]')",
		"('a-b'):match ('[a%-]+')",
		"('A1 b2;'):match ('%u%d%s%l%d%p')",
		"('\\t x'):match ('%c%s%g')",
		"('ff0Z'):match ('%x+')",
		"('ab12'):match ('%D+')",
		"('aaa'):match ('a-')",
		"('aaa'):match ('a-$')",
		"('aaa'):match ('a*')",
		"('aaa'):match ('a+?')",
		"('ab'):match ('a?b?c?')",
		"('<<a>>'):match ('<(.-)>')",
		"('x'):match ('.-')",
		"(''):match ('.*')",
		"('hello'):match ('l', -2)",
		"('THE END'):match ('%f[%w]%w+$')",
		"('abc'):match ('((a)(b))c')",
		"('a\\0b'):match ('%z')",
		/* gmatch */
		"all ('one two  three', '%a+')",
		"all ('k=v, a=b', '(%w+)=(%w+)')",
		"all ('abc', '%a*')",
		"all ('abc', '()')",
		"all ('', 'x*')",
		/* gsub: texts, captures, functions, tables, limits, anchors */
		"('hello world'):gsub ('o', '0')",
		"('hello world'):gsub ('(%w+)', '<%1>')",
		"('hello'):gsub ('', '-')",
		"('abc'):gsub ('%w*', '-')",
		"('abc'):gsub ('x*', '-')",
		"('hello'):gsub ('l', '%0%0', 1)",
		"('100%'):gsub ('%%', '%%%%')",
		"('$name and $other'):gsub ('%$(%w+)', { name = 'Lua', other = false })",
		"('abc'):gsub ('%w', function (c) return c:upper () .. '.' end)",
		"('abc'):gsub ('%w', function (c) if c == 'b' then return nil end return 1 end)",
		"('hello'):gsub ('^h', 'H')",
		"('hhh'):gsub ('^h', '')",
		"('abc'):gsub ('b', 7)",
		"('abc'):gsub ('()', '%1')",
		"('a,b,,c'):gsub (',', ';', 2)",
		"('abc'):gsub ('.', { a = 1, b = true })",
		/* errors, with the library's own messages */
		"('x'):find ('%')",
		"('x'):find ('[a')",
		"('x'):find ('(')",
		"('x'):find (')')",
		"('x'):find ('%1')",
		"('x'):find ('%b')",
		"('x'):find ('%fa')",
		"('x'):find (('()'):rep (33))",
		"('a'):rep (300):find (('a?'):rep (300))",
		"('x'):gsub ('x', '%2')",
		"('x'):gsub ('x', '%z')",
		"('x'):gsub ('x', {x = {}})",
		"('x'):gsub ('x')",
		"('x'):gsub ('(x')",
		"('x'):find ()",
		"('x'):find ({})",
		"('x'):gmatch ()",
		/* rep */
		"('ab'):rep (3)",
		"('ab'):rep (3, ', ')",
		"('ab'):rep (0)",
		"('ab'):rep (-1, 'x')",
		"('ab'):rep (1, 'x')",
		"(''):rep (5)",
		"('x'):rep (1 << 40)",
		"('x'):rep (1 << 30, 'yy')",
		"('x'):rep ('a')",
		/* concat */
		"table.concat ({ 1, 2, 'a' }, ',')",
		"table.concat ({}, ',')",
		"table.concat ({ 'a', 'b', 'c' }, '', 2, 3)",
		"table.concat ({ 'a', 'b', 'c' }, '-', 3, 2)",
		"table.concat ({ 'a', 'b' }, '-', 1, 3)",
		"table.concat ({ 1, {}, 3 })",
		"table.concat (7)",
		"table.concat ('abc')",
		"table.concat (setmetatable ({}, { __index = function (_, i) return 'i' .. i end, __len = function () "
		"return 3 end }), ',')",
		"table.concat (setmetatable ({}, { __len = function () return 2 end }))",
		"table.concat ({ 'a', 'b' }, {})",
	};
	for (char const* c : cases) {
		EXPECT_EQ (evaluate (own, c), evaluate (B, c)) << c;
	}
	lua_close (own);
}

int hook_calls = 0;
int stop_after = 0;

void
counting_hook (lua_State* L, lua_Debug*)
{
	if (++hook_calls == stop_after) {
		luaL_error (L, "stopped by the hook");
	}
}

/* One call that would run for minutes, or make or copy a lot, calls the
 * count hook as it goes; a hook that raises ends it with its error. */
TEST (LuaBoundedLibrary, ACountHookReachesIntoOneLongCall)
{
	struct Case {
		char const* call;
		bool ends; /* it ends by itself soon enough to be run whole */
	} const cases[] = {
		{ "string.find (('a'):rep (200), ('.-'):rep (5) .. 'b')", false },
		{ "string.match (('a'):rep (200), ('.-'):rep (5) .. 'b')", false },
		{ "(('a'):rep (200)):gsub (('a?'):rep (20) .. 'b', '')", false },
		{ "for _ in (('a'):rep (200)):gmatch (('.-'):rep (5) .. 'b') do end", false },
		{ "string.find (('a'):rep (100000), ('a'):rep (5000) .. 'b', 1, true)", true },
		{ "string.rep ('x', 1 << 24)", true },
		{ "string.rep ('x', 1 << 23, 'yy')", true },
		{ "table.concat (setmetatable ({}, { __index = function () return '' end, __len = function () return "
		  "1 << 18 end }))",
		  true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.call);
		LuaState lua;
		lua_State* L = lua.getState ();
		hook_calls = 0;
		stop_after = 50;
		lua_sethook (L, &counting_hook, LUA_MASKCOUNT, 10);
		ASSERT_EQ (LUA_OK, luaL_loadstring (L, c.call));
		ASSERT_NE (LUA_OK, lua_pcall (L, 0, 0, 0)) << "it ran to its end";
		EXPECT_NE (std::string::npos, std::string (lua_tostring (L, -1)).find ("stopped by the hook"));
		EXPECT_EQ (50, hook_calls);
		lua_pop (L, 1);
		if (c.ends) {
			/* without a stop it gives its result */
			hook_calls = 0;
			stop_after = -1;
			ASSERT_EQ (LUA_OK, luaL_loadstring (L, c.call));
			EXPECT_EQ (LUA_OK, lua_pcall (L, 0, 0, 0)) << lua_tostring (L, -1);
			EXPECT_GT (hook_calls, 50);
		}
	}
}

} // namespace
