#include "scripting/lua_callback.h"

#include <cstdlib>
#include <iostream>

#include <glib.h>
#include <lua5.3/lua.hpp>

#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/failed_constructor.h"
#include "kiln/xml++.h"
#include "luabridge/luabridge.h"
#include "sorrel/audioengine.h"
#include "sorrel/disk_reader.h"
#include "sorrel/disk_writer.h"
#include "sorrel/location.h"
#include "sorrel/luabindings.h"
#include "sorrel/luastate.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/presentation_info.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/region.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/session_audition.h"
#include "sorrel/session_bundles.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_graph.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_record.h"
#include "sorrel/session_route_groups.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_solo.h"
#include "sorrel/session_state.h"
#include "sorrel/session_transport.h"

#include "config/script_run_bounds.h"
#include "guikit/gtk_ui.h"
#include "scripting/lua_instance.h"
#include "scripting/lua_process.h"

namespace {

std::string
pop_error (lua_State* L)
{
	std::string e = lua_isstring (L, -1) ? lua_tostring (L, -1) : "error without a message";
	lua_pop (L, 1);
	return e;
}

/* Lua's own quoting, so that any text reads back as it was */
std::string
quote (lua_State* L, std::string const& s)
{
	lua_getglobal (L, "string");
	lua_getfield (L, -1, "format");
	lua_pushliteral (L, "%q");
	lua_pushlstring (L, s.data (), s.size ());
	lua_call (L, 2, 1);
	size_t len = 0;
	char const* q = lua_tolstring (L, -1, &len);
	std::string r (q, len);
	lua_pop (L, 2);
	return r;
}

const char* const hook_table = "_mz_hook_function";

} // namespace

bool
install_lua_factory (lua_State* L, std::string const& script, SORREL::LuaScriptParamList const& args, std::string& err,
		     bool icon)
{
	int const top = lua_gettop (L);
	auto fail = [&] (std::string const& e) {
		err = e;
		lua_settop (L, top);
		return false;
	};
	/* source text only: the interpreter does not check compiled chunks */
	if (luaL_loadbufferx (L, script.data (), script.size (), "=script", "t") != LUA_OK) {
		return fail (pop_error (L));
	}
	/* the script's globals go into a table of its own, over the shared ones */
	lua_newtable (L);
	lua_newtable (L);
	lua_getglobal (L, "_G");
	lua_setfield (L, -2, "__index");
	lua_setmetatable (L, -2);
	int const env = lua_gettop (L);
	lua_pushvalue (L, env);
	lua_setupvalue (L, env - 1, 1);
	lua_pushvalue (L, env - 1);
	if (ScriptRunBounds::pcall (L, 0, 0) != LUA_OK) {
		return fail (pop_error (L));
	}
	lua_getfield (L, env, "factory");
	if (!lua_isfunction (L, -1)) {
		return fail ("the script has no factory function");
	}
	{
		luabridge::LuaRef t = luabridge::LuaRef::newTable (L);
		SORREL::LuaScriptParams::params_to_ref (&t, args);
		t.push ();
	}
	if (ScriptRunBounds::pcall (L, 1, 1) != LUA_OK) {
		return fail (pop_error (L));
	}
	if (!lua_isfunction (L, -1)) {
		return fail ("the factory returned no function");
	}
	if (!icon) {
		lua_replace (L, top + 1);
		lua_settop (L, top + 1);
		return true;
	}
	int const action = lua_gettop (L);
	lua_getfield (L, env, "icon");
	if (lua_isfunction (L, -1)) {
		luabridge::LuaRef t = luabridge::LuaRef::newTable (L);
		SORREL::LuaScriptParams::params_to_ref (&t, args);
		t.push ();
		if (ScriptRunBounds::pcall (L, 1, 1) != LUA_OK) {
			return fail (pop_error (L));
		}
	}
	/* anything but a drawing function: the slot draws no icon */
	if (!lua_isfunction (L, -1)) {
		lua_pop (L, 1);
		lua_pushnil (L);
	}
	lua_copy (L, action, top + 1);
	lua_replace (L, top + 2);
	lua_settop (L, top + 2);
	return true;
}

