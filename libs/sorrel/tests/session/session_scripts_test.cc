/* Session scripts: registered, run by the session's process cycle with
 * their parameters, refused when they cannot start, dropped with a message
 * when they fail while running, and kept with the session's state. What a
 * cycle has to tell reaches the log through the engine's notifier. */

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <glibmm/fileutils.h>
#include <gtest/gtest.h>

#include "kiln/thread.h"
#include "luabridge/luabridge.h"

#include "sorrel/luascripting.h"
#include "sorrel/route.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_scripts.h"
#include "sorrel/session_state.h"

#include "session_fixture.h"

using namespace SORREL;

namespace {

/* sets the master's gain to its "gain" parameter once 1000 samples went by */
const std::string fader = "function factory (args)\n"
			  "  local seen = 0\n"
			  "  local g = tonumber (args['gain'])\n"
			  "  return function (n)\n"
			  "    seen = seen + n\n"
			  "    if seen >= 1000 then Session:master_out ():gain_control ():set_value (g) end\n"
			  "  end\n"
			  "end\n";

// Builds the parameter list that the fader script reads: one entry keyed "gain" whose value
// travels as text. The script turns it into a number with tonumber, so the string passed here has
// to be a Lua number such as "0.25".
LuaScriptParamList
gain_arg (std::string const& v)
{
	LuaScriptParamPtr p (new LuaScriptParam ("gain", "Gain", v, false, false));
	return LuaScriptParamList (1, p);
}

// Fixture whose sessions are detached from the engine as soon as they are made or loaded, so a
// test decides how many cycles go by. make_session and load_session hide the base's functions of
// the same name; a test that wants the engine to run the cycles calls SessionTest::make_session by
// its full name.
class SessionScriptsTest : public SorrelTest::SessionTest
{
protected:
	// Reads the same control that fader sets through Session:master_out (), which makes the gain
	// the visible sign that a script ran.
	double master_gain (Session& s) { return s.routes ().master_out ()->gain_control ()->get_value (); }
	/* off the engine: the test runs its cycles itself, none beside them */
	std::unique_ptr<Session> make_session (std::string const& name)
	{
		// The qualified name reaches the base's function; without it this function would call
		// itself without end.
		std::unique_ptr<Session> s = SessionTest::make_session (name);
		// From here on process is called from the test's thread alone. With the engine still
		// attached, sample counts like the 1000 that fader waits for would depend on timing.
		engine->remove_session ();
		return s;
	}
	// Detaches a session read back from its file in the same way, so that tests can count cycles
	// after a reload too.
	std::unique_ptr<Session> load_session (std::string const& name)
	{
		std::unique_ptr<Session> s = SessionTest::load_session (name);
		engine->remove_session ();
		return s;
	}
	/* the cycles, then what the notifier would tell of them */
	void cycles (Session& s, int n)
	{
		// At 256 samples a cycle fader acts in the fourth one: three cycles make 768, still below
		// 1000, and four make 1024.
		for (int i = 0; i < n; ++i) {
			s.process (256);
		}
		// Prints and removals stay queued until this call. Tests that check the waiting itself
		// call process directly instead of going through cycles.
		s.scripts ().emit_session_script_notices ();
	}
};

/* Every info and error line told while it lives, with the thread that
 * told it (the notifier's lines come from its own thread). */
class ThreadedLog : public Receiver
{
public:
	// Lines sent before construction are not collected, so where a test creates the log decides
	// what it sees.
	ThreadedLog ()
	{
		listen_to (Kiln::info);
		listen_to (Kiln::error);
	}
	// Stops receiving before the members are destroyed: receive can be called from another thread
	// and uses _lock and _lines, which go away after this body.
	~ThreadedLog () override { hangup (); }

