/* The interpreter wrapper: print through the signal, errors, the sandbox. */

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sorrel/luastate.h"

namespace {

// Feeds Lua text to the interpreter wrapper and judges it by the result of do_command, 0 for
// success and -1 for an error, so many checks are assert calls inside Lua. Printed text and error
// messages both arrive through the Print signal.
TEST (LuaStateTest, PrintsErrorsAndSandboxes)
{
	LuaState lua;
	std::vector<std::string> out;
	// Declared after out, so it is destroyed before the vector that the slot fills.
	Kiln::ScopedConnectionList c;
	lua.Print.connect_same_thread (c, [&] (std::string s) { out.push_back (s); });

	EXPECT_EQ (lua.do_command ("print ('a', 1, nil, true)"), 0);
	EXPECT_EQ (lua.do_command ("x = = 1"), -1);
	EXPECT_EQ (lua.do_command ("error ('e')"), -1);
	ASSERT_EQ (out.size (), 3u);
	EXPECT_EQ (out[0], "a\t1\tnil\ttrue");
	EXPECT_NE (out[1].find ("unexpected symbol"), std::string::npos);
	EXPECT_EQ (out[2], "lua:1: e");

	// Proves that these exist beforehand, so their absence later is the sandbox's doing.
	EXPECT_EQ (lua.do_command ("assert (os.execute and io and dofile)"), 0);
	lua.sandbox (true);
	EXPECT_EQ (lua.do_command ("assert (not os.execute and not io and not dofile and not require and os.time)"), 0);
	/* source text still loads, compiled chunks never */
	EXPECT_EQ (lua.do_command ("assert (load ('return 1 + 1') () == 2)\n"
				   "local f, e = load (string.dump (function () return 1 end), 'c', 'b')\n"
				   "assert (f == nil and e:find ('binary'))"),
		   0);
}

TEST (LuaStateTest, EachSandboxKeepsFilesOnlyWhereScriptsNeedNotBeRealTimeSafe)
{
	struct Row {
		bool rt_safe;
		char const* check;
	} const rows[] = {
		{ false, "assert (not os.execute and not os.exit and not os.getenv and not debug)\n"
			 "assert (not dofile and not loadfile and not require and not package)\n"
			 "assert (io.open and os.rename and os.remove and os.tmpname and os.time)" },
		{ true, "assert (not os.execute and not os.exit and not os.getenv and not debug)\n"
			"assert (not io and not os.rename and not os.remove and not os.tmpname and os.time)" },
	};
	for (Row const& r : rows) {
		// Each row gets a new interpreter, so what one sandbox removed cannot affect the next.
		LuaState lua;
		lua.sandbox (r.rt_safe);
		EXPECT_EQ (lua.do_command (r.check), 0) << r.rt_safe;
		// No mode is passed to load, so the refusal does not depend on asking for 'b'.
		EXPECT_EQ (lua.do_command ("assert (not load (string.dump (function () end)))"), 0) << r.rt_safe;
	}
}

} // namespace
