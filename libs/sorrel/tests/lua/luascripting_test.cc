/* The script catalogue: which files of the user's and the program's script
 * folders it lists, under which type and in which order, and what it reads
 * of their descriptors. */

#include <cstdlib>
#include <string>
#include <vector>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

#include <lua5.3/lua.hpp>

#include "luabridge/luabridge.h"
#include "sorrel/luascripting.h"
#include "sorrel/luastate.h"

#include "session_fixture.h"

using SORREL::LuaScriptInfo;
using SORREL::LuaScripting;

namespace {

// Points the catalogue at throwaway folders, writes small scripts there and compares what a
// refresh finds with what each test expects. SetUp redirects both environment variables into a
// fresh directory, a test writes its files and calls refresh (), and listed () then gives the
// result in a form that is easy to compare. The catalogue is one instance for the whole process,
// so its lists outlive a test and TearDown has to rescan. The two suites at the end need no
// fixture, because they hand script texts straight to static functions.
class LuaScriptingTest : public ::testing::Test
{
protected:
	void SetUp () override
	{
		// mkdtemp writes the final name over the X's, so the template has to be a writable array
		// and not a pointer to a literal.
		char tmpl[] = "/tmp/mz-luascripting-XXXXXX";
		root = mkdtemp (tmpl);
		// The values are copied into strings before setenv runs, because setenv may make the
		// pointer from getenv stale. An unset variable is kept as an empty string.
		old_cfg = getenv ("XDG_CONFIG_HOME") ? getenv ("XDG_CONFIG_HOME") : "";
		old_data = getenv ("SORREL_DATA_PATH") ? getenv ("SORREL_DATA_PATH") : "";
		setenv ("XDG_CONFIG_HOME", (root + "/cfg").c_str (), 1);
		setenv ("SORREL_DATA_PATH", (root + "/data").c_str (), 1);
		system_dir = root + "/data/scripts";
		g_mkdir_with_parents (system_dir.c_str (), 0755);
		// Asked for after XDG_CONFIG_HOME points into root. The tests write into this folder
		// without creating it, so it has to exist once the call returns.
		user_dir = LuaScripting::user_script_dir ();
	}

	void TearDown () override
	{
		setenv ("XDG_CONFIG_HOME", old_cfg.c_str (), 1);
		// Empty stands for unset here, so the variable is removed instead of being left behind as
		// an empty path.
		if (old_data.empty ()) {
			unsetenv ("SORREL_DATA_PATH");
		} else {
			setenv ("SORREL_DATA_PATH", old_data.c_str (), 1);
		}
		// Scans again with the old environment back in place; otherwise the shared catalogue would
		// go on listing files that are deleted just below.
		LuaScripting::instance ().refresh ();
		std::string const cmd = "rm -rf '" + root + "'";
		EXPECT_EQ (0, system (cmd.c_str ()));
	}

	// file_set_contents throws Glib::FileError when it fails, for example on a missing folder, so
	// a test cannot go on without its script.
	static void write (std::string const& path, std::string const& text) { Glib::file_set_contents (path, text); }

	std::vector<std::string> listed (LuaScriptInfo::ScriptType t)
	{
		std::vector<std::string> r;
		for (auto const& s : LuaScripting::instance ().scripts (t)) {
			r.push_back (s->name + "@" + Glib::path_get_basename (s->path));
		}
		return r;
	}

