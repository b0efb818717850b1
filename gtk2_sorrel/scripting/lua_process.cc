#include "scripting/lua_process.h"

#include <string>
#include <vector>

#include <glib.h>
#include <glibmm/shell.h>
#include <glibmm/spawn.h>
#include <lua5.3/lua.hpp>

#include "guikit/action_manager.h"
#include "kiln/file_utils.h"
#include "luabridge/luabridge.h"

#include "config/i18n.h"

namespace {

int
lua_actionlist (lua_State* L)
{
	std::vector<std::string> paths, labels, tooltips, keys;
	ActionManager::ActionList actions;
	ActionManager::get_all_actions (paths, labels, tooltips, keys, actions);
	char const* const hidden[] = { "Main_menu", "JACK", "redirectmenu", "RegionList", "ProcessorMenu" };

	lua_newtable (L);
	for (size_t i = 0; i < paths.size () && i < labels.size (); ++i) {
		if (labels[i].empty ()) {
			continue;
		}
		std::vector<std::string> parts;
		Kiln::split (paths[i], parts, '/');
		if (parts.size () < 2) {
			continue;
		}
		/* the registry's paths are "group/name" */
		std::string const& group = parts[parts.size () - 2];
		bool skip = false;
		for (char const* h : hidden) {
			skip = skip || group == _ (h);
		}
		if (skip) {
			continue;
		}
		lua_getfield (L, -1, group.c_str ());
		if (!lua_istable (L, -1)) {
			lua_pop (L, 1);
			lua_newtable (L);
			lua_pushvalue (L, -1);
			lua_setfield (L, -3, group.c_str ());
		}
		lua_pushstring (L, paths[i].c_str ());
		lua_setfield (L, -2, labels[i].c_str ());
		lua_pop (L, 1);
	}
	return 1;
}

/* 0 once the program has ended (whatever its status), -1 when the
 * command has no words or the program cannot be started */
int
lua_exec (lua_State* L)
{
	std::string const command = luaL_checkstring (L, 1);
	int rc = -1;
	try {
		std::vector<std::string> const argv = Glib::shell_parse_argv (command);
		int status = 0;
		Glib::spawn_sync (std::string (), argv, Glib::SPAWN_SEARCH_PATH, sigc::slot<void> (), 0, 0, &status);
		rc = 0;
	} catch (Glib::ShellError const&) {
	} catch (Glib::SpawnError const&) {
	}
	lua_pushinteger (L, rc);
	return 1;
}

/* always false: the script learns nothing of the child */
int
lua_forkexec (lua_State* L)
{
	int const n = lua_gettop (L);
	if (n < 1) {
		return luaL_argerror (L, 1, "invalid number of arguments, forkexec (command, ...)");
	}
	std::vector<std::string> argv;
	for (int i = 1; i <= n; ++i) {
		argv.push_back (luaL_checkstring (L, i));
	}
	try {
		Glib::Pid pid = 0;
		Glib::spawn_async (std::string (), argv, Glib::SPAWN_SEARCH_PATH | Glib::SPAWN_DO_NOT_REAP_CHILD,
				   sigc::slot<void> (), &pid);
		/* reaped in the GUI thread once it ends */
		g_child_watch_add (
			pid, +[] (GPid p, gint, gpointer) { g_spawn_close_pid (p); }, 0);
	} catch (Glib::SpawnError const&) {
	}
	lua_pushboolean (L, 0);
	return 1;
}

} // namespace

namespace LuaProcess {

void
bind_actionlist (lua_State* L)
{
	luabridge::getGlobalNamespace (L)
		.beginNamespace ("SorrelUI")
		.addCFunction ("actionlist", &lua_actionlist)
		.endNamespace ();
	lua_settop (L, 0);
}

void
bind_processes (lua_State* L)
{
	lua_getglobal (L, "os");
	if (!lua_istable (L, -1)) {
		lua_pop (L, 1);
		return;
	}
	lua_pushcfunction (L, &lua_exec);
	lua_setfield (L, -2, "execute");
	lua_pushcfunction (L, &lua_forkexec);
	lua_setfield (L, -2, "forkexec");
	lua_pop (L, 1);
}

void
unbind_processes (lua_State* L)
{
	lua_getglobal (L, "os");
	if (lua_istable (L, -1)) {
		lua_pushnil (L);
		lua_setfield (L, -2, "execute");
		lua_pushnil (L);
		lua_setfield (L, -2, "forkexec");
	}
	lua_pop (L, 1);
}

} // namespace LuaProcess
