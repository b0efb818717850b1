#include "scripting/lua_instance.h"

#include <cstdlib>
#include <iostream>

#include <cairomm/context.h>
#include <glib.h>
#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/stock.h>
#include <lua5.3/lua.hpp>

#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/failed_constructor.h"
#include "kiln/xml++.h"
#include "luabridge/luabridge.h"
#include "sorrel/luabindings.h"
#include "sorrel/luastate.h"
#include "sorrel/session.h"
#include "sorrel/session_scripts.h"
#include "sorrel/sorrel.h"

#include "config/gui_paths.h"
#include "config/i18n.h"
#include "config/script_run_bounds.h"
#include "config/timers.h"
#include "lanes/editor_commands.h"
#include "scripting/lua_callback.h"
#include "scripting/lua_process.h"
#include "scripting/script_selector.h"

LuaInstance* LuaInstance::_instance = 0;

namespace {

const char* const actions_table = "_mz_action_functions";
const char* const icons_table = "_mz_action_icons";

/* sets (or clears, with nil on top) the slot's entry of a table; pops */
void
set_slot_entry (lua_State* L, char const* table, int slot)
{
	lua_getglobal (L, table);
	lua_insert (L, -2);
	lua_rawseti (L, -2, slot + 1);
	lua_pop (L, 1);
}

/* every text an interpreter of the GUI prints reaches the log */
void
_lua_print (std::string s)
{
	Kiln::info << "LuaInstance: " << s << endmsg;
}

/* the error on top of the stack, popped */
std::string
pop_error (lua_State* L)
{
	std::string e = lua_isstring (L, -1) ? lua_tostring (L, -1) : "error without a message";
	lua_pop (L, 1);
	return e;
}

} // namespace

LuaInstance*
LuaInstance::instance ()
{
	if (!_instance) {
		_instance = new LuaInstance;
	}
	return _instance;
}

void
LuaInstance::destroy_instance ()
{
	delete _instance;
	_instance = 0;
}

LuaInstance::LuaInstance ()
	: lua (new LuaState)
{
	/* every script the GUI runs is bounded, from this first one on */
	ScriptRunBounds::install ();
	lua->set_caller (&ScriptRunBounds::pcall);
	lua->Print.connect_same_thread (print_connection, &_lua_print);
	/* not the real-time sandbox: action scripts keep io, which the
	 * program's own mixer-settings scripts write their files with */
	lua->sandbox (false);
	lua_State* L = lua->getState ();
	register_classes (L);
	register_hooks (L);
	bind_editor (L);
	/* script files open with their descriptor, which means nothing here */
	lua->do_command ("function sorrel () end");
	lua_newtable (L);
	lua_setglobal (L, actions_table);
	lua_newtable (L);
	lua_setglobal (L, icons_table);
}

LuaInstance::~LuaInstance ()
{
	second_connection.disconnect ();
	point_one_connection.disconnect ();
	callback_connections.drop_connections ();
	callbacks.clear ();
}

void
LuaInstance::register_hooks (lua_State* L)
{
	LuaSignal::register_hooks (L);
}

void
LuaInstance::register_classes (lua_State* L)
{
	SORREL::LuaBindings::stddef (L);
	SORREL::LuaBindings::common (L);
	SORREL::LuaBindings::session (L);
	SORREL::LuaBindings::osc (L);

	lua_settop (L, 0);
	bind_cairo (L);
	bind_dialog (L);
	bind_gui (L);
}

void
LuaInstance::bind_editor (lua_State* L)
{
	if (EditorCommands* e = EditorCommands::instance ()) {
		luabridge::push (L, e);
	} else {
		lua_pushnil (L);
	}
	lua_setglobal (L, "Editor");
}

