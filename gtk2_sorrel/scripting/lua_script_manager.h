/* LuaScriptManager: the tool window that shows and manages the action
 * scripts in their slots and the hooks of the GUI interpreter: it starts
 * their interactive installation, removes, runs and edits them, and
 * follows the interpreter's change signals. It holds no script state of
 * its own. Built on first use by the "script-manager" window proxy.
 *
 * The session-script page lists what the session runs and follows the
 * session's change signal.
 *
 * GUI thread only; building it allocates its widgets.
 */
#pragma once

#include <string>

#include <gtkmm/button.h>
#include <gtkmm/liststore.h>
#include <gtkmm/notebook.h>
#include <gtkmm/treeview.h>

#include "kiln/id.h"
#include "kiln/signals.h"

#include "config/sorrel_window.h"
#include "scripting/lua_signal.h"

class LuaScriptManager : public SorrelWindow
{
public:
	LuaScriptManager ();

	void set_session (SORREL::Session*) override;
	void session_going_away () override;

	/* for tests */
	Gtk::Notebook& notebook_ref () { return _notebook; }
	Gtk::TreeView& action_view_ref () { return _a_view; }
	Gtk::TreeView& callback_view_ref () { return _c_view; }
	Gtk::Button& set_button_ref () { return _a_set_button; }
	Gtk::Button& del_button_ref () { return _a_del_button; }
	Gtk::Button& edit_button_ref () { return _a_edit_button; }
	Gtk::Button& call_button_ref () { return _a_call_button; }
	Gtk::Button& add_callback_button_ref () { return _c_add_button; }
	Gtk::Button& del_callback_button_ref () { return _c_del_button; }
	Gtk::Button& load_session_button_ref () { return _s_add_button; }
	Gtk::Button& del_session_button_ref () { return _s_del_button; }
	Gtk::TreeView& session_view_ref () { return _s_view; }

private:
	void setup_actions ();
	void setup_callbacks ();
	void setup_session_scripts ();

	void action_selection_changed ();
	void callback_selection_changed ();
	void session_script_selection_changed ();

	void set_action_script_name (int, std::string const&);
	void set_callback_script_name (Kiln::ID, std::string const&, LuaSignal::Set const&);

	void set_action_btn_clicked ();
	void del_action_btn_clicked ();
	void edit_action_btn_clicked ();
	void call_action_btn_clicked ();
	void add_callback_btn_clicked ();
	void del_callback_btn_clicked ();
	void add_sess_btn_clicked ();
	void del_sess_btn_clicked ();

	Gtk::Notebook _notebook;

	Gtk::Button _a_set_button;
	Gtk::Button _a_del_button;
	Gtk::Button _a_edit_button;
	Gtk::Button _a_call_button;

	class LuaActionScriptModelColumns : public Gtk::TreeModelColumnRecord
	{
	public:
		LuaActionScriptModelColumns ()
		{
			add (id);
			add (action);
			add (name);
			add (enabled);
		}
		Gtk::TreeModelColumn<int> id;
		Gtk::TreeModelColumn<std::string> action;
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<bool> enabled;
	};

	Glib::RefPtr<Gtk::ListStore> _a_store;
	LuaActionScriptModelColumns _a_model;
	Gtk::TreeView _a_view;

	/* the hook's id in its text form */
	class LuaCallbackScriptModelColumns : public Gtk::TreeModelColumnRecord
	{
	public:
		LuaCallbackScriptModelColumns ()
		{
			add (id);
			add (name);
			add (signals);
		}
		Gtk::TreeModelColumn<std::string> id;
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<std::string> signals;
	};

	Glib::RefPtr<Gtk::ListStore> _c_store;
	LuaCallbackScriptModelColumns _c_model;
	Gtk::TreeView _c_view;

	Gtk::Button _c_add_button;
	Gtk::Button _c_del_button;

	Glib::RefPtr<Gtk::ListStore> _s_store;
	LuaCallbackScriptModelColumns _s_model;
	Gtk::TreeView _s_view;

	Gtk::Button _s_add_button;
	Gtk::Button _s_del_button;

	Kiln::ScopedConnection _session_script_connection;
};