	std::string root, old_cfg, old_data, system_dir, user_dir;
};

TEST_F (LuaScriptingTest, ScansBothFoldersByTypeAndSkipsWhatIsNoScript)
{
	// With an empty user_dir, build_filename would give a bare file name and the loop below would
	// write into the working directory.
	ASSERT_FALSE (user_dir.empty ());
	struct Case {
		char const* file;
		char const* text;
		bool user; // in the user's folder, else in the program's
	} const cases[] = {
		{ "band.lua",
		  "sorrel { type = 'SessionInit', name = 'Band', author = 'me', description = 'four tracks' }\n"
		  "function factory () return function () end end",
		  true },
		{ "choir.lua", "sorrel { ['type'] = 'sessioninit', name = 'choir' }", false },
		{ "tracks.lua", "sorrel { type = 'EditorAction', name = 'Add Many', route_setup = true }", false },
		{ "setup.lua", "sorrel { type = 'EditorAction', name = 'Prepare', session_setup = true }", true },
		{ "snip.lua", "sorrel { type = 'Snippet', name = 'Hello' }", true },
		/* the scan evaluates the descriptor only: what follows it never runs */
		{ "late_error.lua", "sorrel { type = 'Snippet', name = 'Late' }\nerror ('not at scan time')", true },
		/* none of these is listed */
		{ "syntax.lua", "sorrel { type = 'SessionInit', name = 'Broken' \nfunction (", true },
		{ "early_error.lua", "error ('first')\nsorrel { type = 'SessionInit', name = 'Early' }", true },
		{ "wrong_type.lua", "sorrel { type = 'Sessioninitialisation', name = 'Wrong' }", true },
		{ "no_name.lua", "sorrel { type = 'SessionInit' }", true },
		{ "number_name.lua", "sorrel { type = 'SessionInit', name = 7 }", true },
		{ "no_descriptor.lua", "function factory () end", true },
		{ "endless.lua", "while true do end\nsorrel { type = 'SessionInit', name = 'Endless' }", true },
		{ "escape.lua", "os.execute ('touch /tmp/x')\nsorrel { type = 'SessionInit', name = 'Escape' }", true },
		{ "not_lua.txt", "sorrel { type = 'SessionInit', name = 'Text File' }", true },
	};
	for (Case const& c : cases) {
		write (Glib::build_filename (c.user ? user_dir : system_dir, c.file), c.text);
	}
	LuaScripting::instance ().refresh ();

	// The lower-case 'sessioninit' of choir.lua counts, so type names match regardless of case,
	// but 'Sessioninitialisation' must not pass for merely starting the same way.
	EXPECT_EQ (listed (LuaScriptInfo::SessionInit),
		   (std::vector<std::string> { "Band@band.lua", "choir@choir.lua" }));
	// Shows that the order is by script name, not by file or folder: by file, setup.lua would come
	// before tracks.lua, and with the user's folder first, "Prepare" would lead.
	EXPECT_EQ (listed (LuaScriptInfo::EditorAction),
		   (std::vector<std::string> { "Add Many@tracks.lua", "Prepare@setup.lua" }));
	EXPECT_EQ (listed (LuaScriptInfo::Snippet),
		   (std::vector<std::string> { "Hello@snip.lua", "Late@late_error.lua" }));
	// No file declares this type, so an entry put into the wrong list would show up here.
	EXPECT_TRUE (listed (LuaScriptInfo::Session).empty ());

	LuaScripting& cat = LuaScripting::instance ();
	auto band = cat.by_name ("Band", LuaScriptInfo::SessionInit);
	ASSERT_TRUE (band);
	EXPECT_EQ (band->author, "me");
	EXPECT_EQ (band->description, "four tracks");
	// The descriptor of band.lua sets neither route_setup nor session_setup, which leaves the
	// subtype at 0.
	EXPECT_EQ (band->subtype, 0u);
	EXPECT_FALSE (cat.by_name ("Band", LuaScriptInfo::EditorAction));
	EXPECT_EQ (cat.by_name ("Add Many", LuaScriptInfo::EditorAction)->subtype,
		   (uint32_t) LuaScriptInfo::RouteSetup);
	EXPECT_EQ (cat.by_name ("Prepare", LuaScriptInfo::EditorAction)->subtype,
		   (uint32_t) LuaScriptInfo::SessionSetup);
	EXPECT_EQ (cat.by_path (band->path), band);

	/* the program's own folder, not the user's, holds system scripts */
	EXPECT_FALSE (LuaScripting::is_system_script (band->path));
	EXPECT_TRUE (LuaScripting::is_system_script (cat.by_name ("choir", LuaScriptInfo::SessionInit)->path));
	// Resolved, this path is data/scripts-elsewhere.lua, beside the folder and not in it.
	// Comparing only the beginning of the text would accept it, with or without resolving the
	// "..".
	EXPECT_FALSE (LuaScripting::is_system_script (system_dir + "/../scripts-elsewhere.lua"));
	EXPECT_FALSE (LuaScripting::is_system_script (system_dir));
}

/* Of two scripts of one name the user's comes first, also where the
 * program's folder would sort before the user's. */
TEST_F (LuaScriptingTest, AUsersScriptGoesBeforeTheProgramsOfTheSameName)
{
	// "a-data" sorts before "cfg", while the fixture's "data" sorts after it. With the fixture's
	// folder, a plain sort by path would put the user's script first by accident and the test
	// would prove nothing.
	std::string const early = root + "/a-data";
	g_mkdir_with_parents ((early + "/scripts").c_str (), 0755);
	setenv ("SORREL_DATA_PATH", early.c_str (), 1);
	char const* const twin = "sorrel { type = 'EditorAction', name = 'Twin' }";
	write (early + "/scripts/twin.lua", twin);
	// File name and text are the same in both folders, so only the folder can decide the order.
	write (Glib::build_filename (user_dir, "twin.lua"), twin);
	LuaScripting::instance ().refresh ();
	SORREL::LuaScriptList const& l = LuaScripting::instance ().scripts (LuaScriptInfo::EditorAction);
	ASSERT_EQ (2u, l.size ());
	EXPECT_FALSE (LuaScripting::is_system_script (l[0]->path));
	EXPECT_TRUE (LuaScripting::is_system_script (l[1]->path));
	EXPECT_FALSE (LuaScripting::is_system_script (
		LuaScripting::instance ().by_name ("Twin", LuaScriptInfo::EditorAction)->path));
}

TEST_F (LuaScriptingTest, RefreshFollowsTheFoldersAndTellsWhenAsked)
{
	LuaScripting& cat = LuaScripting::instance ();
	// The instance may still hold what a TearDown scanned in the restored environment, so the test
	// first brings it to the two empty folders.
	cat.refresh ();
	EXPECT_TRUE (listed (LuaScriptInfo::SessionInit).empty ());

	int told = 0;
	// Declared after told, so it is destroyed before the counter that the slot writes to.
	Kiln::ScopedConnection c;
	cat.scripts_changed.connect_same_thread (c, [&] () { ++told; });

	write (user_dir + "/a.lua", "sorrel { type = 'SessionInit', name = 'a' }");
	/* listed lists are kept until a refresh */
	EXPECT_TRUE (listed (LuaScriptInfo::SessionInit).empty ());
	// A refresh without an argument updates the lists but does not emit scripts_changed, hence the
	// count of 0 below.
	cat.refresh ();
	EXPECT_EQ (listed (LuaScriptInfo::SessionInit), (std::vector<std::string> { "a@a.lua" }));
	EXPECT_EQ (told, 0);

	g_unlink ((user_dir + "/a.lua").c_str ());
	write (system_dir + "/B.lua", "sorrel { type = 'SessionInit', name = 'B' }");
	// One script went from the user's folder and another came into the program's; a single refresh
	// takes in both changes and emits once, not once per file.
	cat.refresh (true);
	EXPECT_EQ (told, 1);
	EXPECT_EQ (listed (LuaScriptInfo::SessionInit), (std::vector<std::string> { "B@B.lua" }));
}

TEST_F (LuaScriptingTest, AScriptThatWouldHangOrExhaustTheScanIsSkippedWithAWarning)
{
	struct Case {
		char const* file;
		char const* before; // what runs before the descriptor
		char const* told;   // in the warning; null: listed
	} const cases[] = {
		{ "a_good.lua", "", 0 },
		/* each error of the budget is caught, and the loop goes on */
		{ "b_pcall.lua", "while true do pcall (function () while true do end end) end", "too long" },
		{ "c_good.lua", "local n = 0 for i = 1, 1000 do n = n + i end", 0 },
		/* one call of the matcher, which backtracks for ever: the
		 * budget reaches into it */
		{ "d_pattern.lua", "string.find (string.rep ('a', 40), string.rep ('a*', 40) .. 'b')", "too long" },
		{ "e_good.lua", "", 0 },
		{ "f_doubling.lua", "local s = 'x' while true do s = s .. s end", "memory" },
		/* each refusal is caught, and the script asks again */
		{ "g_caught.lua", "for i = 1, 40 do pcall (string.rep, 'x', 1 << 28) end error ('gave up')", "memory" },
		{ "h_good.lua", "", 0 },
		/* a message handler, which Lua runs with the hooks off after
		 * the budget's error */
		{ "i_handler.lua", "xpcall (function () while true do end end, function () while true do end end)",
		  "too long" },
		/* a finalizer would run outside the budget: it is refused, the
		 * rest of the script runs */
		{ "j_finalizer.lua", "pcall (setmetatable, {}, { __gc = function () while true do end end })", 0 },
		{ "k_good.lua", "", 0 },
	};
	std::vector<std::string> want;
	for (Case const& c : cases) {
		// Each script is named after its file, so the leading letters a to k fix the order of the
		// list, and want, filled in the same loop, needs no sorting. The good scripts stand
		// between the bad ones to show that a skipped script does not spoil the next.
		write (Glib::build_filename (user_dir, c.file),
		       std::string (c.before) + "\nsorrel { type = 'Snippet', name = '" + c.file + "' }");
		if (!c.told) {
			want.push_back (std::string (c.file) + "@" + c.file);
		}
	}
	// Has to exist before the refresh, since the warnings are given during the scan.
	SorrelTest::Messages told;
	LuaScripting::instance ().refresh ();
	EXPECT_EQ (listed (LuaScriptInfo::Snippet), want) << "the scripts after a bad one are still read";
	for (Case const& c : cases) {
		std::string const line = "\"" + Glib::build_filename (user_dir, c.file) + "\" was skipped: ";
		size_t const at = told.text.find (line);
		if (c.told) {
			ASSERT_NE (at, std::string::npos) << c.file << ": " << told.text;
			// The search starts at this file's own line, so a reason given for an earlier file
			// does not count. For g_caught.lua the reason must be "memory" although the script
			// ends with its own error 'gave up'.
			EXPECT_NE (told.text.find (c.told, at), std::string::npos) << c.file << ": " << told.text;
		} else {
			EXPECT_EQ (at, std::string::npos) << c.file << ": " << told.text;
		}
	}

	/* a text checked on its own is bounded the same way */
	EXPECT_FALSE (LuaScripting::script_info ("while true do pcall (function () while true do end end) end\n"
						 "sorrel { type = 'Snippet', name = 'x' }"));
}

TEST (LuaScriptInfoTest, TypeNamesAndDescriptorsOfTexts)
{
	// Counts from the first to the last enumerator, so the values between DSP and SessionInit must
	// have no gaps.
	for (int t = LuaScriptInfo::DSP; t <= LuaScriptInfo::SessionInit; ++t) {
		auto const type = (LuaScriptInfo::ScriptType) t;
		EXPECT_EQ (LuaScriptInfo::str2type (LuaScriptInfo::type2str (type)), type) << t;
	}
	EXPECT_EQ (LuaScriptInfo::str2type ("Invalid"), LuaScriptInfo::Invalid);
	EXPECT_EQ (LuaScriptInfo::str2type (""), LuaScriptInfo::Invalid);

	auto info = LuaScripting::script_info ("-- a header\nsorrel { type = 'EditorAction', name = 'x' }");
	ASSERT_TRUE (info);
	EXPECT_EQ (info->type, LuaScriptInfo::EditorAction);
	EXPECT_TRUE (info->path.empty ());
	// A descriptor counts when Lua runs it, not when its text is merely found in the script.
	EXPECT_FALSE (LuaScripting::script_info ("-- sorrel { type = 'Snippet', name = 'commented out' }"));
	EXPECT_TRUE (LuaScripting::try_compile ("function f () end"));
	EXPECT_FALSE (LuaScripting::try_compile ("function f ( end"));
	/* binary chunks are never loaded from a text */
	EXPECT_FALSE (LuaScripting::script_info (std::string ("\x1bLua", 4)));
}

/* Whether a text is a factory script is asked of the factory bytecode: a
 * chunk that hands the factory on, or nothing. */
TEST (LuaScriptInfoTest, FactoryBytecodeOnlyForATextThatLeavesAFactoryFunction)
{
	struct {
		char const* script;
		bool factory;
		char const* why;
	} const cases[] = {
		{ "", false, "an empty text" },
		{ "-- sorrel { type = 'Snippet', name = 's' }\nprint ('plain')", false, "a plain script" },
		{ "sorrel { type = 'EditorAction', name = 'a' }\nfunction factory () return function () end end", true,
		  "the descriptor call does nothing" },
		{ "local x = os.execute\nfunction factory (args) return function () x ('true') end end", true,
		  "what the sandbox removes is only missing when the action runs" },
		{ "factory = 42", false, "not a function" },
		{ "factory = print", false, "a C function has no bytecode" },
		{ "function factory ( end", false, "does not compile" },
		{ "error ('at load')\nfunction factory () end", false, "fails before defining it" },
	};
	for (auto const& c : cases) {
		EXPECT_EQ (c.factory, !LuaScripting::get_factory_bytecode (c.script, "factory", "f").empty ()) << c.why;
	}

	std::string const chunk = LuaScripting::get_factory_bytecode (
		"function factory (n) return function () return n * 2 end end", "factory", "f");
	// Left without a sandbox on purpose: a sandboxed state refuses compiled chunks, and the load
	// with mode 'b' below would then fail.
	LuaState lua;
	ASSERT_EQ (0, lua.do_command (chunk)) << "the chunk is text that loads";
	// load turns the bytecode in f back into the factory, (21) calls it and gets the inner
	// function, and () runs that: 21 * 2 = 42.
	ASSERT_EQ (0, lua.do_command ("doubled = load (f, 'f', 'b') (21) ()"));
	lua_State* L = lua.getState ();
	lua_getglobal (L, "doubled");
	EXPECT_EQ (42, lua_tointeger (L, -1)) << "the bytecode is the factory itself";
	lua_pop (L, 1);
}

TEST (LuaScriptParamsTest, DeclaredParametersAndTheArgumentsMadeOfThem)
{
	std::string const script = "sorrel { type = 'EditorAction', name = 'p' }\n"
				   "function action_params () return {\n"
				   "  unit = { title = 'Unit', default = 'ms', optional = true },\n"
				   "  count = { title = 'How many', default = 4 },\n"
				   "  origin = { title = '', default = 'here', preseeded = true },\n"
				   "  extra = { title = 'Extra', optional = true },\n"
				   "  [7] = { title = 'numbered' }, junk = 'no table',\n"
				   "} end\n";
	// Of the six entries four come back: the numeric key 7 and junk, which is no table, are
	// dropped. The result is sorted by name, as a Lua table has no order of its own, and the
	// number 4 becomes the text "4".
	SORREL::LuaScriptParamList params = SORREL::LuaScriptParams::script_params (script, "action_params", false);
	struct Want {
		const char* name;
		const char* title;
		const char* dflt;
		bool optional, preseeded;
	} const want[] = {
		{ "count", "How many", "4", false, false },
		{ "extra", "Extra", "", true, false },
		{ "origin", "", "here", false, true },
		{ "unit", "Unit", "ms", true, false },
	};
	// Stops the test on a wrong count, because the loop uses one index for both params and want.
	ASSERT_EQ (params.size (), sizeof (want) / sizeof (want[0]));
	for (size_t i = 0; i < params.size (); ++i) {
		EXPECT_EQ (params[i]->name, want[i].name);
		EXPECT_EQ (params[i]->title, want[i].title) << want[i].name;
		EXPECT_EQ (params[i]->dflt, want[i].dflt) << want[i].name;
		EXPECT_EQ (params[i]->value, want[i].dflt) << want[i].name;
		EXPECT_EQ (params[i]->optional, want[i].optional) << want[i].name;
		EXPECT_EQ (params[i]->preseeded, want[i].preseeded) << want[i].name;
	}
	// In turn: the function raises an error, returns no table, does not compile, or is not there.
	// Each gives an empty list.
	for (char const* none :
	     { "function action_params () error ('x') end", "function action_params () return 1 end", "x = = 1", "" }) {
		EXPECT_TRUE (SORREL::LuaScriptParams::script_params (none, "action_params", false).empty ()) << none;
	}

	/* optional parameters only when switched on, required ones always */
	params[3]->is_set = true;
	params[3]->value = "s";
	LuaState lua;
	lua_State* L = lua.getState ();
	// The reference lives in the registry of L, so args is declared after lua and is released
	// before the state closes.
	luabridge::LuaRef args = luabridge::LuaRef::newTable (L);
	SORREL::LuaScriptParams::params_to_ref (&args, params);
	luabridge::setGlobal (L, args, "args");
	EXPECT_EQ (0, lua.do_command ("assert (args.count == '4' and args.origin == 'here' and args.unit == 's')\n"
				      "assert (args.extra == nil)"));

	// A fresh list starts from the defaults, with "unit" at "ms" and not set. Reading args back
	// must give it "s" and set it, while "extra", which args lacks, stays unset.
	SORREL::LuaScriptParamList back = SORREL::LuaScriptParams::script_params (script, "action_params", false);
	SORREL::LuaScriptParams::ref_to_params (back, &args);
	EXPECT_EQ (back[3]->value, "s");
	EXPECT_TRUE (back[3]->is_set);
	EXPECT_FALSE (back[1]->is_set);
}

} // namespace
