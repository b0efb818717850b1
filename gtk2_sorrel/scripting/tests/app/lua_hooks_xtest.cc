/* The GUI interpreter on a running program: an action script reaching
 * the engine and the editor from its action, hooks on engine signals,
 * hooks that fail, the user's ui_scripts file read back, and the
 * interpreter following the session. */
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include <unistd.h>

#include <glib/gstdio.h>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "config/timers.h"
#include "editor/editor.h"
#include "guikit/action_manager.h"
#include "kiln/xml++.h"
#include "scripting/lua_callback.h"
#include "scripting/lua_dialog.h"
#include "scripting/lua_instance.h"
#include "sorrel/location.h"
#include "sorrel/luascripting.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/presentation_info.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/session_transport.h"
#include "sorrel/sorrel.h"

#include "tests/dialog_answers.h"
#include "tests/fixture.h"
#include "tests/frame_fixture.h"

namespace {

// Works on the program's own LuaInstance with a real session and checks what action scripts and
// hooks do, and what is saved of them. SetUp starts from empty slots, no hooks and no scripts
// file, and TearDown takes away the markers, the track, the slots and the hooks that a test left,
// since tests share the running program. Hooks are called from the GUI loop, so a test causes an
// emission and then spins run_until on something the hook leaves behind, often the file named by
// counter_file. The later tests go through the ui_scripts file: its fields, hooks that cannot be
// restored, the change of session and the search for the file.
class LuaHooksTest : public MainWindowTest
{
protected:
	LuaInstance* li = 0;
	// The session's locations as SetUp found them; TearDown removes those that are not among them.
	SORREL::Locations::LocationList locations_before;

	void SetUp ()
	{
		li = LuaInstance::instance ();
		/* a new user starts with the screenshot script in slot 0: these
		 * cases start from empty slots */
		for (int i = 0; i < LuaInstance::max_slots; ++i) {
			li->remove_lua_action (i);
		}
		/* nor do they inherit hooks or a scripts file from tests before */
		for (Kiln::ID const& id : li->lua_slots ()) {
			li->unregister_lua_slot (id);
		}
		// Deleted after the removals above, so that nothing they may have saved is left for the
		// test to read.
		g_unlink (ui_scripts ().c_str ());
		only_the_main_window ();
		locations_before = ui->session ()->locations ()->list ();
	}

	void TearDown ()
	{
		/* what the scripts added would show in the next tests */
		SORREL::Session* s = ui->session ();
		for (SORREL::Location* l : s->locations ()->list ()) {
			if (std::find (locations_before.begin (), locations_before.end (), l) ==
			    locations_before.end ()) {
				s->locations ()->remove (l);
			}
		}
		// Looks the track up by the name the action script gives it; in tests that make no such
		// track nothing is found and nothing removed.
		if (boost::shared_ptr<SORREL::Route> r = s->routes ().route_by_name ("Scripted")) {
			s->routes ().remove_route (r);
		}
		for (int i = 0; i < LuaInstance::max_slots; ++i) {
			li->remove_lua_action (i);
		}
		for (Kiln::ID const& id : li->lua_slots ()) {
			li->unregister_lua_slot (id);
		}
	}

	/* a file the hook writes its count into, named by a script argument;
	 * of this process alone, as another run of these tests may be counting */
	std::string counter_file () const
	{
		return Glib::build_filename (g_get_tmp_dir (), "mz_hook_count_" + std::to_string (getpid ()));
	}

	SORREL::LuaScriptParamList counter_args () const
	{
		// Gives a value for "path" only. The counting hook declares a second parameter, "unset",
		// which then has to take its default.
		SORREL::LuaScriptParamPtr p (new SORREL::LuaScriptParam ("path", "", counter_file (), false, false));
		return SORREL::LuaScriptParamList { p };
	}

	int count () const
	{
		try {
			// The file may be read between its being opened and written. stoi then throws on the
			// empty text, which counts as 0, so callers just poll again.
			return std::stoi (Glib::file_get_contents (counter_file ()));
		} catch (Glib::FileError const&) {
			return 0; /* not written yet */
		} catch (std::logic_error const&) {
			return 0; /* not a number yet */
		}
	}

	static std::string ui_scripts ()
	{
		return Glib::build_filename (SORREL::user_config_directory (-1), "ui_scripts");
	}

