/* Hooks on the route-group, new routes, plug-in list, disk, engine, session range and
 * region, export, isolate, monitoring, arming and rewiring signals of a running program: each emission reaches the hook
 * in the GUI thread with the signal's own arguments and the object that emitted it. */
#include <glib/gstdio.h>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "scripting/lua_instance.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/disk_reader.h"
#include "sorrel/export_handler.h"
#include "sorrel/io.h"
#include "sorrel/location.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_route_groups.h"
#include "sorrel/session_routes.h"
#include "sorrel/silent_file_source.h"

#include "tests/frame_fixture.h"

namespace {

// Registers Lua hooks with the program's LuaInstance, causes the signals they listen to and reads
// back what they wrote. A hook runs in another interpreter and later than the emission, so the two
// sides meet in a log file: the script appends a line to it, logged returns its text, and
// run_until spins the GUI loop until that text is the expected one. Comparing the whole text
// checks order as well as content. TearDown unregisters the hooks and deletes the log, so that no
// test writes into the next one's.
class LuaHookSignalsTest : public MainWindowTest
{
protected:
	// Lies in the test's home folder and reaches the scripts as the value of their "path"
	// argument.
	std::string const log = Glib::build_filename (home, "hook_signals");

	void SetUp () { g_unlink (log.c_str ()); }

	void TearDown ()
	{
		LuaInstance* li = LuaInstance::instance ();
		for (Kiln::ID const& id : li->lua_slots ()) {
			li->unregister_lua_slot (id);
		}
		g_unlink (log.c_str ());
	}