std::string
lua_record_chunk (lua_State* L, char const* var, std::string const& name, std::string const& script,
		  SORREL::LuaScriptParamList const& args)
{
	std::string r = std::string (var) + " = { n = " + quote (L, name) + ", s = " + quote (L, script) + ", a = {";
	for (SORREL::LuaScriptParamPtr const& p : args) {
		if (!p->optional || p->is_set) {
			r += " [" + quote (L, p->name) + "] = " + quote (L, p->value) + ",";
		}
	}
	return r + " } }\n";
}

bool
lua_record_from_table (lua_State* L, std::string& name, std::string& script, SORREL::LuaScriptParamList& args)
{
	if (!lua_istable (L, -1)) {
		return false;
	}
	lua_getfield (L, -1, "n");
	lua_getfield (L, -2, "s");
	bool const ok = lua_type (L, -2) == LUA_TSTRING && lua_type (L, -1) == LUA_TSTRING;
	if (ok) {
		name = lua_tostring (L, -2);
		size_t len = 0;
		char const* s = lua_tolstring (L, -1, &len);
		script.assign (s, len);
	}
	lua_pop (L, 2);
	if (!ok) {
		return false;
	}
	args.clear ();
	if (lua_getfield (L, -1, "a") == LUA_TTABLE) {
		lua_pushnil (L);
		while (lua_next (L, -2)) {
			if (lua_type (L, -2) == LUA_TSTRING && lua_type (L, -1) == LUA_TSTRING) {
				SORREL::LuaScriptParamPtr p (new SORREL::LuaScriptParam (
					lua_tostring (L, -2), "", lua_tostring (L, -1), false, false));
				args.push_back (p);
			}
			lua_pop (L, 1);
		}
	}
	lua_pop (L, 1);
	return true;
}

LuaCallback::LuaCallback (SORREL::Session* s, std::string const& name, std::string const& script,
			  LuaSignal::Set const& signals, SORREL::LuaScriptParamList const& args)
	: SessionHandlePtr ()
	, _id ("0")
	, _name (name)
	, _script (script)
	, _args (args)
	, _signals (signals)
{
	init ();
	install ();
	if (!_installed) {
		throw failed_constructor ();
	}
	_id.reset ();
	set_session (s);
}

LuaCallback::LuaCallback (SORREL::Session* s, XMLNode const& node)
	: SessionHandlePtr ()
	, _id ("0")
{
	std::string id, signals;
	XMLNode const* content = 0;
	for (XMLNode const* c : node.children ()) {
		if (c->is_content ()) {
			content = c;
		}
	}
	if (node.name () != "LuaCallback" || !node.get_property ("signals", signals) || !node.get_property ("id", id) ||
	    !node.get_property ("name", _name) || !content) {
		throw failed_constructor ();
	}
	try {
		_signals = LuaSignal::Set (signals);
	} catch (std::exception const&) {
		throw failed_constructor ();
	}
	_id = Kiln::ID (id);
	init ();

	gsize len = 0;
	guchar* raw = g_base64_decode (content->content ().c_str (), &len);
	std::string const text (reinterpret_cast<char*> (raw), len);
	g_free (raw);

	/* the saved record is data: read it where it can reach nothing */
	LuaState reader;
	reader.sandbox (true);
	lua_State* R = reader.getState ();
	std::string err;
	if (luaL_loadbufferx (R, text.data (), text.size (), "=hook state", "t") == LUA_OK) {
		/* the chunk runs in a table of its own, kept below it */
		lua_newtable (R);
		lua_pushvalue (R, -2);
		lua_pushvalue (R, -2);
		lua_setupvalue (R, -2, 1);
		if (ScriptRunBounds::pcall (R, 0, 0) == LUA_OK) {
			lua_getfield (R, -1, "s");
			std::string n;
			if (!lua_record_from_table (R, n, _script, _args)) {
				err = "the saved state holds no hook record";
			}
		} else {
			err = pop_error (R);
		}
	} else {
		err = pop_error (R);
	}
	if (err.empty ()) {
		install ();
	} else {
		std::cerr << "LuaException:" << err << std::endl;
	}
	if (!_installed) {
		/* what the user saved is not ours to lose: the hook stays,
		 * unrunnable and unconnected, and is written back as it was read */
		_unrestored = true;
		_unrestored_state = content->content ();
	}
	set_session (s);
}

