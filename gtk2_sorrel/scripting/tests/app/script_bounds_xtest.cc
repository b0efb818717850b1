/* Scripts the GUI runs that do not end (a loop, one call of the string
 * library that would take minutes), wherever it runs them: each is
 * stopped at the GUI's bound with a message and the program goes on; and
 * the user stops one from the window that says it runs. */
#include <cstdlib>
#include <string>
#include <thread>

#include <lua5.3/lua.hpp>

#include "config/script_run_bounds.h"
#include "guikit/action_manager.h"
#include "scripting/lua_instance.h"
#include "scripting/lua_window.h"
#include "sorrel/luascripting.h"
#include "sorrel/luastate.h"
#include "tests/fixture.h"
#include "tests/frame_fixture.h"

namespace {

char const* const spin_action = "function factory () return function () while true do end end end";
char const* const pattern_action =
	"function factory () return function () string.find (('a'):rep (200), ('.-'):rep (5) .. 'b') end end";

class ScriptBoundsTest : public MainWindowTest
{
protected:
	static void SetUpTestSuite () { MainWindowTest::SetUpTestSuite (); }

	void SetUp () override
	{
		li = LuaInstance::instance ();
		for (int i = 0; i < LuaInstance::max_slots; ++i) {
			li->remove_lua_action (i);
		}
	}

	void TearDown () override { ScriptRunBounds::set_limits (0, 0, 0); }

	LuaInstance* li = nullptr;
};

} // namespace

TEST_F (ScriptBoundsTest, ScriptsThatDoNotEndAreStoppedWhereverTheGuiRunsThem)
{
	/* a second of Lua, and the window only later than that */
	ScriptRunBounds::set_limits (1, 0, 30);
	std::string name;

	/* an action's top level, when it is installed (as the scripts file
	 * installs its actions at start) */
	EXPECT_FALSE (li->set_lua_action (1, "Top", std::string ("while true do end\n") + spin_action));
	EXPECT_TRUE (ScriptRunBounds::last_run_stopped ());
	EXPECT_FALSE (li->lua_action_name (1, name));

	/* an action's run, a loop or one long call of the library: stopped,
	 * said, and the slot dropped */
	for (char const* action : { spin_action, pattern_action }) {
		SCOPED_TRACE (action);
		ASSERT_TRUE (li->set_lua_action (2, "Run", action));
		Messages m;
		li->call_action (2);
		EXPECT_TRUE (ScriptRunBounds::last_run_stopped ());
		EXPECT_TRUE (m.has (Transmitter::Info, "was stopped")) << "why, in the log";
		EXPECT_FALSE (li->lua_action_name (2, name));
	}

	/* a hook whose description does not end */
	EXPECT_FALSE (li->register_lua_slot (
		"Hook", "function signals () while true do end end function factory () return function () end end",
		SORREL::LuaScriptParamList ()));

	/* every interpreter the GUI makes: the scripting window's, the
	 * script manager's reading of a script's parameters */
	LuaState lua;
	EXPECT_EQ (-1, lua.do_command ("local n = 0 while true do n = n + 1 end"));
	EXPECT_TRUE (ScriptRunBounds::last_run_stopped ());

	/* message handlers, which Lua runs with the hooks off after the
	 * bound's error, and a coroutine that caught it: stopped all the same */
	lua.sandbox (false);
	for (char const* endless :
	     { "xpcall (error, function () while true do end end)",
	       "xpcall (function () while true do end end, function () while true do end end)",
	       "local c = coroutine.wrap (function () while true do end end) pcall (c) x = 1",
	       "xpcall (function () ('a'):rep (9):gsub ('a', function () while true do end end) end,\n"
	       "        function () while true do end end)" }) {
		SCOPED_TRACE (endless);
		EXPECT_EQ (-1, lua.do_command (endless));
		EXPECT_TRUE (ScriptRunBounds::last_run_stopped ());
	}
	/* finalizers, which the collector runs with the hooks off, also one
	 * given after the table's metatable was set, and the collection the
	 * program makes after a run */
	EXPECT_EQ (-1, lua.do_command ("setmetatable ({}, { __gc = function () while true do end end })\n"
				       "collectgarbage ()"));
	EXPECT_TRUE (ScriptRunBounds::last_run_stopped ());
	EXPECT_EQ (0, lua.do_command ("local t = setmetatable ({}, { __gc = true })\n"
				      "getmetatable (t).__gc = function () while true do end end"));
	lua.collect_garbage ();
	EXPECT_TRUE (ScriptRunBounds::last_run_stopped ());
	ASSERT_TRUE (li->set_lua_action (
		5, "Handler",
		"function factory () return function () xpcall (error, function () while true do end end) end end"));
	li->call_action (5);
	EXPECT_TRUE (ScriptRunBounds::last_run_stopped ());
	EXPECT_FALSE (li->lua_action_name (5, name));
	EXPECT_TRUE (SORREL::LuaScriptParams::script_params (
			     "while true do end function action_params () return {} end", "action_params", false)
			     .empty ());
	EXPECT_TRUE (ScriptRunBounds::last_run_stopped ());

	/* what ends runs as before, and the program goes on */
	ASSERT_TRUE (li->set_lua_action (3, "Fine", "function factory () return function () x = 1 end end"));
	li->call_action (3);
	EXPECT_FALSE (ScriptRunBounds::last_run_stopped ());
	EXPECT_TRUE (li->lua_action_name (3, name));
	run_pending ();
}

