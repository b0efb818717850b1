/* Hooks on the route-group, plug-in list, disk, engine, session range and
 * region signals of a running program: each emission reaches the hook in the GUI thread with the
 * signal's own arguments and the object that emitted it. */
#include <glib/gstdio.h>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "scripting/lua_instance.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/disk_reader.h"
#include "sorrel/location.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/silent_file_source.h"

#include "frame_fixture.h"

namespace {

// Each test registers a Lua hook that appends one line per signal to a log file, then compares the
// whole file with the text it expects. That checks arguments, order and number of calls together.
class LuaHookSignalsTest : public MainWindowTest
{
protected:
	// home is filled in by SetUpTestSuite, which runs before the fixture object is built.
	std::string const log = Glib::build_filename (home, "hook_signals");

	void SetUp () { g_unlink (log.c_str ()); }

	void TearDown ()
	{
		LuaInstance* li = LuaInstance::instance ();
		// LuaInstance outlives the test, so a hook left registered would go on writing to the same
		// log during the next one.
		for (Kiln::ID const& id : li->lua_slots ()) {
			li->unregister_lua_slot (id);
		}
		g_unlink (log.c_str ());
	}

	// A missing file makes file_get_contents throw; it reads as empty, meaning that no hook has
	// written yet.
	std::string logged () const
	{
		try {
			return Glib::file_get_contents (log);
		} catch (...) {
			return std::string ();
		}
	}
};

TEST_F (LuaHookSignalsTest, RouteGroupPluginListAndDiskSignalsReachTheHookWithTheirArguments)
{
	// Hands the log's path to the script, which reads it as args['path'].
	SORREL::LuaScriptParamPtr p (new SORREL::LuaScriptParam ("path", "", log, false, false));
	// signals names what to listen to and factory returns the hook itself. The hook opens the file
	// for appending and closes it on every call, so its lines are on disk when the test reads
	// them.
	ASSERT_TRUE (LuaInstance::instance ()->register_lua_slot (
		"Groups",
		"function signals () return LuaSignal.Set ():add ({ [LuaSignal.RouteGroupAdded] = true,\n"
		"  [LuaSignal.RouteAddedToRouteGroup] = true, [LuaSignal.PluginListChanged] = true,\n"
		"  [LuaSignal.DiskUnderrun] = true, [LuaSignal.EngineDeviceListChanged] = true }) end\n"
		"function factory (args) return function (signal, obj, a, b)\n"
		"  local f = io.open (args['path'], 'a')\n"
		"  if signal == LuaSignal.RouteGroupAdded then f:write ('added ' .. a:name () .. '\\n')\n"
		"  elseif signal == LuaSignal.RouteAddedToRouteGroup then\n"
		"    f:write ('joined ' .. a:name () .. ' ' .. b:name () .. '\\n')\n"
		"  elseif signal == LuaSignal.PluginListChanged then f:write ('plugins ' .. tostring (obj) .. '\\n')\n"
		"  elseif signal == LuaSignal.DiskUnderrun then f:write ('underrun\\n')\n"
		"  elseif signal == LuaSignal.EngineDeviceListChanged then\n"
		"    f:write ('devices running ' .. tostring (obj:running ()) .. '\\n') end\n"
		"  f:close ()\n"
		"end end\n",
		SORREL::LuaScriptParamList { p }));

	SORREL::Session* s = ui->session ();
	SORREL::RouteGroup* g = new SORREL::RouteGroup (*s, "Drums");
	s->add_route_group (g);
	// Waiting here fixes the order of the log: the group's line is in before the track joins.
	ASSERT_TRUE (run_until ([this] { return logged () == "added Drums\n"; })) << logged ();

	std::list<boost::shared_ptr<SORREL::AudioTrack>> tracks = s->new_audio_track (1, 2, 0, 1, "Kick");
	ASSERT_EQ (1u, tracks.size ());
	g->add (tracks.front ());
	// Uses the name the track really got, which need not be exactly the "Kick" asked for.
	std::string const joined = "added Drums\njoined Drums " + tracks.front ()->name () + "\n";
	EXPECT_TRUE (run_until ([&] { return logged () == joined; })) << logged ();

	// Emitted by hand, so no plug-in scan, disk trouble or device change is needed. The single
	// wait below covers all three lines and their order.
	SORREL::PluginManager::instance ().PluginListChanged (); /* EMIT SIGNAL */
	SORREL::DiskReader::Underrun ();                         /* EMIT SIGNAL */
	SORREL::AudioEngine::instance ()->DeviceListChanged ();  /* EMIT SIGNAL */
	EXPECT_TRUE (run_until ([&] { return logged () == joined + "plugins nil\nunderrun\ndevices running true\n"; }))
		<< logged () << ": class signals give no object, the engine's give the engine";

	// The session is shared with other tests, so the track and the group are taken out again.
	s->remove_route (tracks.front ());
	s->remove_route_group (g);
}

TEST_F (LuaHookSignalsTest, SessionRangeAndRegionPropertySignalsReachTheHook)
{
	SORREL::Session* s = ui->session ();
	// A session may have no range yet; one is made only in that case, as the cases below move its
	// ends.
	if (!s->locations ()->session_range_location ()) {
		s->maybe_update_session_range (0, 96000);
	}
	SORREL::Location* range = s->locations ()->session_range_location ();
	ASSERT_TRUE (range);
	SORREL::samplepos_t const was_start = range->start (), was_end = range->end ();
	// A silent source gives the region something to refer to without an audio file on disk.
	boost::shared_ptr<SORREL::Source> quiet (
		new SORREL::SilentFileSource (*s, "quiet", "/nowhere/quiet.wav", 48000, 48000, true));
	boost::shared_ptr<SORREL::AudioRegion> region =
		SORREL::AudioRegion::create (*s, SORREL::Region::SourceList { quiet }, "Hum");

	SORREL::LuaScriptParamPtr p (new SORREL::LuaScriptParam ("path", "", log, false, false));
	ASSERT_TRUE (LuaInstance::instance ()->register_lua_slot (
		"Ranges",
		"function signals () return LuaSignal.Set ():add ({ [LuaSignal.StartTimeChanged] = true,\n"
		"  [LuaSignal.EndTimeChanged] = true, [LuaSignal.RegionPropertyChanged] = true }) end\n"
		"function factory (args) return function (signal, obj, a, b)\n"
		"  local f = io.open (args['path'], 'a')\n"
		"  if signal == LuaSignal.StartTimeChanged then f:write ('start ' .. a .. '\\n')\n"
		"  elseif signal == LuaSignal.EndTimeChanged then f:write ('end ' .. a .. '\\n')\n"
		"  elseif signal == LuaSignal.RegionPropertyChanged then\n"
		"    f:write ('region ' .. a:name () .. ' ' .. type (b) .. '\\n') end\n"
		"  f:close ()\n"
		"end end\n",
		SORREL::LuaScriptParamList { p }));

	// An ordinary range marker, to show that moving it does not count as a change of the session's
	// range.
	SORREL::Location other (*s, 0, 48000, "other", SORREL::Location::IsRangeMarker);
	// Pairs an action with the exact log it must leave. With a session range of 0 to 96000, the
	// first two cases expect "start 4800" and "end 100800".
	struct Case {
		char const* what;
		std::function<void ()> emit;
		std::string logged; /* empty: the hook is not called */
	} const cases[] = {
		{ "the range's start", [&] { range->set_start (was_start + 4800); },
		  "start " + std::to_string (was_start + 4800) + "\n" },
		{ "the range's end", [&] { range->set_end (was_end + 4800); },
		  "end " + std::to_string (was_end + 4800) + "\n" },
		{ "a region's property", [&] { region->set_muted (true); }, "region Hum userdata\n" },
		{ "a range that is not the session's", [&] { other.set (2400, 96000); }, "" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		// Clears the log so that each case is compared with its own line alone.
		g_unlink (log.c_str ());
		c.emit ();
		if (c.logged.empty ()) {
			// There is no line to wait for here, so the pending events are run once and the log
			// must still be empty.
			run_pending ();
			EXPECT_EQ ("", logged ());
		} else {
			EXPECT_TRUE (run_until ([&] { return logged () == c.logged; })) << logged ();
		}
	}
	// Puts the shared session's range back where it was.
	range->set (was_start, was_end);
}

} // namespace