void
LuaInstance::set_session (SORREL::Session* s)
{
	SessionHandlePtr::set_session (s);
	if (!_session) {
		return;
	}
	load_state ();
	lua_State* L = lua->getState ();
	SORREL::LuaBindings::set_session (L, _session);
	bind_editor (L);
	for (auto const& c : callbacks) {
		c.second->set_session (_session);
	}
	if (!second_connection.connected ()) {
		/* both on the rapid timer, the seconds' one first: hook scripts
		 * are written against both firing every 100 ms, and both pause
		 * with it */
		second_connection = Timers::rapid_connect (sigc::mem_fun (*this, &LuaInstance::every_second));
		point_one_connection =
			Timers::rapid_connect (sigc::mem_fun (*this, &LuaInstance::every_point_one_seconds));
	}
	SetSession (); /* EMIT SIGNAL */
}

void
LuaInstance::session_going_away ()
{
	if (!Guikit::UI::caller_is_ui_thread ()) {
		std::cerr << "programming error: LuaInstance::session_going_away outside the GUI thread" << std::endl;
		abort ();
	}
	second_connection.disconnect ();
	point_one_connection.disconnect ();
	/* the next session reads the scripts file again: emptying the slots
	 * is not a change of it */
	for (int i = 0; i < max_slots; ++i) {
		clear_slot (i);
	}
	for (int i = 0; i < max_slots; ++i) {
		ActionSlotChanged (i, std::string ()); /* EMIT SIGNAL */
	}
	SessionHandlePtr::session_going_away ();
	_session = 0;
	SORREL::LuaBindings::set_session (lua->getState (), 0);
	lua->collect_garbage ();
}

void
LuaInstance::every_second ()
{
	LuaTimerS (); /* EMIT SIGNAL */
}

void
LuaInstance::every_point_one_seconds ()
{
	LuaTimerDS (); /* EMIT SIGNAL */
}

bool
LuaInstance::install_action (int slot, std::string const& name, std::string const& script,
			     SORREL::LuaScriptParamList const& args)
{
	if (slot < 0 || slot >= max_slots) {
		return false;
	}
	lua_State* L = lua->getState ();
	std::string err;
	if (!install_lua_factory (L, script, args, err, true)) {
		std::cerr << "LuaException:" << err << std::endl;
		return false;
	}
	set_slot_entry (L, icons_table, slot);
	set_slot_entry (L, actions_table, slot);
	names[slot] = name;
	sources[slot] = script;
	slot_args[slot] = args;
	return true;
}

bool
LuaInstance::set_lua_action (int slot, std::string const& name, std::string const& script,
			     SORREL::LuaScriptParamList const& args)
{
	if (!install_action (slot, name, script, args)) {
		return false;
	}
	ActionSlotChanged (slot, name); /* EMIT SIGNAL */
	set_dirty ();
	return true;
}

bool
LuaInstance::remove_lua_action (int slot)
{
	if (slot < 0 || slot >= max_slots) {
		return false;
	}
	clear_slot (slot);
	ActionSlotChanged (slot, std::string ()); /* EMIT SIGNAL */
	set_dirty ();
	return true;
}

void
LuaInstance::clear_slot (int slot)
{
	lua_State* L = lua->getState ();
	lua_pushnil (L);
	set_slot_entry (L, actions_table, slot);
	lua_pushnil (L);
	set_slot_entry (L, icons_table, slot);
	names[slot].clear ();
	sources[slot].clear ();
	slot_args[slot].clear ();
}

void
LuaInstance::call_action (int slot)
{
	if (slot < 0 || slot >= max_slots || names[slot].empty ()) {
		return;
	}
	lua_State* L = lua->getState ();
	bind_editor (L);
	int const top = lua_gettop (L);
	lua_getglobal (L, actions_table);
	lua_rawgeti (L, -1, slot + 1);
	/* other programs are in reach of what the user runs, not of a
	 * script's top level when it is installed */
	LuaProcess::bind_processes (L);
	int const rc = lua_isfunction (L, -1) ? ScriptRunBounds::pcall (L, 0, 0) : LUA_OK;
	LuaProcess::unbind_processes (L);
	if (rc != LUA_OK) {
		/* a failing script is dropped from the interpreter only: the
		 * buttons keep their label, and the scripts file and the
		 * session stay as they were */
		_lua_print (string_compose ("action \"%1\": %2", slot + 1, pop_error (L)));
		clear_slot (slot);
	}
	lua_settop (L, top);
	/* what the action left may hold engine objects (a removed route,
	 * say): let go of it now, not whenever the collector gets there */
	lua->collect_garbage ();
	lua->collect_garbage_step (0);
}