LuaCallback::~LuaCallback ()
{
	connections.drop_connections ();
	instance_connections.drop_connections ();
}

void
LuaCallback::init ()
{
	ScriptRunBounds::install ();
	lua.reset (new LuaState);
	lua->Print.connect_same_thread (
		instance_connections, +[] (std::string s) { Kiln::info << "LuaInstance: " << s << endmsg; });
	lua->sandbox (false);
	lua_State* L = lua->getState ();
	LuaInstance::register_classes (L);
	LuaInstance::register_hooks (L);
	LuaInstance::bind_editor (L);
	lua->do_command ("function sorrel () end");
}

void
LuaCallback::install ()
{
	lua_State* L = lua->getState ();
	std::string err;
	if (!install_lua_factory (L, _script, _args, err)) {
		std::cerr << "LuaException:" << err << std::endl;
		_installed = false;
		return;
	}
	lua_setglobal (L, hook_table);
	_installed = true;
}

void
LuaCallback::set_session (SORREL::Session* s)
{
	SessionHandlePtr::set_session (s);
	/* a hook listens only while it has a session */
	if (!_session) {
		return;
	}
	SORREL::LuaBindings::set_session (lua->getState (), _session);
	reconnect ();
}

void
LuaCallback::session_going_away ()
{
	if (!Guikit::UI::caller_is_ui_thread ()) {
		std::cerr << "programming error: LuaCallback::session_going_away outside the GUI thread" << std::endl;
		abort ();
	}
	lua->do_command ("collectgarbage();");
	SessionHandlePtr::session_going_away ();
	_session = 0;
	connections.drop_connections ();
	DropRequested (); /* EMIT SIGNAL */
}

template <typename... A>
void
LuaCallback::call (LuaSignal::LuaSignal sig, bool with_session, A... a)
{
	call_on (sig, with_session ? _session : (SORREL::Session*) 0, a...);
}

template <typename O, typename... A>
void
LuaCallback::call_on (LuaSignal::LuaSignal sig, O* object, A... a)
{
	if (!_installed) {
		return;
	}
	lua_State* L = lua->getState ();
	int const top = lua_gettop (L);
	lua_getglobal (L, hook_table);
	lua_pushinteger (L, sig);
	if (object) {
		luabridge::push (L, object);
	} else {
		lua_pushnil (L);
	}
	int dummy[] = { 0, (luabridge::push (L, a), 0)... };
	(void) dummy;
	/* the hook's function reaches other programs as an action's does */
	LuaProcess::bind_processes (L);
	int const rc = ScriptRunBounds::pcall (L, 2 + sizeof...(A), 0);
	LuaProcess::unbind_processes (L);
	if (rc != LUA_OK) {
		/* as the hook's print would say it */
		Kiln::info << "LuaInstance: " << string_compose ("callback \"%1\": %2", _name, pop_error (L)) << endmsg;
		_installed = false;
		lua_pushnil (L);
		lua_setglobal (L, hook_table);
		lua_settop (L, top);
		connections.drop_connections ();
		DropRequested (); /* EMIT SIGNAL */
		return;
	}
	lua_settop (L, top);
	lua->collect_garbage ();
}

