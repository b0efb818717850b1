/* Hooks on the route-group, plug-in list, disk and engine signals of a running
 * program: each emission reaches the hook in the GUI thread with the
 * signal's own arguments and the object that emitted it. */
#include <glib/gstdio.h>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "scripting/lua_instance.h"
#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/disk_reader.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"

#include "frame_fixture.h"

namespace {

class LuaHookSignalsTest : public MainWindowTest
{
protected:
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
	SORREL::LuaScriptParamPtr p (new SORREL::LuaScriptParam ("path", "", log, false, false));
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
	ASSERT_TRUE (run_until ([this] { return logged () == "added Drums\n"; })) << logged ();

	std::list<boost::shared_ptr<SORREL::AudioTrack>> tracks = s->new_audio_track (1, 2, 0, 1, "Kick");
	ASSERT_EQ (1u, tracks.size ());
	g->add (tracks.front ());
	std::string const joined = "added Drums\njoined Drums " + tracks.front ()->name () + "\n";
	EXPECT_TRUE (run_until ([&] { return logged () == joined; })) << logged ();

	SORREL::PluginManager::instance ().PluginListChanged (); /* EMIT SIGNAL */
	SORREL::DiskReader::Underrun ();                         /* EMIT SIGNAL */
	SORREL::AudioEngine::instance ()->DeviceListChanged ();  /* EMIT SIGNAL */
	EXPECT_TRUE (run_until ([&] { return logged () == joined + "plugins nil\nunderrun\ndevices running true\n"; }))
		<< logged () << ": class signals give no object, the engine's give the engine";

	s->remove_route (tracks.front ());
	s->remove_route_group (g);
}

} // namespace
