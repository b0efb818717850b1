/* LuaInstance: the GUI's Lua interpreter, its numbered action-script
 * slots (0 to 31) and the hooks (each a LuaCallback with an interpreter
 * of its own). Slots and hooks are kept in the user's "ui_scripts" file,
 * rewritten after each change while a session is attached and read when
 * one is. An action script defines a function factory that
 * returns the function to run; installing runs the factory once with the
 * script's arguments (a table of its parameters), calling the slot runs
 * what it returned; an icon factory likewise gives the function that
 * draws the slot's button. A script whose action raises an error
 * is dropped from its slot. ActionSlotChanged tells each slot's new name
 * (empty: the slot was emptied).
 *
 * It follows the session: attached, it loads the scripts file and runs
 * its timer signals; when the session goes, the timers stop, the action
 * slots are emptied (and announced so) and each hook asks to be dropped.
 *
 * GUI thread only; running a script blocks for as long as it runs.
 */
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <cairo.h>
#include <sigc++/signal.h>

#include "kiln/id.h"
#include "kiln/scoped_connections.h"
#include "kiln/signals.h"
#include "sorrel/luascripting.h"
#include "sorrel/session_handle.h"

#include "scripting/lua_signal.h"

class LuaCallback;
class LuaState;
class XMLNode;
struct lua_State;

class LuaInstance : public Kiln::ScopedConnectionList, public SORREL::SessionHandlePtr
{
public:
	static LuaInstance* instance ();
	/* deletes the interpreter, its action slots and hooks; the editor
	 * calls it as it goes */
	static void destroy_instance ();
	~LuaInstance ();

	/* what every GUI interpreter offers scripts: the engine's classes,
	 * its session and the GUI's own ("SorrelUI", "Editing") */
	static void register_classes (lua_State*);
	/* drawing ("C", "Cairo") and talking to the user ("LuaDialog");
	 * register_classes calls both */
	static void bind_cairo (lua_State*);
	static void bind_dialog (lua_State*);
	/* the GUI's classes, functions and constants ("SorrelUI", "Editing") */
	static void bind_gui (lua_State*);
	/* the global "Editor": the running editor, nil before there is one */
	static void bind_editor (lua_State*);
	/* the hook signals' numbers and their set type ("LuaSignal") */
	static void register_hooks (lua_State*);

	static int const max_slots = 32;

	void set_session (SORREL::Session*) override;
	void session_going_away () override;

	/* false (and the slot unchanged, nothing told) when the script has
	 * no factory or its factory fails; the error goes to standard error */
	bool set_lua_action (int slot, std::string const& name, std::string const& script,
			     SORREL::LuaScriptParamList const& args = SORREL::LuaScriptParamList ());
	bool remove_lua_action (int slot);
	void call_action (int slot);
	bool lua_action_name (int slot, std::string& name) const;
	/* the slot's name, script text and arguments; false for an empty slot */
	bool lua_action (int slot, std::string& name, std::string& script, SORREL::LuaScriptParamList& args) const;
	std::vector<std::string> lua_action_names () const;
	/* a script's optional icon factory returns a function (context,
	 * width, height, colour as RGBA) that draws the slot's button face */
	bool lua_action_has_icon (int slot) const;
	void render_icon (int slot, cairo_t*, int width, int height, uint32_t colour);
	/* for SorrelButton::set_icon: the slot number is the data */
	static void render_action_icon (cairo_t*, int width, int height, uint32_t colour, void* slot);

	/* slot 0 gets the installed "Mixer Screenshot" action script, when
	 * there is one (for a user without a scripts file) */
	void pre_seed_scripts ();

	/* lets the user pick an installed action script (into the slot) or
	 * hook and its parameters, and installs it; false for other kinds */
	bool interactive_add (SORREL::LuaScriptInfo::ScriptType, int slot);

	sigc::signal<void, int, std::string> ActionSlotChanged;

	/* false when the script names no signals or cannot be installed */
	bool register_lua_slot (std::string const& name, std::string const& script,
				SORREL::LuaScriptParamList const& args);
	bool unregister_lua_slot (Kiln::ID const&);
	bool lua_slot (Kiln::ID const&, std::string& name, std::string& script, LuaSignal::Set&,
		       SORREL::LuaScriptParamList&) const;
	std::vector<std::string> lua_slot_names () const;
	std::vector<Kiln::ID> lua_slots () const;
	/* false (and name untouched) for an id that is no hook's */
	bool lua_slot_name (Kiln::ID const&, std::string& name) const;

	/* an empty name: the hook was removed */
	sigc::signal<void, Kiln::ID, std::string, LuaSignal::Set> HookSlotChanged;

	/* sources of the hooks' timer and session signals; both timers fire
	 * on the rapid timer while a session is attached */
	Kiln::Signal0<void> LuaTimerS;
	Kiln::Signal0<void> LuaTimerDS;
	Kiln::Signal0<void> SetSession;
	void every_second ();
	void every_point_one_seconds ();

	/* the "ui_scripts" file: 0 done, -1 not (no session, no file, unreadable) */
	int save_state ();
	int load_state ();
	int set_state (XMLNode const&);
	XMLNode& get_action_state ();
	XMLNode& get_hook_state ();
	/* with a session that is not being deleted: the file written and the
	 * session marked modified */
	void set_dirty ();

private:
	LuaInstance ();
	static LuaInstance* _instance;

	std::unique_ptr<LuaState> lua;
	Kiln::ScopedConnection print_connection;
	std::string names[max_slots];
	std::string sources[max_slots];
	SORREL::LuaScriptParamList slot_args[max_slots];

	typedef std::map<Kiln::ID, std::shared_ptr<LuaCallback>> Callbacks;
	Callbacks callbacks;
	Kiln::ScopedConnectionList callback_connections;
	sigc::connection second_connection;
	sigc::connection point_one_connection;
	bool restoring = false;

	bool install_action (int slot, std::string const& name, std::string const& script,
			     SORREL::LuaScriptParamList const& args);
	/* empties the slot without telling anyone */
	void clear_slot (int slot);
	void add_hook (std::shared_ptr<LuaCallback>);
	static std::string ui_scripts_path ();
};