/* A script that has held the GUI for a moment shows a window that says
 * so; its button stops the script, and the program goes on. */
TEST_F (ScriptBoundsTest, TheUserStopsARunningScriptFromItsWindow)
{
	ScriptRunBounds::set_limits (300, 0, 0.2);
	ASSERT_TRUE (li->set_lua_action (4, "Spin", spin_action));
	std::string const click =
		"w=$(timeout 120 xdotool search --sync --onlyvisible --name '^Script running$' | head -n 1) && "
		"eval $(xdotool getwindowgeometry --shell $w) && "
		"xdotool mousemove --sync --window $w $((WIDTH / 2)) $((HEIGHT - 24)) click 1";
	int clicked = -1;
	std::thread user ([&] { clicked = system (click.c_str ()); });
	Messages m;
	li->call_action (4);
	user.join ();
	EXPECT_EQ (0, clicked);
	EXPECT_TRUE (ScriptRunBounds::last_run_stopped ());
	EXPECT_TRUE (m.has (Transmitter::Info, "the script was stopped"));
	std::string name;
	EXPECT_FALSE (li->lua_action_name (4, name));
	run_pending ();
	ASSERT_TRUE (li->set_lua_action (4, "Fine", "function factory () return function () end end"));
	li->call_action (4);
	EXPECT_FALSE (ScriptRunBounds::last_run_stopped ());
}

/* The scripting window's Run, which looks at the script (for a factory)
 * before it runs it: while it runs, the stop window is drawn, and its
 * button, Return or Escape stops the run for good, the look and the run
 * alike, at once: not at the bound. */
TEST_F (ScriptBoundsTest, TheScriptingWindowsRunStopsAtOnceByButtonReturnOrEscape)
{
	/* no bound the test could meet */
	ScriptRunBounds::set_limits (600, 1e15, 0.2);
	LuaWindow* lw = LuaWindow::instance ();
	ActionManager::get_action ("Common", "toggle-luawindow")->activate ();
	ASSERT_TRUE (run_until ([&] { return lw->run_button_ref ().get_mapped (); }));
	std::string const wait =
		"w=$(timeout 120 xdotool search --sync --onlyvisible --name '^Script running$' | head -n 1) && "
		"[ -n \"$w\" ] && sleep 0.5 && "
		/* drawn: a blank window has one colour or a few */
		"[ $(import -window $w png:- | convert - -format %k info:) -gt 20 ] && ";
	struct Gesture {
		char const* name;
		char const* command;
	} const gestures[] = {
		{ "button", "eval $(xdotool getwindowgeometry --shell $w) && "
			    "xdotool mousemove --sync --window $w $((WIDTH / 2)) $((HEIGHT - 24)) click 1" },
		{ "Return", "xdotool key --window $w Return" },
		{ "Escape", "xdotool key --window $w Escape" },
	};
	for (Gesture const& g : gestures) {
		SCOPED_TRACE (g.name);
		lw->clear ();
		lw->script_view_ref ().get_buffer ()->set_text ("while true do end");
		/* the last run's window gone first: the next one is the same */
		ASSERT_EQ (0, system ("timeout 60 sh -c \"while xdotool search --onlyvisible --name '^Script running$' "
				      ">/dev/null; do sleep 0.1; done\""));
		int done = -1;
		std::thread user ([&] { done = system ((wait + g.command).c_str ()); });
		lw->run_button_ref ().signal_clicked ();
		user.join ();
		EXPECT_EQ (0, done) << "the window was shown and drawn, and the gesture made";
		std::string const out = lw->output_view_ref ().get_buffer ()->get_text (true);
		EXPECT_NE (out.find ("the script was stopped"), std::string::npos) << out;
		EXPECT_EQ (out.find ("too long"), std::string::npos) << out;
		run_pending ();
	}
	lw->hide_window (0);
	run_pending ();
}
