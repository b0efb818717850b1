#include "scripting/lua_process.h"

#include <string>
#include <vector>

#include <glibmm/miscutils.h>
#include <glibmm/shell.h>
#include <lua5.3/lua.hpp>

#include "guikit/action_manager.h"
#include "guikit/gtk_ui.h"
#include "kiln/file_utils.h"
#include "kiln/scoped_connections.h"
#include "luabridge/luabridge.h"
#include "sorrel/system_exec.h"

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

/* the runners os.forkexec started: each connection ends with its runner */
Kiln::ScopedConnectionList _luaexecs;

/* a program named without a folder is looked up on PATH, as a shell does */
std::string
program_path (std::string const& name)
{
	if (name.find ('/') != std::string::npos) {
		return name;
	}
	std::string const found = Glib::find_program_in_path (name);
	return found.empty () ? name : found;
}

/* The child's input is closed at once: no script writes to it, and a
 * program that reads it would otherwise never end. */
int
start_runner (SORREL::SystemExec& runner)
{
	if (runner.start (Kiln::SystemExec::IgnoreAndClose, SORREL::SystemExec::_vfork_exec_wrapper) != 0) {
		return -1;
	}
	runner.close_stdin ();
	return 0;
}

void
reaper (SORREL::SystemExec* runner)
{
	delete runner;
}

/* 0 once the command has ended (whatever its status), -1 when the shell
 * cannot be started. The command is the script writer's own, run as a
 * shell line: redirections, pipes and globs do what they say. */
int
lua_exec (lua_State* L)
{
	std::string const command = luaL_checkstring (L, 1);
	std::vector<std::string> const argv { "/bin/sh", "-c", command };
	int rc = -1;
	SORREL::SystemExec runner ("/bin/sh", argv);
	if (start_runner (runner) == 0) {
		runner.wait (0);
		rc = 0;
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
	SORREL::SystemExec* runner = new SORREL::SystemExec (program_path (argv[0]), argv);
	/* freed in the GUI thread once the child has ended */
	runner->Terminated.connect (
		_luaexecs, MISSING_INVALIDATOR, [runner] () { reaper (runner); }, Guikit::UI::instance ());
	if (start_runner (*runner) != 0) {
		delete runner;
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