	// A log that does not exist reads as empty text, so "the hook was not called" can be tested by
	// comparing with "".
	std::string logged () const
	{
		try {
			return Glib::file_get_contents (log);
		} catch (Glib::FileError const&) {
			return std::string (); /* not written yet */
		}
	}
};

TEST_F (LuaHookSignalsTest, RouteGroupPluginListAndDiskSignalsReachTheHookWithTheirArguments)
{
	// The parameter's name is the key under which the script finds the value, here args['path'].
	SORREL::LuaScriptParamPtr p (new SORREL::LuaScriptParam ("path", "", log, false, false));
	// The signals function tells which signals the hook wants, and factory returns the function
	// called for each emission. That function opens the log in append mode, so the lines stand in
	// the order of the calls. In the RouteAdded branch it also sets a[1] to nil after reading the
	// names, which the test uses further down to show that a script cannot take a route out of the
	// session that way.
	ASSERT_TRUE (LuaInstance::instance ()->register_lua_slot (
		"Groups",
		"function signals () return LuaSignal.Set ():add ({ [LuaSignal.RouteGroupAdded] = true,\n"
		"  [LuaSignal.RouteAddedToRouteGroup] = true, [LuaSignal.PluginListChanged] = true,\n"
		"  [LuaSignal.DiskUnderrun] = true, [LuaSignal.EngineDeviceListChanged] = true,\n"
		"  [LuaSignal.RouteAdded] = true }) end\n"
		"function factory (args) return function (signal, obj, a, b)\n"
		"  local f = io.open (args['path'], 'a')\n"
		"  if signal == LuaSignal.RouteGroupAdded then f:write ('added ' .. a:name () .. '\\n')\n"
		"  elseif signal == LuaSignal.RouteAddedToRouteGroup then\n"
		"    f:write ('joined ' .. a:name () .. ' ' .. b:name () .. '\\n')\n"
		"  elseif signal == LuaSignal.PluginListChanged then f:write ('plugins ' .. tostring (obj) .. '\\n')\n"
		"  elseif signal == LuaSignal.DiskUnderrun then f:write ('underrun\\n')\n"
		"  elseif signal == LuaSignal.EngineDeviceListChanged then\n"
		"    f:write ('devices running ' .. tostring (obj:running ()) .. '\\n')\n"
		"  elseif signal == LuaSignal.RouteAdded then\n"
		"    local names = {} for _, r in ipairs (a) do names[#names + 1] = r:name () end\n"
		"    a[1] = nil\n"
		"    f:write ('routes ' .. obj:name () .. ' ' .. table.concat (names, ',') .. '\\n') end\n"
		"  f:close ()\n"
		"end end\n",
		SORREL::LuaScriptParamList { p }));

	SORREL::Session* s = ui->session ();
	SORREL::RouteGroup* g = new SORREL::RouteGroup (*s, "Drums");
	s->groups ().add_route_group (g);
	// Waited for before the track is made, so that this line is in the log before the ones that
	// follow.
	ASSERT_TRUE (run_until ([this] { return logged () == "added Drums\n"; })) << logged ();

	std::list<boost::shared_ptr<SORREL::AudioTrack>> tracks = s->routes ().new_audio_track (1, 2, 0, 1, "Kick");
	ASSERT_EQ (1u, tracks.size ());
	g->add (tracks.front ());
	// Making the track gives the "routes" line and adding it to the group the "joined" line, in
	// that order. The name is asked of the track instead of written out as "Kick".
	std::string const joined = "added Drums\nroutes " + s->name () + " " + tracks.front ()->name () +
				   "\njoined Drums " + tracks.front ()->name () + "\n";
	EXPECT_TRUE (run_until ([&] { return logged () == joined; })) << logged ();

	// These three signals are emitted directly, so no plug-in scan, disk trouble or device change
	// has to be staged. Their lines are added to the text already in the log.
	SORREL::PluginManager::instance ().PluginListChanged (); /* EMIT SIGNAL */
	SORREL::DiskReader::Underrun ();                         /* EMIT SIGNAL */
	SORREL::AudioEngine::instance ()->DeviceListChanged ();  /* EMIT SIGNAL */
	EXPECT_TRUE (run_until ([&] { return logged () == joined + "plugins nil\nunderrun\ndevices running true\n"; }))
		<< logged () << ": class signals give no object, the engine's give the engine";

	EXPECT_TRUE (s->routes ().route_by_name (tracks.front ()->name ())) << "the hook's list was a copy";

	s->routes ().remove_route (tracks.front ());
	s->groups ().remove_route_group (g);
}

TEST_F (LuaHookSignalsTest, SessionRangeAndRegionPropertySignalsReachTheHook)
{
	SORREL::Session* s = ui->session ();
	// A session may have no range yet; it then gets one from 0 to 96000, so that there is a start
	// and an end to move.
	if (!s->locations ()->session_range_location ()) {
		s->ranges ().maybe_update_session_range (0, 96000);
	}
	SORREL::Location* range = s->locations ()->session_range_location ();
	ASSERT_TRUE (range);
	// Kept so that the range can be put back at the end and the session leaves the test as it
	// came.
	SORREL::samplepos_t const was_start = range->start (), was_end = range->end ();
	boost::shared_ptr<SORREL::Source> quiet (
		new SORREL::SilentFileSource (*s, "quiet", "/nowhere/quiet.wav", 48000, 48000, true));
	boost::shared_ptr<SORREL::AudioRegion> region =
		SORREL::AudioRegion::create (*s, SORREL::Region::SourceList { quiet }, "Hum");

	// Registered only once the range and the region exist, so that making them calls no hook.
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

	// Never added to the session's locations, so its changes must not pass for those of the
	// session range.
	SORREL::Location other (*s, 0, 48000, "other", SORREL::Location::IsRangeMarker);
	// One change and the log it must leave. With a range of 0 to 96000, moving the start by 4800
	// must log "start 4800" and moving the end "end 100800".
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
		// The log starts empty for each case, because the comparison is with the whole file.
		g_unlink (log.c_str ());
		c.emit ();
		if (c.logged.empty ()) {
			// Waiting for an empty log would succeed at once, so the pending events are run first
			// and only then is the log looked at.
			run_pending ();
			EXPECT_EQ ("", logged ());
		} else {
			EXPECT_TRUE (run_until ([&] { return logged () == c.logged; })) << logged ();
		}
	}
	range->set (was_start, was_end);
}

/* an export of the master's first output over [0, 4800) into the folder */
void
export_master (SORREL::Session& s, std::string const& folder, std::string const& label)
{
	SORREL::ExportHandlerPtr h = SORREL::get_export_handler (s);
	// Drops what an earlier use left configured in the handler, so that only the configuration
	// added below is exported.
	h->reset ();
	SORREL::ExportTimespanPtr span = h->add_timespan ();
	span->set_range (0, 4800);
	span->set_name ("hooked");
	SORREL::ExportChannelConfigPtr channels = h->add_channel_config ();
	SORREL::PortExportChannel* c = new SORREL::PortExportChannel ();
	// The port is put into the channel through c before the channel is handed over as an
	// ExportChannelPtr.
	c->add_port (s.routes ().master_out ()->output ()->audio (0));
	channels->register_channel (SORREL::ExportChannelPtr (c));
	SORREL::ExportFilenamePtr name = h->add_filename ();
	name->set_folder (folder);
	name->set_label (label);
	name->include_label = true;
	h->add_export_config (span, channels, h->add_format (), name, SORREL::BroadcastInfoPtr ());
	// Waits only for an export that started. If it did not, the function just returns, and the
	// caller notices because the "exported" line does not come.
	if (h->do_export () == 0) {
		h->wait ();
	}
}

