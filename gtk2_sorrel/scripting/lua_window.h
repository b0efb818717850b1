/* LuaWindow: the scripting window, in which the user types Lua and runs
 * it at once against the session and the editor. It has an interpreter
 * of its own, replaced when the session goes, so nothing a script leaves
 * behind outlives the session. Each text is a buffer: scratch buffers of
 * the window's own and one file buffer per action script and snippet of
 * the engine's script catalogue, read when first shown. Saving writes
 * the text as a script file of the user's script folder.
 *
 * Its place and size are kept with the GUI's state (a "Window" node named
 * "luawindow" among the window proxies' in the configuration's "UI" node)
 * and given back when it is made.
 *
 * GUI thread only; a script runs synchronously in it.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/menu.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include "controls/sorrel_button.h"
#include "controls/sorrel_dropdown.h"
#include "guikit/activatable.h"
#include "kiln/scoped_connections.h"
#include "sorrel/luascripting.h"
#include "sorrel/session_handle.h"

class LuaState;
class XMLNode;

class LuaWindow : public Gtk::Window,
		  public Kiln::ScopedConnectionList,
		  public SORREL::SessionHandlePtr,
		  public Guikit::VisibilityTracker
{
public:
	static LuaWindow* instance ();
	/* the window when it has been made, else none (nothing is made) */
	static LuaWindow* existing () { return _instance; }
	~LuaWindow ();

	/* its place and size: a new node the caller adopts */
	XMLNode& get_state () const;
	/* its own "Window" child of the node, or the node itself */
	void set_state (XMLNode const&);

	void show_window ();
	bool hide_window (GdkEventAny*);

	void set_session (SORREL::Session*) override;
	void session_going_away () override;

	/* a new scratch buffer holding the script, shown at once */
	void edit_script (std::string const& name, std::string const& script);

	class ScriptBuffer
	{
	public:
		enum Flags {
			Loaded = 0x01,
			FileBacked = 0x02,
			ReadOnly = 0x04,
			Modified = 0x08,
			Scratch = 0x10,
		};

		explicit ScriptBuffer (std::string const& name);
		explicit ScriptBuffer (SORREL::LuaScriptInfoPtr const&);

		bool load ();

		std::string text;
		std::string name;
		std::string path;
		uint32_t flags = 0;
		SORREL::LuaScriptInfo::ScriptType type = SORREL::LuaScriptInfo::Invalid;
	};
	typedef std::shared_ptr<ScriptBuffer> ScriptBufferPtr;

	/* for tests */
	Gtk::TextView& script_view_ref () { return script_view; }
	Gtk::TextView& output_view_ref () { return output_view; }
	SorrelWidgets::SorrelButton& run_button_ref () { return run_button; }
	SorrelWidgets::SorrelButton& save_button_ref () { return save_button; }
	SorrelWidgets::SorrelButton& delete_button_ref () { return delete_button; }
	SorrelWidgets::SorrelButton& revert_button_ref () { return revert_button; }
	SorrelWidgets::SorrelDropdown& buffer_selector_ref () { return buffer_selector; }
	ScriptBufferPtr current () const { return current_buffer; }
	std::vector<ScriptBufferPtr> const& buffers () const { return script_buffers; }
	void select_buffer (ScriptBufferPtr const& b) { script_selection_changed (b, false); }
	void new_buffer () { new_script (); }
	void delete_buffer () { delete_script (); }
	void revert_buffer () { revert_script (); }
	void clear () { clear_output (); }

private:
	LuaWindow ();
	static LuaWindow* _instance;

	/* a move or resize: kept, and the GUI's state saved once it stops */
	bool configure_handler (GdkEventConfigure*);

	void setup_buffers ();
	void refresh_scriptlist ();
	void rebuild_menu ();
	void update_title ();
	void update_gui_state ();
	void script_changed ();
	void script_selection_changed (ScriptBufferPtr, bool force);

	void run_script ();
	void reinit_lua ();
	void append_text (std::string);
	void scroll_to_bottom ();
	void clear_output ();
	void save_script ();
	void delete_script ();
	void revert_script ();
	void new_script ();
	void import_script () {}
	int count_scratch_buffers () const;

	LuaState* interpreter = 0;
	Kiln::ScopedConnection print_connection;
	bool shown = false;
	/* the last place and size it was given or had; -1: none yet */
	int x_off = -1, y_off = -1, width = -1, height = -1;
	Gtk::Menu* scratch_menu = 0;
	Gtk::Menu* snippet_menu = 0;
	Gtk::Menu* action_menu = 0;
	sigc::connection script_edit_connection;

	Gtk::TextView script_view;
	Gtk::TextView output_view;
	Gtk::ScrolledWindow output_scroller;
	SorrelWidgets::SorrelButton run_button;
	SorrelWidgets::SorrelButton clear_button;
	SorrelWidgets::SorrelButton import_button;
	SorrelWidgets::SorrelButton save_button;
	SorrelWidgets::SorrelButton delete_button;
	SorrelWidgets::SorrelButton revert_button;
	SorrelWidgets::SorrelDropdown buffer_selector;

	std::vector<ScriptBufferPtr> script_buffers;
	ScriptBufferPtr current_buffer;
};