bool
LuaInstance::lua_action_name (int slot, std::string& name) const
{
	if (slot < 0 || slot >= max_slots || names[slot].empty ()) {
		return false;
	}
	name = names[slot];
	return true;
}

bool
LuaInstance::lua_action (int slot, std::string& name, std::string& script, SORREL::LuaScriptParamList& args) const
{
	if (slot < 0 || slot >= max_slots || names[slot].empty ()) {
		return false;
	}
	name = names[slot];
	script = sources[slot];
	return lua_declared_params (lua->getState (), script, slot_args[slot], args);
}

bool
LuaInstance::lua_action_has_icon (int slot) const
{
	if (slot < 0 || slot >= max_slots || names[slot].empty ()) {
		return false;
	}
	lua_State* L = lua->getState ();
	lua_getglobal (L, icons_table);
	lua_rawgeti (L, -1, slot + 1);
	bool const yn = lua_isfunction (L, -1);
	lua_pop (L, 2);
	return yn;
}

void
LuaInstance::render_icon (int slot, cairo_t* cr, int width, int height, uint32_t colour)
{
	if (!lua_action_has_icon (slot)) {
		return;
	}
	lua_State* L = lua->getState ();
	int const top = lua_gettop (L);
	/* the script draws through a wrapper of the button's own context */
	Cairo::Context ctx (cr, false);
	lua_getglobal (L, icons_table);
	lua_rawgeti (L, -1, slot + 1);
	luabridge::push (L, &ctx);
	lua_pushinteger (L, width);
	lua_pushinteger (L, height);
	lua_pushinteger (L, (lua_Integer) colour);
	/* a failing icon leaves the button as it was drawn so far; one that
	 * had to be stopped is not drawn again */
	if (ScriptRunBounds::pcall (L, 4, 0) != LUA_OK && ScriptRunBounds::last_run_stopped ()) {
		lua_pushnil (L);
		set_slot_entry (L, icons_table, slot);
	}
	lua_settop (L, top);
	/* nothing may keep the wrapper past this call */
	lua_gc (L, LUA_GCCOLLECT, 0);
}

void
LuaInstance::render_action_icon (cairo_t* cr, int width, int height, uint32_t colour, void* slot)
{
	instance ()->render_icon ((int) reinterpret_cast<intptr_t> (slot), cr, width, height, colour);
}

std::vector<std::string>
LuaInstance::lua_action_names () const
{
	std::vector<std::string> v;
	for (std::string const& n : names) {
		if (!n.empty ()) {
			v.push_back (n);
		}
	}
	return v;
}

void
LuaInstance::pre_seed_scripts ()
{
	SORREL::LuaScriptInfoPtr spi =
		SORREL::LuaScripting::instance ().by_name ("Mixer Screenshot", SORREL::LuaScriptInfo::EditorAction);
	if (!spi) {
		return;
	}
	try {
		std::string const script = Glib::file_get_contents (spi->path);
		SORREL::LuaScriptParamList params;
		{
			LuaState l;
			l.sandbox (false);
			register_classes (l.getState ());
			params = SORREL::LuaScriptParams::script_params (l, spi->path, "action_params", true);
		}
		SORREL::LuaScriptParamPtr origin (
			new SORREL::LuaScriptParam ("x-script-origin", "", spi->path, false, true));
		origin->value = spi->path;
		params.push_back (origin);
		set_lua_action (0, "Mixer Screenshot", script, params);
	} catch (std::exception const& e) {
		/* nothing is seeded */
		Kiln::warning << string_compose (_ ("The first action script could not be read: %1"), e.what ())
			      << endmsg;
	} catch (...) {
		Kiln::warning << _ ("The first action script could not be read.") << endmsg;
	}
}

