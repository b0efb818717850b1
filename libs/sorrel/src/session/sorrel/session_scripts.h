/* SessionScripts: the session's session scripts, Lua the process thread
 * runs at the start of every cycle, owned by the session
 * (Session::scripts ()). */

#pragma once

#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include <kiln/signals.h>

#include "sorrel/types.h"

class XMLNode;
struct lua_State;

namespace SORREL {

class LuaScriptParam;
class Session;

class SessionScripts
{
public:
	explicit SessionScripts (Session&);
	~SessionScripts ();

	SessionScripts (SessionScripts const&) = delete;
	SessionScripts& operator= (SessionScripts const&) = delete;

	/* Session scripts run in an interpreter of their own (the sandbox
	 * without files), before anything else in the cycle. A script's
	 * factory (params) returns the function called with the cycle's
	 * sample count. They are kept in the session's state and registered
	 * again when it is loaded. register_lua_function throws
	 * luabridge::LuaException when the script fails to compile or its
	 * factory fails, SessionException for an empty or taken name. A
	 * script that raises an error while it runs is removed, with an
	 * error message. GUI thread. A script's print and the message of its
	 * removal in a cycle are told by the engine's notifier
	 * (Session::emit_pending_rt_notices), never by the process thread. */
	void register_lua_function (std::string const& name, std::string const& script,
				    std::vector<boost::shared_ptr<LuaScriptParam>> const& args);
	/* false when no script has that name */
	bool unregister_lua_function (std::string const& name);
	std::vector<std::string> registered_lua_functions ();
	/* after a session script was registered or removed; any thread */
	Kiln::Signal0<void> LuaScriptsChanged;

	/* Non-audio threads: logs what the session scripts printed in their
	 * cycles and the scripts given up on there, removes those and then
	 * emits LuaScriptsChanged. */
	void emit_session_script_notices ();

	/* the interpreter and its scripts; its type stays private to the
	 * scripting sources */
	struct Interpreter;

	/* What the interpreter is given before its first script: the
	 * definitions and the part of the engine the process thread may call,
	 * and the session. SORREL::init installs it (it sees the whole
	 * engine); any thread before the first script. */
	typedef void (*Binder) (lua_State*, Session&);
	static void set_binder (Binder);

private:
	friend class Session;

	void run_session_scripts (pframes_t nframes);
	void drop_session_scripts ();
	XMLNode* session_scripts_state ();
	void load_session_scripts (XMLNode const&);

	Session& _session;
	std::unique_ptr<Interpreter> _interp;
};

} // namespace SORREL