	static std::string const counting_hook;
};

// A complete hook with a description, so its script and parameters can be read back for editing.
// The count n lives in the closure and starts at 0 with each call of factory, and the file is
// rewritten with the new total every time. The assert makes the hook fail, and so be dropped, if
// it is called with another signal or another session.
std::string const LuaHooksTest::counting_hook =
	"sorrel { type = 'EditorHook', name = 'Counter' }\n"
	"function action_params () return { ['path'] = { title = 'Count file', default = 'none' },\n"
	"  ['unset'] = { title = 'Left out', default = 'kept' } } end\n"
	"function signals () return LuaSignal.Set ():add ({ [LuaSignal.TransportStateChange] = true }) end\n"
	"function factory (args) local n = 0 return function (signal, session)\n"
	"  assert (signal == LuaSignal.TransportStateChange and session:name () == Session:name ())\n"
	"  n = n + 1\n"
	"  local f = io.open (args['path'], 'w') f:write (tostring (n)) f:close ()\n"
	"end end\n";

TEST_F (LuaHooksTest, AnActionScriptRunFromItsActionAddsATrackAndAMarkerThroughSessionAndEditor)
{
	SORREL::Session* s = ui->session ();
	s->transport ().request_stop ();
	// Sample 144000 is away from the start, so a marker found there must come from the playhead.
	s->transport ().request_locate (3 * 48000);
	ASSERT_TRUE (run_until ([s] {
		return s->transport ().transport_sample () == 3 * 48000 && !s->transport ().transport_rolling ();
	}));
	// The editor's cursor is waited for separately from the engine's position, because the script
	// places the marker at the cursor. Without this the marker could land where the cursor stood
	// before.
	ASSERT_TRUE (run_until ([] {
		return dynamic_cast<Editor*> (PublicEditor::instance ())->playhead_cursor_sample () == 3 * 48000;
	}));

	ASSERT_TRUE (li->set_lua_action (6, "Track and mark",
					 "function factory () return function ()\n"
					 "  Session:new_audio_track (1, 2, 1, 'Scripted')\n"
					 "  Editor:add_location_from_playhead_cursor ()\n"
					 "end end\n"));
	// Slots count from 0 and the actions' names from 1, so slot 6 is run by script-action-7.
	ActionManager::get_action ("LuaAction", "script-action-7")->activate ();

	EXPECT_TRUE (run_until ([s] { return s->routes ().route_by_name ("Scripted") != 0; }))
		<< "the track is in the engine";
	bool mark = false;
	for (SORREL::Location* l : s->locations ()->list ()) {
		// Looks for a mark by its position, as the script gives it no name.
		mark = mark || (l->is_mark () && l->start () == 3 * 48000);
	}
	EXPECT_TRUE (mark) << "a marker at the playhead";
	std::string name;
	EXPECT_TRUE (li->lua_action_name (6, name)) << "a script that works keeps its slot";
}

TEST_F (LuaHooksTest, AHookOnTheTransportCountsItsEmissionsAndAFailingHookIsDroppedWhileTheProgramGoesOn)
{
	g_unlink (counter_file ().c_str ());
	std::vector<std::pair<std::string, LuaSignal::Set>> told;
	// Collects each announcement in order, so that the test can tell a new hook (its name) from a
	// removed one (an empty name).
	sigc::connection c = li->HookSlotChanged.connect (
		[&told] (Kiln::ID, std::string n, LuaSignal::Set s) { told.push_back (std::make_pair (n, s)); });

	/* scripts that name no signal, or cannot make their function, make no hook */
	for (char const* bad :
	     { "function factory () return function () end end",
	       "function signals () return nil end function factory () return function () end end",
	       "function signals () return LuaSignal.Set ():add ({ [LuaSignal.Located] = true }) end" }) {
		// The first script has no signals function, the second returns nil from it, and the third
		// names a signal but has no factory. None may be registered, nor announced, as the check
		// after the loop shows.
		EXPECT_FALSE (li->register_lua_slot ("Bad", bad, SORREL::LuaScriptParamList ())) << bad;
	}
	EXPECT_TRUE (told.empty ());

	ASSERT_TRUE (li->register_lua_slot ("Counter", counting_hook, counter_args ()));
	ASSERT_EQ (1u, told.size ());
	EXPECT_EQ ("Counter", told[0].first);
	// The text has 49 characters, one for each signal, with the highest number first. The 14 zeros
	// after the "1" put TransportStateChange at number 14.
	EXPECT_EQ (std::string (34, '0') + "1" + std::string (14, '0'), told[0].second.to_string ());

	SORREL::Session* s = ui->session ();
	s->transport ().request_transport_speed (1.0);
	ASSERT_TRUE (run_until ([s] { return s->transport ().transport_rolling (); }));
	ASSERT_TRUE (run_until ([this] { return count () >= 1; }));
	// Read while rolling, so that a higher count afterwards can be put down to the stop.
	int const rolling = count ();
	s->transport ().request_stop ();
	ASSERT_TRUE (run_until ([s] { return !s->transport ().transport_rolling (); }));
	EXPECT_TRUE (run_until ([this, rolling] { return count () > rolling; })) << "the stop is counted too";

	/* a hook that raises is dropped; the other hooks and the program go on */
	ASSERT_TRUE (li->register_lua_slot (
		"Breaks",
		"function signals () return LuaSignal.Set ():add ({ [LuaSignal.TransportStateChange] = true }) end\n"
		"function factory () return function () error ('broken hook') end end\n",
		SORREL::LuaScriptParamList ()));
	EXPECT_EQ (2u, li->lua_slot_names ().size ());
	// Taken while both hooks are registered and the transport stands. The next start calls both of
	// them, so a higher count shows that the failure of one did not keep the other from running.
	int const before = count ();
	s->transport ().request_transport_speed (1.0);
	// The failing hook is dropped when it is called, not when it is registered, so its going has
	// to be waited for.
	ASSERT_TRUE (run_until ([this] { return li->lua_slot_names ().size () == 1; })) << "the failing hook goes";
	EXPECT_EQ ("Counter", li->lua_slot_names ()[0]);
	EXPECT_EQ ("", told.back ().first) << "its removal is told";
	EXPECT_TRUE (run_until ([this, before] { return count () > before; })) << "the counting hook still counts";
	s->transport ().request_stop ();
	ASSERT_TRUE (run_until ([s] { return !s->transport ().transport_rolling (); }));
	c.disconnect ();
}

/* A hook's function runs other programs as an action's function does;
 * its top level, run when it is installed, does not reach them. */
TEST_F (LuaHooksTest, AHooksFunctionRunsOtherProgramsItsTopLevelDoesNot)
{
	// A fresh folder of its own, so neither of the two files can exist before the hook runs. The
	// returned string is owned by the test and freed once copied.
	gchar* tmp = g_dir_make_tmp ("mz_hook_exec_XXXXXX", 0);
	ASSERT_TRUE (tmp);
	std::string const dir = tmp;
	g_free (tmp);
	std::string const ran = dir + "/ran";
	std::string const forked = dir + "/forked";
	// The assert stands at the top level, so registering succeeds only if os.execute and
	// os.forkexec are absent there. Inside the returned function both are called, each creating a
	// different file so that they can be told apart.
	ASSERT_TRUE (li->register_lua_slot (
		"Runs",
		"function signals () return LuaSignal.Set ():add ({ [LuaSignal.TransportStateChange] = true }) end\n"
		"assert (os.execute == nil and os.forkexec == nil)\n"
		"function factory () return function ()\n"
		"  os.execute ('touch " +
			ran + "') os.forkexec ('touch', '" + forked +
			"')\n"
			"end end\n",
		SORREL::LuaScriptParamList ()));
	SORREL::Session* s = ui->session ();
	s->transport ().request_transport_speed (1.0);
	ASSERT_TRUE (run_until ([s] { return s->transport ().transport_rolling (); }));
	s->transport ().request_stop ();
	ASSERT_TRUE (run_until ([s] { return !s->transport ().transport_rolling (); }));
	// The programs run beside the test, so their files are waited for even though the transport
	// has already stopped.
	EXPECT_TRUE (run_until ([&ran] { return Glib::file_test (ran, Glib::FILE_TEST_EXISTS); }));
	EXPECT_TRUE (run_until ([&forked] { return Glib::file_test (forked, Glib::FILE_TEST_EXISTS); }));
	EXPECT_EQ (1u, li->lua_slot_names ().size ()) << "the hook keeps its place";
	g_unlink (ran.c_str ());
	g_unlink (forked.c_str ());
	g_rmdir (dir.c_str ());
}

TEST_F (LuaHooksTest, EachEngineEmissionReachesAHookOnItsSignalWithWhatTheSignalCarries)
{
	SORREL::Session* s = ui->session ();
	// One range serves as both loop and punch range; its name, "hooked", is what the script prints
	// for it.
	SORREL::Location* range = new SORREL::Location (*s, 48000, 96000, "hooked", SORREL::Location::IsRangeMarker);
	s->locations ()->add (range);
	struct Case {
		char const* signal;
		std::function<void ()> emit;
		char const* seen; /* signal number, whether an object came, the argument */
	} const cases[] = {
		{ "Change", [] { SORREL::PresentationInfo::send_static_change (Kiln::PropertyChange ()); },
		  "12 false nil" },
		{ "AudioLoopLocationChanged", [s, range] { s->ranges ().set_auto_loop_location (range); },
		  "25 true hooked" },
		{ "AudioLoopLocationChanged", [s] { s->ranges ().set_auto_loop_location (0); }, "25 true nil" },
		{ "AudioPunchLocationChanged", [s, range] { s->ranges ().set_auto_punch_location (range); },
		  "26 true hooked" },
		{ "AudioPunchLocationChanged", [s] { s->ranges ().set_auto_punch_location (0); }, "26 true nil" },
		/* class-wide signals hand no object, the arguments as plain values */
		{ "ConfigChanged", [] { SORREL::Config->ParameterChanged ("hook-probe-key"); },
		  "0 false hook-probe-key" },
		{ "PluginStatusChanged",
		  [] {
			  SORREL::PluginManager::instance ().PluginStatusChanged (SORREL::PluginInfo::Vamp, "probe:id",
										  SORREL::PluginManager::Hidden);
		  },
		  "42 false 2 probe:id 2" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (std::string (c.signal) + " " + c.seen);
		g_unlink (counter_file ().c_str ());
		// The script writes the signal number, whether an object came, and then the arguments.
		// table.pack keeps the count in a.n, so a nil argument is not lost, and math.max makes a
		// call without arguments print "nil" too. Objects are shown by name and other values as
		// text: setting the loop range gives "25 true hooked", clearing it "25 true nil".
		std::string const script =
			std::string ("function signals () return LuaSignal.Set ():add ({ [LuaSignal.") + c.signal +
			"] = true }) end\n"
			"function factory (args) return function (signal, object, ...)\n"
			"  local t = { string.format ('%d %s', signal, tostring (object ~= nil)) }\n"
			"  local a = table.pack (...)\n"
			"  for i = 1, math.max (a.n, 1) do\n"
			"    local v = a[i]\n"
			"    t[#t + 1] = v == nil and 'nil' or type (v) == 'userdata' and v:name () or tostring (v)\n"
			"  end\n"
			"  local f = io.open (args['path'], 'a')\n"
			"  f:write (table.concat (t, ' ') .. '\\n')\n"
			"  f:close ()\n"
			"end end\n";
		ASSERT_TRUE (li->register_lua_slot ("Seen", script, counter_args ()));
		c.emit ();
		auto seen = [this, &c] {
			std::string t;
			try {
				t = Glib::file_get_contents (counter_file ());
			} catch (Glib::FileError const&) {
				/* not written yet */
			}
			// Looks for the line anywhere in the file, so further emissions caused by the same
			// change do no harm. The newline in the search keeps a longer line that merely begins
			// alike from matching.
			return t.find (std::string (c.seen) + "\n") != std::string::npos;
		};
		EXPECT_TRUE (run_until (seen));
		// The hook goes before the next case, which registers its own and writes to the same file.
		for (Kiln::ID const& id : li->lua_slots ()) {
			li->unregister_lua_slot (id);
		}
	}
	// By now the cases have set both the loop and the punch location back to none, so the range is
	// no longer in use as either.
	s->locations ()->remove (range);
	g_unlink (counter_file ().c_str ());
}

TEST_F (LuaHooksTest, BothTimerSignalsFireAtTheRapidRate)
{
	g_unlink (counter_file ().c_str ());
	// Writes the number of the signal on a line of its own, so the two timers can be counted from
	// one file.
	ASSERT_TRUE (li->register_lua_slot ("Timers",
					    "function signals () return LuaSignal.Set ():add ({ [LuaSignal.LuaTimerS] "
					    "= true, [LuaSignal.LuaTimerDS] = true }) end\n"
					    "function factory (args) return function (signal)\n"
					    "  local f = io.open (args['path'], 'a')\n"
					    "  f:write (string.format ('%d\\n', signal)) f:close ()\n"
					    "end end\n",
					    counter_args ()));
	int seconds = 0, tenths = 0;
	// Counts the whole file anew on each poll, which is why both counters go back to zero first.
	// It is satisfied at 12 of the tenths' signals, and the counts of that last poll are the ones
	// compared below.
	auto tally = [this, &seconds, &tenths] {
		std::string t;
		try {
			t = Glib::file_get_contents (counter_file ());
		} catch (Glib::FileError const&) {
			/* not written yet */
		}
		std::istringstream in (t);
		seconds = tenths = 0;
		for (int n; in >> n;) {
			seconds += n == LuaSignal::LuaTimerS;
			tenths += n == LuaSignal::LuaTimerDS;
		}
		return tenths >= 12;
	};
	ASSERT_TRUE (run_until (tally));
	/* the same ticks, the seconds' signal first in each */
	EXPECT_GE (seconds, tenths);
	// The poll can fall between the two calls of one tick, so 13 to 12 is as good as 12 to 12. A
	// timer that really fired once a second would be far behind.
	EXPECT_LE (seconds, tenths + 1);
	for (Kiln::ID const& id : li->lua_slots ()) {
		li->unregister_lua_slot (id);
	}
	g_unlink (counter_file ().c_str ());
}

TEST_F (LuaHooksTest, TheUiScriptsFileBringsBackActionScriptsAndHooks)
{
	// The quotes and the newline are there on purpose: the value has to survive being written as
	// Lua text and read back.
	SORREL::LuaScriptParamPtr p (new SORREL::LuaScriptParam ("mark", "", "from \"args\"\n", false, false));
	ASSERT_TRUE (li->set_lua_action (12, "Named mark",
					 "function factory (a) return function () Session:locations ():add_mark "
					 "(Session, 96000, a['mark']) end end",
					 SORREL::LuaScriptParamList { p }));
	ASSERT_TRUE (li->register_lua_slot ("Counter", counting_hook, counter_args ()));
	Kiln::ID const id = li->lua_slots ().at (0);

	std::string const path = Glib::build_filename (SORREL::user_config_directory (-1), "ui_scripts");
	ASSERT_EQ (0, li->save_state ());
	// The text is kept and put back below, so it does not matter what the two removals do to the
	// file.
	std::string const saved = Glib::file_get_contents (path);

	li->remove_lua_action (12);
	li->unregister_lua_slot (id);
	std::string name;
	ASSERT_FALSE (li->lua_action_name (12, name));
	Glib::file_set_contents (path, saved);

	ASSERT_EQ (0, li->load_state ());
	ASSERT_TRUE (li->lua_action_name (12, name));
	EXPECT_EQ ("Named mark", name);
	li->call_action (12);
	SORREL::Session* s = ui->session ();
	bool found = false;
	for (SORREL::Location* l : s->locations ()->list ()) {
		// The mark carries the argument as its name, so finding it shows both that the action ran
		// and that the value came through unchanged.
		found = found || l->name () == "from \"args\"\n";
	}
	EXPECT_TRUE (found) << "the action runs with its saved argument";

	std::string script;
	LuaSignal::Set signals;
	SORREL::LuaScriptParamList args;
	// Asks for the hook by the id it had before it was removed, which works only if the id is
	// saved and restored with it.
	ASSERT_TRUE (li->lua_slot (id, name, script, signals, args)) << "the hook keeps its id";
	EXPECT_EQ ("Counter", name);
	EXPECT_EQ (counting_hook, script);
	EXPECT_TRUE (signals.test (LuaSignal::TransportStateChange));
	EXPECT_EQ (1u, signals.count ());
	/* the parameters the script declares, carrying the values it was given */
	std::map<std::string, std::pair<std::string, std::string>> got;
	for (SORREL::LuaScriptParamPtr const& a : args) {
		got[a->name] = std::make_pair (a->title, a->value);
	}
	// "path" has the value that was given. "unset" was not given and so shows the default from the
	// script, "kept".
	EXPECT_EQ ((std::pair<std::string, std::string> ("Count file", counter_file ())), got["path"]);
	EXPECT_EQ ((std::pair<std::string, std::string> ("Left out", "kept")), got["unset"]);
	// Two entries are the two parameters just checked; a third would mean one that the script does
	// not declare.
	EXPECT_EQ (2u, got.size ());

	/* a hook whose text is no script description is not read back */
	ASSERT_TRUE (li->register_lua_slot (
		"Plain",
		"function signals () return LuaSignal.Set ():add ({ [LuaSignal.Xrun] = true }) end\n"
		"function factory () return function () end end\n",
		SORREL::LuaScriptParamList ()));
	// Takes the id of whichever hook is not the counting one, so the test does not rely on the
	// order of the list.
	Kiln::ID plain ("0");
	for (Kiln::ID const& i : li->lua_slots ()) {
		if (i != id) {
			plain = i;
		}
	}
	std::string pname;
	EXPECT_FALSE (li->lua_slot (plain, pname, script, signals, args));
	// The earlier call left two parameters in args, so they must have been cleared although the
	// answer is false.
	EXPECT_TRUE (args.empty ());

	/* a damaged file loses nothing that is loaded */
	Glib::file_set_contents (path, "<UIScripts><ActionScript>");
	EXPECT_EQ (-1, li->load_state ());
	EXPECT_TRUE (li->lua_action_name (12, name));
}

TEST_F (LuaHooksTest, TheProgramsNumberMarkersActionAndSaveOnStopHookDoTheirWork)
{
	SORREL::LuaScripting& cat = SORREL::LuaScripting::instance ();
	cat.refresh ();
	SORREL::Session* s = ui->session ();
	// The later marker is added first, so numbering in the order of adding would give the one at 5
	// seconds "Mark 1". The action has to go by time.
	s->locations ()->add (new SORREL::Location (*s, 5 * 48000, 5 * 48000, "b", SORREL::Location::IsMark));
	s->locations ()->add (new SORREL::Location (*s, 1 * 48000, 1 * 48000, "a", SORREL::Location::IsMark));

	SORREL::LuaScriptInfoPtr action = cat.by_name ("Number Markers", SORREL::LuaScriptInfo::EditorAction);
	ASSERT_TRUE (action);
	ASSERT_TRUE (li->set_lua_action (8, action->name, Glib::file_get_contents (action->path)));
	li->call_action (8);
	std::vector<std::string> marks;
	for (SORREL::Location* l : s->locations ()->list ()) {
		// Only the two markers of this test are looked at, as the session may hold others.
		// Dividing by 48000 turns the sample into seconds, so 240000 becomes "5".
		if (l->is_mark () && (l->start () == 1 * 48000 || l->start () == 5 * 48000)) {
			marks.push_back (std::to_string (l->start () / 48000) + " " + l->name ());
		}
	}
	std::sort (marks.begin (), marks.end ());
	EXPECT_EQ ((std::vector<std::string> { "1 Mark 1", "5 Mark 2" }), marks);

	SORREL::LuaScriptInfoPtr hook =
		cat.by_name ("Save When the Transport Stops", SORREL::LuaScriptInfo::EditorHook);
	ASSERT_TRUE (hook);
	ASSERT_TRUE (li->register_lua_slot (hook->name, Glib::file_get_contents (hook->path),
					    SORREL::LuaScriptParamList ()));
	// Without an unsaved change the session could be clean from the start, and the last check
	// would prove nothing.
	s->set_dirty ();
	s->transport ().request_transport_speed (1.0);
	ASSERT_TRUE (run_until ([s] { return s->transport ().transport_rolling (); }));
	s->transport ().request_stop ();
	EXPECT_TRUE (run_until ([s] { return !s->transport ().transport_rolling () && !s->dirty (); }))
		<< "saved when it stopped";
}

} // namespace

namespace {

/* what ActionSlotChanged told: slot and name */
typedef std::vector<std::pair<int, std::string>> Announced;

/* a hook on one signal that does nothing */
std::string
hook_on (char const* signal)
{
	// The argument must be the name of a LuaSignal member. The script has no description, so
	// lua_slot answers false for a hook made from it.
	return std::string ("function signals () return LuaSignal.Set ():add ({ [LuaSignal.") + signal +
	       "] = true }) end\nfunction factory () return function () end end\n";
}

/* The file's elements and signal texts as written, and what reading takes
 * from a hand-made file: each loaded slot and hook announced once, a hook
 * without a name or with a bad signal text skipped, a short text filling
 * the low signals. */
TEST_F (LuaHooksTest, TheUiScriptsFileIsWrittenAndReadFieldByField)
{
	ASSERT_TRUE (li->set_lua_action (3, "Kept", "function factory () return function () end end"));
	ASSERT_TRUE (li->set_lua_action (7, "Other", "function factory () return function () end end"));
	ASSERT_TRUE (li->register_lua_slot ("First", hook_on ("SetSession"), {}));
	ASSERT_TRUE (li->register_lua_slot ("Last", hook_on ("ConfigChanged"), {}));
	ASSERT_EQ (0, li->save_state ());

	XMLTree tree;
	ASSERT_TRUE (tree.read (ui_scripts ()));
	XMLNode const& root = *tree.root ();
	EXPECT_EQ ("UIScripts", root.name ());
	// The root has exactly two children in a fixed order, actions first and hooks second; the
	// lines below rely on front and back.
	ASSERT_EQ (2u, root.children ().size ());
	XMLNode const& actions = *root.children ().front ();
	XMLNode const& hooks = *root.children ().back ();
	EXPECT_EQ ("ActionScript", actions.name ());
	EXPECT_TRUE (actions.has_property_with_value ("lua", "Lua 5.3"));
	EXPECT_EQ ("ActionHooks", hooks.name ());
	std::map<std::string, std::string> signals_of;
	std::vector<Kiln::ID> ids;
	for (XMLNode const* h : hooks.children ()) {
		EXPECT_EQ ("LuaCallback", h->name ());
		std::string name, signals, id;
		ASSERT_TRUE (h->get_property ("name", name) && h->get_property ("signals", signals) &&
			     h->get_property ("id", id));
		signals_of[name] = signals;
		ids.push_back (Kiln::ID (id));
	}
	ASSERT_EQ (2u, ids.size ());
	EXPECT_TRUE (ids[0] < ids[1]) << "ascending ids";
	// The same 49 places as in the test of the counting hook: SetSession is number 48 and so comes
	// first, ConfigChanged is number 0 and comes last.
	EXPECT_EQ ("1" + std::string (48, '0'), signals_of["First"]);
	EXPECT_EQ (std::string (48, '0') + "1", signals_of["Last"]);

	/* one slot of the two saved is in the program when the file is read */
	li->remove_lua_action (7);
	for (Kiln::ID const& id : li->lua_slots ()) {
		li->unregister_lua_slot (id);
	}
	XMLNode file ("UIScripts");
	file.add_child_copy (actions);
	XMLNode* read_hooks = file.add_child ("ActionHooks");
	// A real saved hook is the pattern for the rows, so apart from its new id a row differs from a
	// good hook only in what it is meant to test.
	XMLNode const& model = *hooks.children ().front ();
	// In "101" the last character is signal 0 and the first is signal 2; the places it does not
	// reach stay off. The row without a name keeps the model's valid signals, so only the name can
	// be the reason for skipping it.
	struct Row {
		char const* signals; /* nullptr: no name property instead */
		bool loaded;
		LuaSignal::Set as;
	} const rows[] = {
		{ "101", true, LuaSignal::Set ().set (0).set (2) },
		{ "10x", false, {} },
		{ nullptr, false, {} },
		{ "1", true, LuaSignal::Set ().set (0) },
	};
	std::vector<Kiln::ID> made;
	for (Row const& r : rows) {
		XMLNode* h = read_hooks->add_child_copy (model);
		// A new id for each copy, so that the hooks can be told apart after loading.
		Kiln::ID const id;
		h->set_property ("id", id.to_s ());
		if (r.signals) {
			h->set_property ("signals", std::string (r.signals));
		} else {
			h->remove_property ("name");
		}
		made.push_back (id);
	}

	Announced told;
	sigc::connection c =
		li->ActionSlotChanged.connect ([&told] (int i, std::string n) { told.emplace_back (i, n); });
	std::vector<Kiln::ID> hooks_told;
	sigc::connection hc = li->HookSlotChanged.connect (
		[&hooks_told] (Kiln::ID id, std::string, LuaSignal::Set) { hooks_told.push_back (id); });
	// Two of the four hooks are unusable, yet reading as a whole succeeds: such a hook is passed
	// over and does not stop the rest.
	EXPECT_EQ (0, li->set_state (file));
	c.disconnect ();
	hc.disconnect ();
	EXPECT_EQ (Announced ({ { 3, "Kept" }, { 7, "Other" } }), told) << "each occupied slot once, in order";

	std::vector<Kiln::ID> loaded;
	std::vector<Kiln::ID> const slots = li->lua_slots ();
	for (size_t i = 0; i < made.size (); ++i) {
		std::string name, script;
		LuaSignal::Set signals;
		SORREL::LuaScriptParamList args;
		/* the hook's text has no description, so the read-back says false
		 * while still giving its signals */
		bool const there = std::find (slots.begin (), slots.end (), made[i]) != slots.end ();
		EXPECT_EQ (rows[i].loaded, there) << i;
		if (there) {
			li->lua_slot (made[i], name, script, signals, args);
			EXPECT_EQ (rows[i].as, signals) << i;
			loaded.push_back (made[i]);
		}
	}
	// Compares order too: the hooks are announced in the order of the file.
	EXPECT_EQ (loaded, hooks_told) << "each loaded hook announced once";
}

std::string
base64 (std::string const& text)
{
	gchar* b = g_base64_encode (reinterpret_cast<guchar const*> (text.data ()), text.size ());
	// Copied before the buffer that GLib allocated is freed.
	std::string const r (b);
	g_free (b);
	return r;
}

/* a scripts file's hook element holding the given state */
XMLNode*
hook_element (Kiln::ID const& id, std::string const& name, std::string const& state)
{
	// The element is allocated here and belongs to the caller, who either holds it in a unique_ptr
	// or gives it to a parent with add_child_nocopy.
	XMLNode* h = new XMLNode ("LuaCallback");
	h->set_property ("lua", "Lua 5.3");
	h->set_property ("id", id.to_s ());
	h->set_property ("name", name);
	h->set_property ("signals", LuaSignal::Set ().set (LuaSignal::Xrun).to_string ());
	// The state is Lua text and goes into the file encoded as base64, so tests can write states
	// the program itself would not save.
	h->add_content (base64 (state));
	return h;
}

/* what is written on standard error meanwhile */
struct StandardError {
	std::ostringstream text;
	// Needs text to be constructed first, so the order of these two members matters. The
	// destructor gives std::cerr its old buffer back before text is destroyed, so the stream is
	// not left with a dead one. Only what goes through std::cerr is caught.
	std::streambuf* const was = std::cerr.rdbuf (text.rdbuf ());
	~StandardError () { std::cerr.rdbuf (was); }
};

/* saved hook states that do not give a runnable hook */
struct Unrestorable {
	// In order: a state that is not valid Lua, a record without a script, a script whose factory
	// raises an error, and a script that does not parse. An empty "said" is found in every text,
	// so for those rows only the "LuaException:" prefix is really checked.
	char const* state;
	char const* said; /* on standard error after "LuaException:" */
} const unrestorable[] = {
	{ "s = {", "" },
	{ "s = { n = 'No script' }", "no hook record" },
	{ "s = { n = 'Bad', s = 'function factory () error (\"no function\") end', a = {} }", "no function" },
	{ "s = { n = 'Bad', s = 'function factory (', a = {} }", "" },
};

/* A saved hook whose script does not restore is the user's data: it
 * stays in the table, never run nor connected, is written back as it was
 * read, and leaves with its session like any hook. */
TEST_F (LuaHooksTest, AHookWhoseSavedStateDoesNotRestoreIsKeptAndSavedBackUntilItsSessionGoes)
{
	SORREL::Session* s = ui->session ();
	for (Unrestorable const& u : unrestorable) {
		SCOPED_TRACE (u.state);
		Kiln::ID const id;
		std::unique_ptr<XMLNode> element (hook_element (id, "Broken", u.state));
		std::unique_ptr<LuaCallback> cb;
		{
			StandardError err;
			// The constructor must report the bad state and still leave an object; an exception
			// here would lose the saved hook.
			ASSERT_NO_THROW (cb.reset (new LuaCallback (s, *element)));
			std::string const said = err.text.str ();
			EXPECT_EQ (0u, said.find ("LuaException:")) << said;
			EXPECT_NE (std::string::npos, said.find (u.said)) << said;
		}
		EXPECT_EQ (id, cb->id ());
		EXPECT_EQ ("Broken", cb->name ());
		// Counts the requests to be dropped: none may come while the session is there, and exactly
		// one when it goes.
		int drops = 0;
		Kiln::ScopedConnection dc;
		cb->DropRequested.connect_same_thread (dc, [&drops] { ++drops; });
		cb->set_session (s);
		std::string name, script;
		LuaSignal::Set signals;
		SORREL::LuaScriptParamList args;
		EXPECT_FALSE (cb->lua_slot (name, script, signals, args)) << "nothing to run or edit";
		EXPECT_EQ (0, drops) << "attached again, it stays";

		// get_state returns a reference to a node that the caller owns, hence the unique_ptr
		// around its address.
		std::unique_ptr<XMLNode> state (&cb->get_state ());
		EXPECT_EQ (element->child_content (), state->child_content ()) << "written back as it was read";
		for (char const* p : { "id", "name", "signals", "lua" }) {
			EXPECT_EQ (element->property (p)->value (), state->property (p)->value ()) << p;
		}
		cb->session_going_away ();
		EXPECT_EQ (1, drops) << "it goes with its session";
	}

	/* in the program: loaded beside a working hook, kept across a save */
	Kiln::ID const good, broken;
	XMLNode root ("UIScripts");
	root.add_child_nocopy (li->get_action_state ());
	XMLNode* hooks = root.add_child ("ActionHooks");
	hooks->add_child_nocopy (*hook_element (good, "Good", "s = { n = 'Good', s = [[" + hook_on ("Xrun") + "]] }"));
	// The pointer stays valid to the end of the test because root owns the element, and so it can
	// be compared with what is written later.
	XMLNode* const kept = hooks->add_child_nocopy (*hook_element (broken, "Broken", unrestorable[2].state));
	XMLTree tree;
	// The tree gets a copy of its own to keep, so root and the element behind kept are not given
	// away.
	tree.set_root (new XMLNode (root));
	ASSERT_TRUE (tree.write (ui_scripts ()));
	{
		// Loading the broken hook reports an error; it is caught here so that it does not show up
		// in the test's output.
		StandardError err;
		li->set_session (s);
	}
	run_pending ();
	EXPECT_EQ ((std::vector<Kiln::ID> { good, broken }), li->lua_slots ());
	ASSERT_EQ (0, li->save_state ());
	std::string const saved = read_file (ui_scripts ());
	XMLTree back;
	ASSERT_TRUE (back.read (ui_scripts ()));
	XMLNodeList const written = back.root ()->children ().back ()->children ();
	ASSERT_EQ (2u, written.size ());
	XMLNode const& again = *written.back ();
	EXPECT_EQ (kept->child_content (), again.child_content ()) << "written back as it was read";
	for (char const* p : { "id", "name", "signals" }) {
		EXPECT_EQ (kept->property (p)->value (), again.property (p)->value ()) << p;
	}

	/* the hooks leave with the session and the next one reads them again */
	std::vector<std::pair<Kiln::ID, std::string>> told;
	sigc::connection c = li->HookSlotChanged.connect (
		[&told] (Kiln::ID id, std::string n, LuaSignal::Set) { told.emplace_back (id, n); });
	// The session is saved first, so that closing it does not ask about unsaved changes.
	ASSERT_EQ (0, s->state ().save_state (""));
	{
		StandardError err;
		ASSERT_NO_FATAL_FAILURE (reload_session ());
	}
	run_pending ();
	c.disconnect ();
	EXPECT_NE (told.end (), std::find (told.begin (), told.end (), std::make_pair (broken, std::string ())))
		<< "dropped with the session";
	ASSERT_FALSE (told.empty ());
	// The broken hook comes after the good one in the file, so its return is the last thing
	// announced.
	EXPECT_EQ (std::make_pair (broken, std::string ("Broken")), told.back ()) << "and back with the next";
	EXPECT_EQ ((std::vector<Kiln::ID> { good, broken }), li->lua_slots ());
	EXPECT_EQ (saved, read_file (ui_scripts ())) << "the session's end does not rewrite the file";
}

/* Leaving the session is the GUI thread's business: from another thread
 * it is a programming error that ends the program at once. */
TEST_F (LuaHooksTest, TheSessionGoingAwayOutsideTheGuiThreadEndsTheProgram)
{
	LuaCallback cb (0, "Hook", hook_on ("Xrun"), LuaSignal::Set ().set (LuaSignal::Xrun), {});
	// In this style the child process is forked from the running test and goes straight to the
	// statement, with the window and the session as they are here.
	GTEST_FLAG_SET (death_test_style, "fast");
	// The program ends in the child process only, so the object and the hooks of this process are
	// untouched and the next check can follow.
	EXPECT_DEATH (std::thread ([&cb] { cb.session_going_away (); }).join (),
		      "programming error: LuaCallback::session_going_away outside the GUI thread");
	EXPECT_DEATH (std::thread ([this] { li->session_going_away (); }).join (),
		      "programming error: LuaInstance::session_going_away outside the GUI thread");
}

/* Ending the session empties the slots (each one announced empty, slot 0
 * first) and stops the timer signals without touching the scripts file;
 * the next session reads the file again, and the hooks that left with the
 * old session come back with their ids. */
TEST_F (LuaHooksTest, TheSessionGoingAwayEmptiesTheSlotsAndTheNextOneReadsTheFileAgain)
{
	ASSERT_TRUE (li->set_lua_action (3, "Kept", "function factory () return function () end end"));
	ASSERT_TRUE (li->register_lua_slot ("Counter", counting_hook, counter_args ()));
	Kiln::ID const id = li->lua_slots ().at (0);
	// Read without a call of save_state: setting the action and registering the hook have already
	// written the file.
	std::string const saved = Glib::file_get_contents (ui_scripts ());

	Announced told;
	sigc::connection c =
		li->ActionSlotChanged.connect ([&told] (int i, std::string n) { told.emplace_back (i, n); });
	int seconds = 0;
	Kiln::ScopedConnection sc;
	li->LuaTimerS.connect_same_thread (sc, [&seconds] { ++seconds; });
	// The timer has to be seen running first, or its silence later would mean nothing.
	ASSERT_TRUE (run_until ([&seconds] { return seconds > 0; }));

	li->session_going_away ();
	// All 32 slots are announced, the 31 that were empty already included.
	ASSERT_EQ (32u, told.size ());
	for (int i = 0; i < 32; ++i) {
		EXPECT_EQ (std::make_pair (i, std::string ()), told[i]);
	}
	std::string name;
	EXPECT_FALSE (li->lua_action_name (3, name));
	EXPECT_EQ (saved, Glib::file_get_contents (ui_scripts ())) << "emptied, not taken out of the file";
	int const stopped_at = seconds;
	int ticks = 0;
	// Five ticks of the rapid timer serve as a measured wait. The Lua timers run at the same rate,
	// so one that still ran would have raised the count by then.
	sigc::connection t = Timers::rapid_connect ([&ticks] { ++ticks; });
	ASSERT_TRUE (run_until ([&ticks] { return ticks >= 5; }));
	t.disconnect ();
	EXPECT_EQ (stopped_at, seconds) << "no timer signal without a session";

	told.clear ();
	li->set_session (ui->session ());
	ASSERT_TRUE (li->lua_action_name (3, name));
	EXPECT_EQ ("Kept", name);
	// Loading announces only the slot that is occupied, unlike emptying, which announces them all.
	EXPECT_EQ (Announced ({ { 3, "Kept" } }), told);
	EXPECT_TRUE (run_until ([&] { return seconds > stopped_at; })) << "the timers run again";

	/* saved: no question whether to keep the changes */
	ASSERT_EQ (0, ui->session ()->state ().save_state (""));
	ASSERT_NO_FATAL_FAILURE (reload_session ());
	// True when the counting hook is the only one and has its old id.
	auto back = [this, id] {
		std::vector<Kiln::ID> const v = li->lua_slots ();
		return v.size () == 1 && v[0] == id;
	};
	ASSERT_TRUE (run_until (back));
	// Runs what the old session left queued and then looks again. A drop request from the old hook
	// names the same id and could otherwise take away the new one after the first check had
	// passed.
	run_pending ();
	EXPECT_TRUE (back ()) << "the old hook's late drop leaves the new one";
	EXPECT_EQ (std::vector<std::string> ({ "Counter" }), li->lua_slot_names ());
	ASSERT_TRUE (li->lua_action_name (3, name));
	EXPECT_EQ ("Kept", name);
	c.disconnect ();
}

/* A user without a scripts file finds the program's Mixer Screenshot
 * script in slot 0, and it saves a picture of the mixer. */
TEST_F (LuaHooksTest, WithoutAScriptsFileSlotZeroGetsTheMixerScreenshotScript)
{
	g_unlink (ui_scripts ().c_str ());
	SORREL::LuaScripting::instance ().refresh ();
	Announced told;
	sigc::connection c =
		li->ActionSlotChanged.connect ([&told] (int i, std::string n) { told.emplace_back (i, n); });
	// The answer is -1 because no file was read, even though slot 0 is filled on the way.
	EXPECT_EQ (-1, li->load_state ());
	c.disconnect ();
	std::string name, script;
	SORREL::LuaScriptParamList args;
	ASSERT_TRUE (li->lua_action (0, name, script, args));
	EXPECT_EQ ("Mixer Screenshot", name);
	EXPECT_EQ (Announced ({ { 0, "Mixer Screenshot" } }), told);
	EXPECT_TRUE (exists (ui_scripts ())) << "the seeded slot is saved";
	/* the slot was given the script's origin, which it does not declare */
	std::unique_ptr<XMLNode> state (&li->get_action_state ());
	gsize n = 0;
	guchar* text = g_base64_decode (state->child_content ().c_str (), &n);
	// The decoded bytes carry no terminating zero, so the string is made with the length that GLib
	// returned.
	std::string const saved (reinterpret_cast<char const*> (text), n);
	g_free (text);
	EXPECT_NE (std::string::npos, saved.find ("x-script-origin")) << saved;
	EXPECT_NE (std::string::npos, saved.find ("mixer_screenshot.lua")) << saved;

	std::string const png = Glib::build_filename (ui->session ()->path (), "mixer.png");
	g_unlink (png.c_str ());
	Answers a;
	// The one expected dialog is answered with accept and left otherwise unchanged, so the picture
	// goes to the file name it proposes.
	a.steps = { { false, Gtk::RESPONSE_ACCEPT, [] (GtkWidget* d) {
			     ASSERT_TRUE (dynamic_cast<LuaDialog::Dialog*> (Glib::wrap (GTK_WINDOW (d))));
		     } } };
	a.start ();
	li->call_action (0);
	// Checked before the file, so that a dialog that never came is not mistaken for a picture that
	// was not saved.
	ASSERT_EQ (1u, a.done);
	ASSERT_TRUE (exists (png)) << "saved where the dialog proposed";
	// A PNG file begins with the byte 0x89 and the letters PNG, so finding them at position 0
	// shows that a picture was written and not just an empty file.
	EXPECT_EQ (0u, read_file (png).find ("\x89PNG"));
	g_unlink (png.c_str ());
}

/* The scripts file is found along the configuration path (a folder the
 * installation gives, when the user has none of its own); what changes
 * after is written to the user's own file. */
TEST_F (LuaHooksTest, AScriptsFileOfTheConfigurationPathIsReadAndTheUsersOwnWritten)
{
	ASSERT_TRUE (li->set_lua_action (5, "Shared", "function factory () return function () end end"));
	// Setting the action has written the user's file, which makes a valid text for the shared
	// folder without building one by hand.
	std::string const text = Glib::file_get_contents (ui_scripts ());
	li->remove_lua_action (5);
	std::string const shared = Glib::build_filename (home, "shared-config");
	write_file (Glib::build_filename (shared, "ui_scripts"), text);
	// With the user's own file gone, the search has to go on to the configuration path.
	g_unlink (ui_scripts ().c_str ());
	std::string const path_before = getenv ("SORREL_CONFIG_PATH");
	// The shared folder is put in front of the folders already listed, so its file is the first
	// one found there.
	setenv ("SORREL_CONFIG_PATH", (shared + ":" + path_before).c_str (), 1);
	int const loaded = li->load_state ();
	// Put back before the result is checked, since a failing ASSERT leaves the test at once and
	// the changed path would stay for the tests after it.
	setenv ("SORREL_CONFIG_PATH", path_before.c_str (), 1);
	EXPECT_EQ (0, loaded);
	std::string name;
	ASSERT_TRUE (li->lua_action_name (5, name));
	EXPECT_EQ ("Shared", name);
	EXPECT_FALSE (li->lua_action_name (0, name)) << "nothing seeded: there was a file";

	// A change after loading from the shared folder: it must create the user's own file again and
	// leave the shared text alone.
	ASSERT_TRUE (li->set_lua_action (6, "Mine", "function factory () return function () end end"));
	EXPECT_TRUE (exists (ui_scripts ()));
	EXPECT_EQ (text, read_file (Glib::build_filename (shared, "ui_scripts"))) << "the shared file stays as it was";
}

} // namespace