namespace {

void
tell (std::string const& text)
{
	Gtk::MessageDialog msg (text, false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
	msg.run ();
}

} // namespace

bool
LuaInstance::interactive_add (SORREL::LuaScriptInfo::ScriptType type, int slot)
{
	std::string title;
	std::vector<std::string> taken;
	char const* param_function = "action_params";
	switch (type) {
	case SORREL::LuaScriptInfo::Session:
		if (!_session) {
			return false;
		}
		title = _ ("Add Lua Session Script");
		taken = _session->scripts ().registered_lua_functions ();
		param_function = "sess_params";
		break;
	case SORREL::LuaScriptInfo::EditorAction:
		title = _ ("Add Shortcut or Lua Script");
		taken = lua_action_names ();
		break;
	case SORREL::LuaScriptInfo::EditorHook:
		title = _ ("Add Lua Callback Hook");
		taken = lua_slot_names ();
		break;
	default:
		return false;
	}
	SORREL::LuaScriptInfoPtr spi;
	{
		ScriptSelector ss (title, type);
		if (ss.run () != Gtk::RESPONSE_ACCEPT) {
			return false;
		}
		spi = ss.script ();
		ss.hide ();
	}
	if (!spi) {
		return false;
	}
	std::string script;
	try {
		script = Glib::file_get_contents (spi->path);
	} catch (Glib::FileError const& e) {
		tell (string_compose (_ ("Cannot read script '%1': %2"), spi->path, e.what ()));
		return false;
	}

	SORREL::LuaScriptParamList params;
	{
		/* the script's top level runs here too: no more than it may in the slot */
		LuaState lua;
		lua.sandbox (false);
		register_classes (lua.getState ());
		unsigned const stops = ScriptRunBounds::stops ();
		params = SORREL::LuaScriptParams::script_params (lua, spi->path, param_function, true);
		if (ScriptRunBounds::stops () != stops) {
			/* stopped while it was looked at: not added */
			tell (string_compose (_ ("Script '%1' was not added: %2"), spi->name,
					      ScriptRunBounds::last_stop_reason ()));
			return false;
		}
	}
	for (SORREL::LuaScriptParamPtr const& p : params) {
		if (p->preseeded && p->name == "x-script-abort") {
			return false;
		}
	}

	ScriptParameterDialog spd (_ ("Set Script Parameters"), spi, taken, params);
	if (spd.need_interation ()) {
		if (spd.run () != Gtk::RESPONSE_ACCEPT) {
			return false;
		}
	}
	spd.hide ();
	SORREL::LuaScriptParamPtr origin (new SORREL::LuaScriptParam ("x-script-origin", "", spi->path, false, true));
	origin->value = spi->path;
	params.push_back (origin);
	if (type == SORREL::LuaScriptInfo::EditorHook) {
		return register_lua_slot (spd.name (), script, params);
	}
	if (type == SORREL::LuaScriptInfo::Session) {
		/* the script manager follows the session's own change signal */
		try {
			_session->scripts ().register_lua_function (spd.name (), script, params);
		} catch (luabridge::LuaException const& e) {
			tell (string_compose (_ ("Session script '%1' instantiation failed: %2"), spd.name (),
					      e.what ()));
		} catch (SORREL::SessionException const& e) {
			tell (string_compose (_ ("Loading Session script '%1' failed: %2"), spd.name (), e.what ()));
		} catch (...) {
			tell (string_compose (_ ("Loading Session script '%1' failed: %2"), spd.name (),
					      _ ("Unknown Exception")));
		}
		return false;
	}
	return set_lua_action (slot, spd.name (), script, params);
}

void
LuaInstance::add_hook (std::shared_ptr<LuaCallback> cb)
{
	Kiln::ID const id = cb->id ();
	Callbacks::iterator i = callbacks.find (id);
	if (i != callbacks.end ()) {
		/* an id held keeps its hook, unless that one is on its way
		 * out with the session before */
		if (i->second->session ()) {
			return;
		}
		HookSlotChanged (id, std::string (), LuaSignal::Set ()); /* EMIT SIGNAL */
		callbacks.erase (i);
	}
	callbacks.insert (std::make_pair (id, cb));
	/* dropped from the event loop: the hook may be in its own call. A
	 * later session may have loaded the hook of the same id from the file
	 * by then: only this very hook goes. */
	std::weak_ptr<LuaCallback> const wcb (cb);
	cb->DropRequested.connect_same_thread (callback_connections, [this, id, wcb] () {
		Glib::signal_idle ().connect_once ([this, id, wcb] () {
			Callbacks::iterator i = callbacks.find (id);
			if (i != callbacks.end () && i->second == wcb.lock ()) {
				unregister_lua_slot (id);
			}
		});
	});
	HookSlotChanged (id, cb->name (), cb->signals ()); /* EMIT SIGNAL */
}

bool
LuaInstance::register_lua_slot (std::string const& name, std::string const& script,
				SORREL::LuaScriptParamList const& args)
{
	LuaSignal::Set signals;
	{
		LuaState l;
		Kiln::ScopedConnection printing;
		l.Print.connect_same_thread (printing, &_lua_print);
		l.sandbox (true);
		lua_State* L = l.getState ();
		register_hooks (L);
		l.do_command ("function sorrel () end");
		if (l.do_command (script) == 0) {
			lua_getglobal (L, "signals");
			if (lua_isfunction (L, -1)) {
				if (ScriptRunBounds::pcall (L, 0, 1) == LUA_OK) {
					LuaSignal::set_from_lua (L, -1, signals);
				} else {
					std::cerr << "LuaException:" << pop_error (L) << std::endl;
				}
			}
			lua_settop (L, 0);
		}
	}
	if (signals.none ()) {
		std::cerr << "Script registered no hooks." << std::endl;
		return false;
	}
	std::shared_ptr<LuaCallback> cb;
	try {
		cb.reset (new LuaCallback (_session, name, script, signals, args));
	} catch (failed_constructor const&) {
		return false;
	}
	add_hook (cb);
	set_dirty ();
	return true;
}

bool
LuaInstance::unregister_lua_slot (Kiln::ID const& id)
{
	Callbacks::iterator i = callbacks.find (id);
	if (i == callbacks.end ()) {
		return false;
	}
	HookSlotChanged (id, std::string (), LuaSignal::Set ()); /* EMIT SIGNAL */
	callbacks.erase (i);
	set_dirty ();
	return true;
}

bool
LuaInstance::lua_slot (Kiln::ID const& id, std::string& name, std::string& script, LuaSignal::Set& signals,
		       SORREL::LuaScriptParamList& args) const
{
	Callbacks::const_iterator i = callbacks.find (id);
	return i != callbacks.end () && i->second->lua_slot (name, script, signals, args);
}

std::vector<Kiln::ID>
LuaInstance::lua_slots () const
{
	std::vector<Kiln::ID> v;
	for (auto const& c : callbacks) {
		v.push_back (c.first);
	}
	return v;
}

bool
LuaInstance::lua_slot_name (Kiln::ID const& id, std::string& name) const
{
	Callbacks::const_iterator i = callbacks.find (id);
	if (i == callbacks.end ()) {
		return false;
	}
	name = i->second->name ();
	return true;
}

std::vector<std::string>
LuaInstance::lua_slot_names () const
{
	std::vector<std::string> v;
	for (auto const& c : callbacks) {
		v.push_back (c.second->name ());
	}
	return v;
}

std::string
LuaInstance::ui_scripts_path ()
{
	return Glib::build_filename (SORREL::user_config_directory (-1), "ui_scripts");
}

void
LuaInstance::set_dirty ()
{
	if (restoring || !_session || _session->deletion_in_progress ()) {
		return;
	}
	save_state ();
	_session->set_dirty ();
}

XMLNode&
LuaInstance::get_action_state ()
{
	lua_State* L = lua->getState ();
	std::string text = "scripts = {}\n";
	for (int i = 0; i < max_slots; ++i) {
		if (!names[i].empty ()) {
			text += lua_record_chunk (L, ("scripts[" + std::to_string (i + 1) + "]").c_str (), names[i],
						  sources[i], slot_args[i]);
		}
	}
	gchar* b64 = g_base64_encode (reinterpret_cast<guchar const*> (text.data ()), text.size ());
	XMLNode* node = new XMLNode ("ActionScript");
	node->set_property ("lua", "Lua 5.3");
	node->add_content (b64);
	g_free (b64);
	return *node;
}

XMLNode&
LuaInstance::get_hook_state ()
{
	XMLNode* node = new XMLNode ("ActionHooks");
	for (auto const& c : callbacks) {
		node->add_child_nocopy (c.second->get_state ());
	}
	return *node;
}

int
LuaInstance::save_state ()
{
	if (!_session) {
		return -1;
	}
	std::string const path = ui_scripts_path ();
	XMLNode* root = new XMLNode ("UIScripts");
	root->add_child_nocopy (get_action_state ());
	root->add_child_nocopy (get_hook_state ());
	XMLTree tree;
	tree.set_root (root);
	if (!tree.write (path)) {
		Kiln::error << string_compose (_ ("UI script file %1 not saved"), path) << endmsg;
		return -1;
	}
	return 0;
}

int
LuaInstance::load_state ()
{
	/* the user's own file, or one the installation gives; saving
	 * always writes the user's */
	std::string path;
	if (!GuiPaths::find_file (GuiPaths::config_search_path (), "ui_scripts", path)) {
		pre_seed_scripts ();
		return -1;
	}
	Kiln::info << string_compose (_ ("Loading user ui scripts file %1"), path) << endmsg;
	XMLTree tree;
	if (!tree.read (path) || !tree.root ()) {
		Kiln::error << string_compose (_ ("cannot read ui scripts file \"%1\""), path) << endmsg;
		return -1;
	}
	return set_state (*tree.root ());
}

int
LuaInstance::set_state (XMLNode const& root)
{
	restoring = true;
	for (XMLNode const* child : root.children ("ActionScript")) {
		for (XMLNode const* c : child->children ()) {
			if (!c->is_content ()) {
				continue;
			}
			gsize len = 0;
			guchar* raw = g_base64_decode (c->content ().c_str (), &len);
			std::string const text (reinterpret_cast<char*> (raw), len);
			g_free (raw);

			/* the saved records are data: read them where they reach nothing */
			LuaState reader;
			reader.sandbox (true);
			lua_State* R = reader.getState ();
			if (luaL_loadbufferx (R, text.data (), text.size (), "=ui scripts", "t") != LUA_OK) {
				std::cerr << "LuaException:" << pop_error (R) << std::endl;
				continue;
			}
			/* the chunk runs in a table of its own, kept below it */
			lua_newtable (R);
			lua_pushvalue (R, -2);
			lua_pushvalue (R, -2);
			lua_setupvalue (R, -2, 1);
			if (ScriptRunBounds::pcall (R, 0, 0) != LUA_OK) {
				std::cerr << "LuaException:" << pop_error (R) << std::endl;
				continue;
			}
			/* emptied quietly: listeners hear of each loaded slot once */
			for (int i = 0; i < max_slots; ++i) {
				clear_slot (i);
			}
			lua_getfield (R, -1, "scripts");
			for (int i = 0; i < max_slots && lua_istable (R, -1); ++i) {
				lua_rawgeti (R, -1, i + 1);
				std::string name, script;
				SORREL::LuaScriptParamList args;
				if (lua_record_from_table (R, name, script, args)) {
					install_action (i, name, script, args);
				}
				lua_pop (R, 1);
			}
			for (int i = 0; i < max_slots; ++i) {
				if (!names[i].empty ()) {
					ActionSlotChanged (i, names[i]); /* EMIT SIGNAL */
				}
			}
		}
		break;
	}
	for (XMLNode const* child : root.children ("ActionHooks")) {
		for (XMLNode const* c : child->children ()) {
			try {
				add_hook (std::shared_ptr<LuaCallback> (new LuaCallback (_session, *c)));
			} catch (failed_constructor const&) {
			}
		}
		break;
	}
	restoring = false;
	return 0;
}