void
LuaCallback::reconnect ()
{
	connections.drop_connections ();
	if (!_installed) {
		/* a hook read from the file without a runnable script stays until
		 * its session goes; one whose script failed asks to go now */
		if (!_unrestored) {
			DropRequested (); /* EMIT SIGNAL */
		}
		return;
	}
	/* through the GUI event loop; without one this is the only thread */
	Kiln::EventLoop* loop = Guikit::UI::theGtkUI;
	using namespace LuaSignal;
#define HOOK0(sig, src, with_session)                                                                                  \
	if (_signals.test (sig)) {                                                                                     \
		(src).connect (                                                                                        \
			connections, invalidator (*this), [this] () { call (sig, with_session); }, loop);              \
	}
/* the engine's own signals hand the engine to the script */
#define ENGINE_HOOK0(sig, src)                                                                                         \
	if (_signals.test (sig)) {                                                                                     \
		(src).connect (                                                                                        \
			connections, invalidator (*this),                                                              \
			[this] () { call_on (sig, SORREL::AudioEngine::instance ()); }, loop);                         \
	}
#define ENGINE_HOOK1(sig, src, T)                                                                                      \
	if (_signals.test (sig)) {                                                                                     \
		(src).connect (                                                                                        \
			connections, invalidator (*this),                                                              \
			[this] (T v) { call_on (sig, SORREL::AudioEngine::instance (), v); }, loop);                   \
	}
#define HOOK1(sig, src, T, with_session)                                                                               \
	if (_signals.test (sig)) {                                                                                     \
		(src).connect (                                                                                        \
			connections, invalidator (*this), [this] (T v) { call (sig, with_session, v); }, loop);        \
	}

	if (SORREL::Config) {
		HOOK1 (ConfigChanged, SORREL::Config->ParameterChanged, std::string, false);
	}
	if (SORREL::AudioEngine* e = SORREL::AudioEngine::instance ()) {
		ENGINE_HOOK0 (EngineRunning, e->Running);
		ENGINE_HOOK0 (EngineStopped, e->Stopped);
		ENGINE_HOOK0 (EngineDeviceListChanged, e->DeviceListChanged);
		ENGINE_HOOK1 (BufferSizeChanged, e->BufferSizeChanged, SORREL::pframes_t);
		ENGINE_HOOK1 (SampleRateChanged, e->SampleRateChanged, SORREL::samplecnt_t);
		if (_signals.test (EngineHalted)) {
			/* the reason's text lives only as long as the emission */
			e->Halted.connect_same_thread (connections, [this, loop] (char const* r) {
				bool const given = r != 0;
				std::string const reason = given ? r : "";
				auto deliver = [this, given, reason] () {
					call_on (EngineHalted, SORREL::AudioEngine::instance (),
						 given ? reason.c_str () : (char const*) 0);
				};
				if (loop) {
					loop->call_slot (invalidator (*this), deliver);
				} else {
					deliver ();
				}
			});
		}
	}
	HOOK0 (FeedbackDetected, SORREL::SessionGraph::FeedbackDetected, false);
	HOOK0 (SuccessfulGraphSort, SORREL::SessionGraph::SuccessfulGraphSort, false);
	HOOK1 (StartTimeChanged, SORREL::SessionRanges::StartTimeChanged, SORREL::samplepos_t, false);
	HOOK1 (EndTimeChanged, SORREL::SessionRanges::EndTimeChanged, SORREL::samplepos_t, false);
	if (_signals.test (Exported)) {
		SORREL::Session::Exported.connect (
			connections, invalidator (*this),
			[this] (std::string span, std::string path) { call (Exported, false, span, path); }, loop);
	}
	HOOK0 (PluginListChanged, SORREL::PluginManager::instance ().PluginListChanged, false);
	if (_signals.test (PluginStatusChanged)) {
		SORREL::PluginManager::instance ().PluginStatusChanged.connect (
			connections, invalidator (*this),
			[this] (SORREL::PluginInfo::Type t, std::string id,
				SORREL::PluginManager::PluginStatusType st) {
				call (PluginStatusChanged, false, (int) t, id, (int) st);
			},
			loop);
	}
	if (_signals.test (Change)) {
		/* the change set is not handed on */
		SORREL::PresentationInfo::Change.connect (
			connections, invalidator (*this),
			[this] (Kiln::PropertyChange const&) { call (Change, false); }, loop);
	}
	if (_signals.test (RegionPropertyChanged)) {
		SORREL::Region::RegionPropertyChanged.connect (
			connections, invalidator (*this),
			[this] (boost::shared_ptr<SORREL::Region> r, Kiln::PropertyChange const& what) {
				/* the script gets its own copy of the set */
				call (RegionPropertyChanged, false, r,
				      boost::shared_ptr<Kiln::PropertyChange const> (new Kiln::PropertyChange (what)));
			},
			loop);
	}
	HOOK0 (DiskOverrun, SORREL::DiskWriter::Overrun, false);
	HOOK0 (DiskUnderrun, SORREL::DiskReader::Underrun, false);

	if (_session) {
		SORREL::Session* s = _session;
		HOOK1 (SessionConfigChanged, s->config.ParameterChanged, std::string, true);
		HOOK0 (TransportStateChange, s->transport ().TransportStateChange, true);
		HOOK0 (DirtyChanged, s->DirtyChanged, true);
		HOOK1 (StateSaved, s->state ().StateSaved, std::string, true);
		HOOK1 (Xrun, s->Xrun, SORREL::samplepos_t, true);
		HOOK0 (TransportLooped, s->transport ().TransportLooped, true);
		HOOK1 (SoloActive, s->solo ().SoloActive, bool, true);
		HOOK0 (SoloChanged, s->solo ().SoloChanged, true);
		HOOK0 (IsolatedChanged, s->solo ().IsolatedChanged, true);
		HOOK0 (MonitorChanged, s->solo ().MonitorChanged, true);
		HOOK0 (RecordStateChanged, s->record ().RecordStateChanged, true);
		HOOK0 (RecordArmStateChanged, s->record ().RecordArmStateChanged, true);
		HOOK1 (AudioLoopLocationChanged, s->ranges ().auto_loop_location_changed, SORREL::Location*, true);
		HOOK1 (AudioPunchLocationChanged, s->ranges ().auto_punch_location_changed, SORREL::Location*, true);
		if (_signals.test (LocationsModified)) {
			/* a location added or removed, or the list replaced */
			SORREL::Locations* l = s->locations ();
			auto told = [this] (SORREL::Location*) { call (LocationsModified, true); };
			l->added.connect (connections, invalidator (*this), told, loop);
			l->removed.connect (connections, invalidator (*this), told, loop);
			l->changed.connect (
				connections, invalidator (*this), [this] () { call (LocationsModified, true); }, loop);
		}
		HOOK1 (AuditionActive, s->audition ().AuditionActive, bool, true);
		HOOK0 (BundleAddedOrRemoved, s->bundles ().BundleAddedOrRemoved, true);
		HOOK1 (PositionChanged, s->transport ().PositionChanged, SORREL::samplepos_t, true);
		if (_signals.test (Located)) {
			/* the position is PositionChanged's to tell */
			s->transport ().Located.connect (
				connections, invalidator (*this),
				[this] (SORREL::samplepos_t) { call (Located, true); }, loop);
		}
		HOOK0 (RoutesReconnected, s->routes ().RoutesReconnected, true);
		if (_signals.test (RouteAdded)) {
			/* the script gets its own copy of the list */
			s->routes ().RouteAdded.connect (
				connections, invalidator (*this),
				[this] (SORREL::RouteList& routes) {
					call (RouteAdded, true, SORREL::RouteList (routes));
				},
				loop);
		}
		HOOK1 (StepEditStatusChange, s->routes ().StepEditStatusChange, bool, true);
		HOOK1 (RouteGroupPropertyChanged, s->groups ().RouteGroupPropertyChanged, SORREL::RouteGroup*, true);
		HOOK1 (RouteGroupAdded, s->groups ().RouteGroupAdded, SORREL::RouteGroup*, true);
		if (_signals.test (RouteAddedToRouteGroup)) {
			s->groups ().RouteAddedToRouteGroup.connect (
				connections, invalidator (*this),
				[this] (SORREL::RouteGroup* g, boost::weak_ptr<SORREL::Route> r) {
					call (RouteAddedToRouteGroup, true, g, r);
				},
				loop);
		}
		if (_signals.test (RouteRemovedFromRouteGroup)) {
			s->groups ().RouteRemovedFromRouteGroup.connect (
				connections, invalidator (*this),
				[this] (SORREL::RouteGroup* g, boost::weak_ptr<SORREL::Route> r) {
					call (RouteRemovedFromRouteGroup, true, g, r);
				},
				loop);
		}
		HOOK0 (RouteGroupRemoved, s->groups ().RouteGroupRemoved, true);
		HOOK0 (RouteGroupsReordered, s->groups ().RouteGroupsReordered, true);
	}
#undef ENGINE_HOOK0
#undef ENGINE_HOOK1
#undef HOOK0
#undef HOOK1

	LuaInstance* li = LuaInstance::instance ();
	if (_signals.test (LuaTimerS)) {
		li->LuaTimerS.connect_same_thread (connections, [this] () { call (LuaTimerS, false); });
	}
	if (_signals.test (LuaTimerDS)) {
		li->LuaTimerDS.connect_same_thread (connections, [this] () { call (LuaTimerDS, false); });
	}
	if (_signals.test (SetSession)) {
		li->SetSession.connect_same_thread (connections, [this] () { call (SetSession, false); });
	}
}

