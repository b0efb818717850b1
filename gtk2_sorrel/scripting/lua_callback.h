/* LuaCallback: a hook, a user script run whenever one of a chosen set
 * of engine or GUI signals fires. Each hook has an interpreter of its
 * own, so hooks cannot disturb each other or the action scripts. The
 * hook function gets the signal's number, the emitting object (or nil)
 * and the signal's arguments. A hook whose function raises an error, or
 * whose session goes, asks its owner to drop it (DropRequested).
 *
 * GUI thread only; signals from other threads reach it through the GUI
 * event loop.
 */
#pragma once

#include <memory>
#include <string>

#include <sigc++/trackable.h>

#include "kiln/id.h"
#include "kiln/scoped_connections.h"
#include "kiln/signals.h"
#include "sorrel/luascripting.h"
#include "sorrel/session_handle.h"

#include "scripting/lua_signal.h"

class LuaState;
class XMLNode;
struct lua_State;

/* Runs a script's top level in a table of its own (over the shared
 * globals) and its factory with the arguments; the function the factory
 * returned is left on the stack. With icon, the drawing function that the
 * script's icon factory returns (or nil without one) goes above it. False
 * with the message in err and the stack as it was otherwise. */
bool install_lua_factory (lua_State*, std::string const& script, SORREL::LuaScriptParamList const& args,
			  std::string& err, bool icon = false);

/* The parameters the script declares now, carrying the values it was
 * given, into args. False, args empty, for a text that is no script
 * description, or when its declaration fails (told on the error stream). */
bool lua_declared_params (lua_State*, std::string const& script, SORREL::LuaScriptParamList const& given,
			  SORREL::LuaScriptParamList& args);

/* a Lua chunk that assigns the record { n = name, s = script, a = args }
 * to the global var */
std::string lua_record_chunk (lua_State*, char const* var, std::string const& name, std::string const& script,
			      SORREL::LuaScriptParamList const& args);

/* reads such a record from the table on top of the stack (not popped) */
bool lua_record_from_table (lua_State*, std::string& name, std::string& script, SORREL::LuaScriptParamList& args);

class LuaCallback : public SORREL::SessionHandlePtr, public sigc::trackable
{
public:
	/* both throw failed_constructor when the hook cannot be made; from
	 * the file, a usable element whose script does not restore still
	 * makes a hook, one that never runs */
	LuaCallback (SORREL::Session*, std::string const& name, std::string const& script, LuaSignal::Set const&,
		     SORREL::LuaScriptParamList const& args);
	LuaCallback (SORREL::Session*, XMLNode const&);
	~LuaCallback ();

	void set_session (SORREL::Session*) override;
	void session_going_away () override;

	void reconnect ();
	XMLNode& get_state () const;

	Kiln::ID const& id () const { return _id; }
	std::string const& name () const { return _name; }
	LuaSignal::Set const& signals () const { return _signals; }
	bool lua_slot (std::string& name, std::string& script, LuaSignal::Set&, SORREL::LuaScriptParamList&) const;

	Kiln::Signal0<void> DropRequested;

private:
	void init ();
	void install ();
	template <typename... A>
	void call (LuaSignal::LuaSignal, bool with_session, A... a);
	/* the object (nil when null) follows the signal's number */
	template <typename O, typename... A>
	void call_on (LuaSignal::LuaSignal, O* object, A... a);

	std::unique_ptr<LuaState> lua;
	Kiln::ID _id;
	std::string _name;
	std::string _script;
	SORREL::LuaScriptParamList _args;
	LuaSignal::Set _signals;
	bool _installed = false;
	/* read from the file without a runnable script: kept, unconnected,
	 * until its session goes, its text saved back as it was read */
	bool _unrestored = false;
	std::string _unrestored_state;
	Kiln::ScopedConnectionList connections;
	Kiln::ScopedConnectionList instance_connections;
};