TEST_F (LuaHookSignalsTest, ExportIsolateMonitorArmAndRewiringReachTheHook)
{
	SORREL::Session* s = ui->session ();
	std::list<boost::shared_ptr<SORREL::AudioTrack>> tracks = s->routes ().new_audio_track (1, 2, 0, 1, "Hooked");
	ASSERT_EQ (1u, tracks.size ());
	boost::shared_ptr<SORREL::AudioTrack> t = tracks.front ();
	// The full port name, needed both to connect the input below and to disconnect it at the end.
	std::string const in = t->input ()->audio (0)->full_name ();

	SORREL::LuaScriptParamPtr p (new SORREL::LuaScriptParam ("path", "", log, false, false));
	// One function serves six signals and picks the word from a table keyed by signal number. A
	// hook without an object writes "nil" in its place, and a and b are written only when a is
	// there. Arming therefore gives "armed" and the session's name, while the export gives
	// "exported nil hooked" and the path of the file.
	ASSERT_TRUE (LuaInstance::instance ()->register_lua_slot (
		"States",
		"function signals () return LuaSignal.Set ():add ({ [LuaSignal.Exported] = true,\n"
		"  [LuaSignal.IsolatedChanged] = true, [LuaSignal.MonitorChanged] = true,\n"
		"  [LuaSignal.RecordArmStateChanged] = true, [LuaSignal.RoutesReconnected] = true,\n"
		"  [LuaSignal.LocationsModified] = true }) end\n"
		"function factory (args) return function (signal, obj, a, b)\n"
		"  local f = io.open (args['path'], 'a')\n"
		"  local names = { [LuaSignal.Exported] = 'exported', [LuaSignal.IsolatedChanged] = 'isolated',\n"
		"    [LuaSignal.MonitorChanged] = 'monitor', [LuaSignal.RecordArmStateChanged] = 'armed',\n"
		"    [LuaSignal.RoutesReconnected] = 'rewired', [LuaSignal.LocationsModified] = 'locations' }\n"
		"  f:write (names[signal] .. ' ' .. (obj and obj:name () or 'nil'))\n"
		"  if a then f:write (' ' .. a .. ' ' .. b) end\n"
		"  f:write ('\\n')\n"
		"  f:close ()\n"
		"end end\n",
		SORREL::LuaScriptParamList { p }));

	std::string const session = s->name ();
	// Made outside the cases because two of them share it: one adds it and the next removes the
	// same object.
	SORREL::Location* mark = new SORREL::Location (*s, 4800, 4800, "hooked", SORREL::Location::IsMark);
	struct Case {
		char const* what;
		std::function<void ()> act;
		std::string logged;
	} const cases[] = {
		{ "isolate a track", [&] { t->solo_isolate_control ()->set_value (1.0); },
		  "isolated " + session + "\n" },
		{ "arm it", [&] { t->rec_enable_control ()->set_value (1.0); }, "armed " + session + "\n" },
		{ "monitor its input", [&] { t->monitoring_control ()->set_value (SORREL::MonitorInput); },
		  "monitor " + session + "\n" },
		{ "connect its input", [&] { SORREL::AudioEngine::instance ()->connect (in, "system:capture_2"); },
		  "rewired " + session + "\n" },
		{ "add a mark", [&] { s->locations ()->add (mark); }, "locations " + session + "\n" },
		{ "remove it", [&] { s->locations ()->remove (mark); }, "locations " + session + "\n" },
		{ "export", [&] { export_master (*s, home, "hook"); },
		  "exported nil hooked " + Glib::build_filename (home, "hook.wav") + "\n" },
	};
	// The cases run on the same track and in this order: the mark has to be added before it can be
	// removed. The log is deleted before each, so a line from an earlier case cannot satisfy a
	// later one.
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		g_unlink (log.c_str ());
		c.act ();
		EXPECT_TRUE (run_until ([&] { return logged () == c.logged; })) << logged ();
	}
	// Undoes the connection and the arming before the track goes, and the exported file is deleted
	// after it.
	SORREL::AudioEngine::instance ()->disconnect (in, "system:capture_2");
	t->rec_enable_control ()->set_value (0.0);
	s->routes ().remove_route (t);
	g_unlink (Glib::build_filename (home, "hook.wav").c_str ());
}

} // namespace