XMLNode&
LuaCallback::get_state () const
{
	XMLNode* node = new XMLNode ("LuaCallback");
	node->set_property ("lua", "Lua 5.3");
	node->set_property ("id", _id.to_s ());
	node->set_property ("name", _name);
	node->set_property ("signals", _signals.to_string ());
	if (_unrestored) {
		node->add_content (_unrestored_state);
		return *node;
	}
	std::string const text = lua_record_chunk (lua->getState (), "s", _name, _script, _args);
	gchar* b64 = g_base64_encode (reinterpret_cast<guchar const*> (text.data ()), text.size ());
	node->add_content (b64);
	g_free (b64);
	return *node;
}

bool
lua_declared_params (lua_State* L, std::string const& script, SORREL::LuaScriptParamList const& given,
		     SORREL::LuaScriptParamList& args)
{
	args.clear ();
	try {
		if (!SORREL::LuaScripting::script_info (script)) {
			return false;
		}
		SORREL::LuaScriptParamList declared =
			SORREL::LuaScriptParams::script_params (script, "action_params", false);
		luabridge::LuaRef values (luabridge::LuaRef::newTable (L));
		SORREL::LuaScriptParams::params_to_ref (&values, given);
		SORREL::LuaScriptParams::ref_to_params (declared, &values);
		args = declared;
	} catch (luabridge::LuaException const& e) {
		std::cerr << "LuaException:" << e.what () << std::endl;
		return false;
	} catch (std::exception const& e) {
		std::cerr << "script parameters: " << e.what () << std::endl;
		return false;
	} catch (...) {
		std::cerr << "script parameters: unknown exception" << std::endl;
		return false;
	}
	return true;
}

bool
LuaCallback::lua_slot (std::string& name, std::string& script, LuaSignal::Set& signals,
		       SORREL::LuaScriptParamList& args) const
{
	if (!_installed) {
		return false;
	}
	name = _name;
	script = _script;
	signals = _signals;
	return lua_declared_params (lua->getState (), script, _args, args);
}