	// The thread name is taken inside receive, in the thread that delivers the line, and not when
	// the test reads it later.
	struct Line {
		std::string text;
		std::string thread;
	};
	// Returns a copy made under the lock, so the caller can walk it while another thread goes on
	// appending.
	std::vector<Line> lines ()
	{
		std::lock_guard<std::mutex> lm (_lock);
		return _lines;
	}
	/* the first line holding the text, waiting for it up to a limit */
	bool wait_for (std::string const& what, Line& found)
	{
		// 3000 looks with 10 ms between them give up after about 30 seconds: a slow machine has
		// time, and a line that does not come fails the test instead of hanging it.
		for (int i = 0; i < 3000; ++i) {
			// Each look takes a fresh copy, which lives until the loop over it ends. The lock is
			// not held while searching or sleeping, so receive can add lines meanwhile.
			for (Line const& l : lines ()) {
				if (l.text.find (what) != std::string::npos) {
					found = l;
					return true;
				}
			}
			std::this_thread::sleep_for (std::chrono::milliseconds (10));
		}
		return false;
	}

protected:
	// Runs in the thread that sends the message, hence the lock. The channel is ignored: info and
	// error lines share one list in order of arrival, which the tests rely on when they check the
	// order of notices.
	void receive (Transmitter::Channel, char const* msg) override
	{
		std::lock_guard<std::mutex> lm (_lock);
		_lines.push_back ({ msg, pthread_name () });
	}

private:
	// Guards _lines, which the notifier thread may extend while the test thread copies it.
	std::mutex _lock;
	std::vector<Line> _lines;
};

// Follows one script through registering, running, saving, loading and unregistering, then saves
// and loads once more, so that both its presence and its absence are seen to survive the file.
TEST_F (SessionScriptsTest, AScriptRunsEachCycleAndIsKeptWithTheSession)
{
	std::unique_ptr<Session> s = make_session ("Scripts");
	int changes = 0;
	Kiln::ScopedConnection c;
	s->scripts ().LuaScriptsChanged.connect_same_thread (c, [&] () { ++changes; });

	s->scripts ().register_lua_function ("Fader", fader, gain_arg ("0.25"));
	// The signal has arrived by the time the registering call returns; no cycle or notifier is
	// needed for it.
	EXPECT_EQ (changes, 1);
	EXPECT_EQ (s->scripts ().registered_lua_functions (), std::vector<std::string> ({ "Fader" }));
	EXPECT_TRUE (s->dirty ());
	// 3 x 256 = 768 samples leave the gain at 1.0; the single cycle after that brings 1024 and
	// sets it.
	cycles (*s, 3);
	EXPECT_DOUBLE_EQ (master_gain (*s), 1.0);
	cycles (*s, 1);
	EXPECT_DOUBLE_EQ (master_gain (*s), 0.25);

	ASSERT_EQ (0, s->state ().save_state ());
	// Destroyed explicitly first: assigning the result of load_session straight to s would open
	// the second session while the first one still lives.
	s.reset ();
	s = load_session ("Scripts");
	EXPECT_EQ (s->scripts ().registered_lua_functions (), std::vector<std::string> ({ "Fader" }));
	EXPECT_FALSE (s->dirty ()) << "loading its scripts leaves the session clean";
	// The script had already brought the gain to 0.25 before the save. Without moving it away, the
	// check below could pass although the loaded script did nothing.
	s->routes ().master_out ()->gain_control ()->set_value (1.0);
	// Four cycles again, because the sample count is a local of the factory and starts from 0 in
	// the newly loaded script.
	cycles (*s, 4);
	EXPECT_DOUBLE_EQ (master_gain (*s), 0.25) << "the parameter came back with the script";

	// The earlier subscription was to the session that is gone, so c is connected again. The
	// counter keeps its 1; the unknown name adds nothing and returns false, and removing Fader
	// makes it 2.
	s->scripts ().LuaScriptsChanged.connect_same_thread (c, [&] () { ++changes; });
	EXPECT_FALSE (s->scripts ().unregister_lua_function ("Nothing"));
	EXPECT_TRUE (s->scripts ().unregister_lua_function ("Fader"));
	EXPECT_EQ (changes, 2);
	EXPECT_TRUE (s->scripts ().registered_lua_functions ().empty ());
	// Makes a script that still ran visible: its count is past 1000 already, so it would put the
	// gain back to 0.25 in the next cycle.
	s->routes ().master_out ()->gain_control ()->set_value (1.0);
	cycles (*s, 4);
	EXPECT_DOUBLE_EQ (master_gain (*s), 1.0);
	ASSERT_EQ (0, s->state ().save_state ());
	s.reset ();
	s = load_session ("Scripts");
	EXPECT_TRUE (s->scripts ().registered_lua_functions ().empty ());
}

// The text has a sorrel table and a sess_params function in front of the factory. The top-level
// call to sorrel runs when the chunk is loaded, and calling an undefined global is an error in
// Lua, so the interpreter has to know that name for the script to start.
TEST_F (SessionScriptsTest, AScriptAsItsFileHoldsItWithItsHeaderRuns)
{
	std::unique_ptr<Session> s = make_session ("Header");
	s->scripts ().register_lua_function ("Fader",
					     "sorrel { type = 'Session', name = 'Fader' }\n"
					     "function sess_params () return { ['gain'] = { title = 'Gain' } } end\n" +
						     fader,
					     gain_arg ("0.5"));
	cycles (*s, 4);
	EXPECT_DOUBLE_EQ (master_gain (*s), 0.5);
}

// The cases stop at different stages: the name check, compiling, looking for the factory, running
// it and checking what it returned. Name refusals arrive as SessionException, the others as
// LuaException, and no case may leave an entry in the list.
TEST_F (SessionScriptsTest, AScriptThatCannotStartIsRefused)
{
	std::unique_ptr<Session> s = make_session ("Refused");
	// Occupies the name that the second case tries to register again.
	s->scripts ().register_lua_function ("Taken", fader, gain_arg ("1"));
	// what is a part of the expected message, which tells refusals of the same exception type
	// apart.
	struct Case {
		char const* name;
		char const* script;
		bool lua_error; /* else a session refusal */
		char const* what;
	} const cases[] = {
		{ "", "function factory () return function () end end", false, "needs a name" },
		{ "Taken", "function factory () return function () end end", false, "exists already" },
		{ "Syntax", "function factory (", true, "session script" },
		{ "NoFactory", "x = 1", true, "no factory function" },
		{ "Throws", "function factory () error ('cannot start') end", true, "cannot start" },
		{ "NoFunction", "function factory () return 5 end", true, "returned no function" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.name);
		try {
			s->scripts ().register_lua_function (c.name, c.script, LuaScriptParamList ());
			// Reached when no exception came. ADD_FAILURE records it and lets the loop go on, so
			// one accepted script does not hide the results of the remaining cases.
			ADD_FAILURE () << "registered";
		} catch (luabridge::LuaException const& e) {
			// The kind of exception is checked along with its text, so a Lua error with a fitting
			// message does not pass for a session refusal, or the other way round.
			EXPECT_TRUE (c.lua_error);
			EXPECT_NE (std::string (e.what ()).find (c.what), std::string::npos) << e.what ();
		} catch (SessionException const& e) {
			EXPECT_FALSE (c.lua_error);
			EXPECT_NE (std::string (e.what ()).find (c.what), std::string::npos) << e.what ();
		}
	}
	/* a compiled chunk goes unchecked by the interpreter: a session file
	 * from elsewhere must not bring one in */
	std::string compiled;
	{
		// A bare state without the Lua libraries is enough, since the text is only compiled here
		// and not run.
		lua_State* L = luaL_newstate ();
		ASSERT_EQ (LUA_OK, luaL_loadstring (L, "function factory () return function () end end"));
		// Writes the function that luaL_loadstring left on top of the stack as a binary chunk; the
		// final 1 strips its debug information.
		lua_dump (
			L,
			[] (lua_State*, void const* p, size_t n, void* o) {
				// lua_dump may deliver the chunk in several pieces, so each is appended, by length
				// because binary data can contain zero bytes. Returning 0 tells it to continue.
				static_cast<std::string*> (o)->append (static_cast<char const*> (p), n);
				return 0;
			},
			&compiled, 1);
		lua_close (L);
	}
	// An empty text would be refused too, for having no factory, and the next check would then say
	// nothing about compiled chunks.
	ASSERT_FALSE (compiled.empty ());
	EXPECT_THROW (s->scripts ().register_lua_function ("Compiled", compiled, LuaScriptParamList ()),
		      luabridge::LuaException);
	// Neither the refused scripts nor the second attempt at "Taken" changed the list.
	EXPECT_EQ (s->scripts ().registered_lua_functions (), std::vector<std::string> ({ "Taken" }));
}

// One script raises an error in its second cycle while another is registered beside it. The
// failure must cost only the script that raised it.
TEST_F (SessionScriptsTest, AScriptThatFailsWhileRunningIsDroppedWithAMessage)
{
	std::unique_ptr<Session> s = make_session ("Dropped");
	SorrelTest::Messages messages;
	int changes = 0;
	Kiln::ScopedConnection c;
	s->scripts ().LuaScriptsChanged.connect_same_thread (c, [&] () { ++changes; });
	s->scripts ().register_lua_function (
		"Breaks",
		"function factory ()\n"
		"  local n = 0\n"
		"  return function () n = n + 1 if n == 2 then error ('broke on cycle 2') end end\n"
		"end\n",
		LuaScriptParamList ());
	s->scripts ().register_lua_function ("Fader", fader, gain_arg ("0.5"));
	// Breaks fails in the second of these cycles, but its notice goes out after the fourth. Fader
	// needs all four to reach 1024 samples.
	cycles (*s, 4);
	EXPECT_EQ (s->scripts ().registered_lua_functions (), std::vector<std::string> ({ "Fader" }));
	// Two registrations and one removal make 3.
	EXPECT_EQ (changes, 3);
	EXPECT_EQ (messages.count ("Session script 'Breaks' raised an error and was removed"), 1) << messages.text;
	EXPECT_EQ (messages.count ("broke on cycle 2"), 1) << messages.text;
	EXPECT_DOUBLE_EQ (master_gain (*s), 0.5) << "the other script went on running";
}

/* A cycle logs nothing itself: its prints and the removal of a script that
 * failed in it wait, in order, for the notifier's look; only then is the
 * script's removal announced. */
TEST_F (SessionScriptsTest, WhatACycleTellsWaitsForTheNotifier)
{
	std::unique_ptr<Session> s = make_session ("Told");
	int changes = 0;
	Kiln::ScopedConnection c;
	s->scripts ().LuaScriptsChanged.connect_same_thread (c, [&] () { ++changes; });
	s->scripts ().register_lua_function (
		"Talks",
		"function factory ()\n"
		"  local n = 0\n"
		"  return function () n = n + 1 print ('cycle', n) if n == 2 then error ('gave up') end end\n"
		"end\n",
		LuaScriptParamList ());
	ASSERT_EQ (changes, 1);
	// Created after the registration, so whatever it holds comes from the cycles or the notices.
	ThreadedLog log;
	// Calls process directly, as cycles would emit the notices at the end. The first cycle prints,
	// the second prints and fails, and the third no longer runs the script: two prints and one
	// removal are waiting.
	for (int i = 0; i < 3; ++i) {
		s->process (256);
	}
	// The text after << is evaluated only when the check fails, so front () is not called on an
	// empty list.
	EXPECT_TRUE (log.lines ().empty ()) << log.lines ().front ().text;
	EXPECT_EQ (changes, 1) << "nothing is emitted from the cycle";
	EXPECT_TRUE (s->scripts ().registered_lua_functions ().empty ()) << "a failed script is no longer listed";

	s->scripts ().emit_session_script_notices ();
	std::vector<ThreadedLog::Line> const l = log.lines ();
	// An ASSERT, because the lines below index three entries.
	ASSERT_EQ (l.size (), 3u);
	// The arguments of print are joined by a tab, as Lua's own print does, and the notifier puts
	// the prefix in front.
	EXPECT_EQ (l[0].text, "session script: cycle\t1");
	EXPECT_EQ (l[1].text, "session script: cycle\t2");
	EXPECT_NE (l[2].text.find ("Session script 'Talks' raised an error and was removed"), std::string::npos);
	EXPECT_NE (l[2].text.find ("gave up"), std::string::npos) << l[2].text;
	// The registration gave 1; the removal is announced during this look at the notices and gives
	// 2.
	EXPECT_EQ (changes, 2);
	s->scripts ().emit_session_script_notices ();
	EXPECT_EQ (log.lines ().size (), 3u) << "each notice is told once";
	EXPECT_EQ (changes, 2);
}

/* On the running engine the lines come from its notifier thread, never
 * from the process thread that ran the script. */
TEST_F (SessionScriptsTest, TheNotifierTellsWhatTheProcessThreadsScriptsSay)
{
	// The base's function leaves the session attached, so the engine's process thread runs the
	// cycles here.
	std::unique_ptr<Session> s = SessionTest::make_session ("Running");
	// Has to exist before the script is registered: the engine may run the three cycles at once,
	// and a log made later could miss the lines.
	ThreadedLog log;
	s->scripts ().register_lua_function (
		"Ticks",
		"function factory ()\n"
		"  local n = 0\n"
		"  return function () n = n + 1 if n == 3 then print ('tick') error ('done') end end\n"
		"end\n",
		LuaScriptParamList ());
	ThreadedLog::Line tick, removed;
	// The lines come from another thread at an unknown moment, so they are waited for. tick is
	// filled only on success, hence the ASSERT before its thread is compared.
	ASSERT_TRUE (log.wait_for ("session script: tick", tick));
	ASSERT_TRUE (log.wait_for ("Session script 'Ticks' raised an error and was removed: ", removed));
	EXPECT_EQ (tick.thread, AudioEngine::notifier_thread_name ());
	EXPECT_EQ (removed.thread, AudioEngine::notifier_thread_name ());
	EXPECT_NE (removed.text.find ("done"), std::string::npos) << removed.text;
	// Needs no waiting: a failed script leaves the list before its removal is told, and that line
	// has been seen.
	EXPECT_TRUE (s->scripts ().registered_lua_functions ().empty ());
	// Detached before s is destroyed at the end of the test, so the engine does not go on running
	// a session that is going away.
	engine->remove_session ();
}

/* A print longer than a record is cut, not lost, and one that floods the
 * ring between two looks is counted as lost. */
TEST_F (SessionScriptsTest, APrintTooLongOrTooManyIsCutOrCounted)
{
	std::unique_ptr<Session> s = make_session ("Flood");
	s->scripts ().register_lua_function (
		"Long", "function factory () return function () print (string.rep ('x', 5000)) end end",
		LuaScriptParamList ());
	ThreadedLog log;
	SorrelTest::Messages warnings;
	// 200 prints with no look at the notices between them are more than the ring keeps, so some
	// have to be dropped.
	for (int i = 0; i < 200; ++i) {
		s->process (256);
	}
	s->scripts ().emit_session_script_notices ();
	std::vector<ThreadedLog::Line> const l = log.lines ();
	ASSERT_FALSE (l.empty ());
	// The first 1024 of the 5000 characters are kept; the prefix is added on top and does not
	// count towards them.
	EXPECT_EQ (l.front ().text, "session script: " + std::string (1024, 'x'));
	EXPECT_LT (l.size (), 200u);
	// One message stands for the whole loss, not one for each lost print.
	EXPECT_EQ (warnings.count ("messages of session scripts were lost"), 1) << warnings.text;
	EXPECT_EQ (s->scripts ().registered_lua_functions (), std::vector<std::string> ({ "Long" }))
		<< "printing is no failure";
}

// Puts a script that does not compile into a saved session file. Loading must name it in a message
// and still bring back the good one.
TEST_F (SessionScriptsTest, ADamagedScriptInTheFileIsReportedAndTheRestLoads)
{
	std::unique_ptr<Session> s = make_session ("Damaged");
	s->scripts ().register_lua_function ("Fader", fader, gain_arg ("0.5"));
	ASSERT_EQ (0, s->state ().save_state ());
	s.reset ();
	std::string const file = folder ("Damaged") + "/Damaged.sorrel";
	std::string text;
	ASSERT_TRUE (Glib::file_test (file, Glib::FILE_TEST_EXISTS)) << file;
	text = Glib::file_get_contents (file);
	// Relies on the element being written in exactly this form. The ASSERT below stops the test if
	// it is not, as inserting at npos would throw std::out_of_range.
	size_t const at = text.find ("<Script name=\"Fader\">");
	ASSERT_NE (at, std::string::npos);
	// Goes in front of the good script, so the loader meets the damaged one first and has to carry
	// on past it.
	text.insert (at, "<Script name=\"Bad\"><Code>function factory (</Code></Script>");
	Glib::file_set_contents (file, text);

	// Created before loading, which is when the message is sent.
	SorrelTest::Messages messages;
	s = load_session ("Damaged");
	EXPECT_EQ (s->scripts ().registered_lua_functions (), std::vector<std::string> ({ "Fader" }));
	EXPECT_EQ (messages.count ("Session script 'Bad' could not be loaded"), 1) << messages.text;
}

/* Scripts without end while they load (a loop at the top level, in the
 * factory, inside pcall or a coroutine, memory without end, a finalizer
 * the collector would run unbounded, a message handler, which Lua runs
 * with the hooks off when the bound's error comes from the hook) are
 * refused with the bound they passed, and the interpreter serves the next
 * script. */
TEST_F (SessionScriptsTest, AScriptWithoutEndIsRefusedWhileItLoads)
{
	std::unique_ptr<Session> s = make_session ("Endless");
	// says tells the bounds apart: time, memory or the ban on finalizers. Pattern and Gsub spend
	// their time inside one library call, where Lua's instruction count does not advance. In
	// Pattern, five lazy items over 200 letters without a 'b' can be split in about 10^11 ways
	// before the search fails.
	struct Case {
		char const* name;
		char const* script;
		char const* says;
	} const cases[] = {
		{ "Top", "while true do end", "runs too long" },
		{ "Factory", "function factory () while true do end end", "runs too long" },
		{ "Pcall", "while true do pcall (function () while true do end end) end", "runs too long" },
		{ "Coroutine",
		  "local c = coroutine.wrap (function () while true do coroutine.yield () end end)\n"
		  "while true do c () end",
		  "runs too long" },
		{ "Memory", "local t = {} local s = 'x' while true do s = s .. s t[#t + 1] = s end", "memory" },
		{ "Finalizer", "setmetatable ({}, { __gc = function () while true do end end })", "finalizer" },
		/* one call of the library that would take minutes */
		{ "Pattern", "string.find (('a'):rep (200), ('.-'):rep (5) .. 'b')", "runs too long" },
		{ "Gsub", "local s = ('a'):rep (200) s:gsub (('a?'):rep (20) .. 'b', '')", "runs too long" },
		{ "HandlerOfAnError", "local function h () while true do end end xpcall (error, h)", "runs too long" },
		{ "HandlerOfTheBound", "xpcall (function () while true do end end, function () while true do end end)",
		  "runs too long" },
		{ "HandlerInAHandler",
		  "xpcall (error, function () xpcall (error, function () while true do end end) while true do end end)",
		  "runs too long" },
		{ "PcallInAHandler",
		  "xpcall (error, function () while true do pcall (function () while true do end end) end end)",
		  "runs too long" },
		{ "HandlerInAFactory",
		  "function factory () xpcall (function () while true do end end, function () while true do end end) "
		  "end",
		  "runs too long" },
		{ "HandlerOfACoroutine",
		  "local c = coroutine.wrap (function () while true do end end)\n"
		  "xpcall (c, function () while true do end end)",
		  "runs too long" },
		{ "HandlerOfAGsubCallback",
		  "xpcall (function () ('a'):rep (9):gsub ('a', function () while true do end end) end,\n"
		  "        function () while true do end end)",
		  "runs too long" },
		{ "HandlerOfAComparator",
		  "xpcall (function () table.sort ({ 3, 2, 1 }, function () while true do end end) end,\n"
		  "        function () while true do end end)",
		  "runs too long" },
		{ "HandlerOfAMetamethod",
		  "local t = setmetatable ({}, { __index = function () while true do end end })\n"
		  "xpcall (function () return t.x end, function () return t.y end)",
		  "runs too long" },
		{ "MemoryInAHandler",
		  "xpcall (function () while true do end end,\n"
		  "        function () local t = {} while true do t[#t + 1] = ('x'):rep (4096) end end)",
		  "runs too long" },
	};
	// All cases use one session in turn, so each also shows that the refusal before it left the
	// interpreter usable.
	for (Case const& c : cases) {
		SCOPED_TRACE (c.name);
		try {
			s->scripts ().register_lua_function (c.name, c.script, LuaScriptParamList ());
			ADD_FAILURE () << "registered";
		} catch (luabridge::LuaException const& e) {
			// The text matters, because other refusals are LuaExceptions too: "Top" defines no
			// factory and would be refused for that if its loop were merely cut short without an
			// error.
			EXPECT_NE (std::string (e.what ()).find (c.says), std::string::npos) << e.what ();
		}
	}
	EXPECT_TRUE (s->scripts ().registered_lua_functions ().empty ());
	// An ordinary script after all the refusals must still start and run up to its 1024 samples.
	s->scripts ().register_lua_function ("Fader", fader, gain_arg ("0.5"));
	cycles (*s, 4);
	EXPECT_DOUBLE_EQ (master_gain (*s), 0.5);
}

/* A cycle's function that does not end, grows without end or makes a call
 * the process thread must not make (changing the routes, saving) is
 * removed after that cycle with a message saying why; the routes are as
 * they were and the other script goes on. */
TEST_F (SessionScriptsTest, ACycleWithoutEndOrWithACallUnsafeThereRemovesTheScript)
{
	std::unique_ptr<Session> s = make_session ("Unsafe");
	// body becomes the inside of the cycle's function, and says is the reason expected in the
	// removal message.
	struct Case {
		char const* name;
		char const* body;
		char const* says;
	} const cases[] = {
		{ "Loop", "while true do end", "runs too long" },
		{ "Pcall", "while true do pcall (function () while true do end end) end", "runs too long" },
		{ "Pattern", "string.find (('a'):rep (200), ('.-'):rep (5) .. 'b')", "runs too long" },
		{ "Memory", "local t = {} while true do t[#t + 1] = string.rep ('x', 4096) end", "memory" },
		{ "Handler", "xpcall (function () while true do end end, function () while true do end end)",
		  "runs too long" },
		{ "HandlerOfAnError", "xpcall (error, function () while true do end end)", "runs too long" },
		{ "Track", "Session:new_audio_track (1, 2, 1, 'Made')", "new_audio_track is not for session scripts" },
		{ "Remove", "Session:remove_route (Session:master_out ())", "remove_route is not for session scripts" },
		{ "Save", "Session:save_state ('')", "save_state is not for session scripts" },
		{ "Locate", "Session:request_locate (0, true)", "request_locate is not for session scripts" },
	};
	SorrelTest::Messages messages;
	// Taken before the cycle for comparison: new_audio_track would raise the number and
	// remove_route would lower it.
	size_t const routes = s->routes ().get_routes ()->size ();
	for (Case const& c : cases) {
		// The factory only returns the function, so registration succeeds and the body runs for
		// the first time in a cycle.
		s->scripts ().register_lua_function (
			c.name, std::string ("function factory () return function () ") + c.body + " end end",
			LuaScriptParamList ());
	}
	s->scripts ().register_lua_function ("Fader", fader, gain_arg ("0.25"));
	// A single cycle has to remove all ten scripts, each by its own first call, and still leave
	// Fader in the list.
	cycles (*s, 1);
	EXPECT_EQ (s->scripts ().registered_lua_functions (), std::vector<std::string> ({ "Fader" }));
	for (Case const& c : cases) {
		SCOPED_TRACE (c.name);
		// The closing quote after the name matters: without it "Handler" would also match the
		// message about "HandlerOfAnError" and be counted twice.
		std::string const head =
			std::string ("Session script '") + c.name + "' raised an error and was removed";
		EXPECT_EQ (messages.count (head), 1) << messages.text;
		size_t const line = messages.text.find (head);
		ASSERT_NE (line, std::string::npos);
		// Looks for the reason only up to the end of this script's line. Searching the whole text
		// would let another script's "runs too long" satisfy the check.
		EXPECT_NE (messages.text.substr (line, messages.text.find ('\n', line) - line).find (c.says),
			   std::string::npos)
			<< messages.text;
	}
	EXPECT_EQ (routes, s->routes ().get_routes ()->size ());
	// With the earlier cycle this makes 4 x 256 = 1024 samples, so the gain changes only if Fader
	// was also run in the cycle that removed the others.
	cycles (*s, 3);
	EXPECT_DOUBLE_EQ (master_gain (*s), 0.25) << "the other script went on running";
}

/* The same scripts in a session file: the session loads without them,
 * saying which could not be loaded and why, and plays. */
TEST_F (SessionScriptsTest, AScriptWithoutEndInTheFileIsReportedAndTheSessionLoads)
{
	std::unique_ptr<Session> s = make_session ("EndlessFile");
	s->scripts ().register_lua_function ("Fader", fader, gain_arg ("0.5"));
	ASSERT_EQ (0, s->state ().save_state ());
	s.reset ();
	std::string const file = folder ("EndlessFile") + "/EndlessFile.sorrel";
	std::string text = Glib::file_get_contents (file);
	size_t const at = text.find ("<Script name=\"Fader\">");
	ASSERT_NE (at, std::string::npos);
	// The chunk itself ends at once and defines the factory; the loop starts when the loader calls
	// it, so the time bound must cover that call as well.
	text.insert (at, "<Script name=\"Spin\"><Code>function factory () while true do end end</Code></Script>");
	Glib::file_set_contents (file, text);

	SorrelTest::Messages messages;
	s = load_session ("EndlessFile");
	EXPECT_EQ (s->scripts ().registered_lua_functions (), std::vector<std::string> ({ "Fader" }));
	EXPECT_EQ (messages.count ("Session script 'Spin' could not be loaded: it runs too long"), 1) << messages.text;
	// Running on to 1024 samples shows that the interpreter still serves the good script after the
	// refused one.
	cycles (*s, 4);
	EXPECT_DOUBLE_EQ (master_gain (*s), 0.5);
}

} // namespace
