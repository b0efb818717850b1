#include "scripting/lua_script_manager.h"

#include <gtkmm/box.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <gtkmm/messagedialog.h>

#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "luabridge/luabridge.h"
#include "sorrel/luascripting.h"
#include "sorrel/session.h"
#include "sorrel/session_scripts.h"

#include "config/i18n.h"
#include "scripting/lua_instance.h"
#include "scripting/lua_window.h"

namespace {

/* list, then description, then buttons */
void
add_page (Gtk::Notebook& nb, Gtk::TreeView& view, Gtk::Box& buttons, std::string const& description, char const* tab)
{
	Gtk::Label* l = Gtk::manage (new Gtk::Label (description, false));
	l->set_padding (5, 5);
	l->set_line_wrap ();
	Gtk::Frame* f = Gtk::manage (new Gtk::Frame (_ ("Description")));
	f->add (*l);

	Gtk::ScrolledWindow* sw = Gtk::manage (new Gtk::ScrolledWindow);
	sw->set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	sw->add (view);

	Gtk::VBox* vbox = Gtk::manage (new Gtk::VBox (false, 0));
	vbox->pack_start (*sw, true, true);
	vbox->pack_end (buttons, false, false);
	vbox->pack_end (*f, false, false);
	vbox->show_all ();
	nb.append_page (*vbox, tab);
}

Gtk::HBox*
button_row (std::vector<Gtk::Button*> const& buttons)
{
	Gtk::HBox* b = Gtk::manage (new Gtk::HBox (false, 3));
	for (Gtk::Button* btn : buttons) {
		b->pack_start (*btn, true, true);
	}
	return b;
}

void
expanding_columns (Gtk::TreeView& v)
{
	for (Gtk::TreeViewColumn* c : v.get_columns ()) {
		c->set_resizable (true);
		c->set_expand (true);
	}
}

} // namespace

LuaScriptManager::LuaScriptManager ()
	: SorrelWindow (_ ("Script Manager"))
	, _a_set_button (_ ("Add/Set"))
	, _a_del_button (_ ("Remove"))
	, _a_edit_button (_ ("Edit"))
	, _a_call_button (_ ("Call"))
	, _c_add_button (_ ("New Hook"))
	, _c_del_button (_ ("Remove"))
	, _s_add_button (_ ("Load"))
	, _s_del_button (_ ("Remove"))
{
	LuaInstance* li = LuaInstance::instance ();

	_a_store = Gtk::ListStore::create (_a_model);
	_a_view.set_model (_a_store);
	_a_view.append_column (_ ("Action"), _a_model.action);
	_a_view.append_column (_ ("Name"), _a_model.name);
	expanding_columns (_a_view);
	_a_set_button.signal_clicked ().connect (sigc::mem_fun (*this, &LuaScriptManager::set_action_btn_clicked));
	_a_del_button.signal_clicked ().connect (sigc::mem_fun (*this, &LuaScriptManager::del_action_btn_clicked));
	_a_edit_button.signal_clicked ().connect (sigc::mem_fun (*this, &LuaScriptManager::edit_action_btn_clicked));
	_a_call_button.signal_clicked ().connect (sigc::mem_fun (*this, &LuaScriptManager::call_action_btn_clicked));
	_a_view.get_selection ()->signal_changed ().connect (
		sigc::mem_fun (*this, &LuaScriptManager::action_selection_changed));
	li->ActionSlotChanged.connect (sigc::mem_fun (*this, &LuaScriptManager::set_action_script_name));
	li->HookSlotChanged.connect (sigc::mem_fun (*this, &LuaScriptManager::set_callback_script_name));
	add_page (_notebook, _a_view,
		  *button_row ({ &_a_set_button, &_a_del_button, &_a_edit_button, &_a_call_button }),
		  _ ("Action Scripts are user initiated actions (menu, shortcuts, toolbar-button) for batch "
		     "processing or customized tasks."),
		  "Action Scripts");

	_c_store = Gtk::ListStore::create (_c_model);
	_c_view.set_model (_c_store);
	_c_view.append_column (_ ("Name"), _c_model.name);
	_c_view.append_column (_ ("Signal(s)"), _c_model.signals);
	expanding_columns (_c_view);
	if (Gtk::CellRendererText* r = dynamic_cast<Gtk::CellRendererText*> (_c_view.get_column_cell_renderer (1))) {
		r->property_ellipsize () = Pango::ELLIPSIZE_MIDDLE;
	}
	_c_add_button.signal_clicked ().connect (sigc::mem_fun (*this, &LuaScriptManager::add_callback_btn_clicked));
	_c_del_button.signal_clicked ().connect (sigc::mem_fun (*this, &LuaScriptManager::del_callback_btn_clicked));
	_c_view.get_selection ()->signal_changed ().connect (
		sigc::mem_fun (*this, &LuaScriptManager::callback_selection_changed));
	add_page (_notebook, _c_view, *button_row ({ &_c_add_button, &_c_del_button }),
		  _ ("Lua action hooks are event-triggered callbacks for the Editor/Mixer GUI. Once a script is "
		     "registered it is automatically triggered by events to perform some task."),
		  "Action Hooks");

	_s_store = Gtk::ListStore::create (_s_model);
	_s_view.set_model (_s_store);
	_s_view.append_column (_ ("Name"), _s_model.name);
	expanding_columns (_s_view);
	_s_add_button.signal_clicked ().connect (sigc::mem_fun (*this, &LuaScriptManager::add_sess_btn_clicked));
	_s_del_button.signal_clicked ().connect (sigc::mem_fun (*this, &LuaScriptManager::del_sess_btn_clicked));
	_s_view.get_selection ()->signal_changed ().connect (
		sigc::mem_fun (*this, &LuaScriptManager::session_script_selection_changed));
	add_page (_notebook, _s_view, *button_row ({ &_s_add_button, &_s_del_button }),
		  _ ("Lua session scripts are loaded into processing engine and run in realtime. They are called "
		     "periodically at the start of every audio cycle in the realtime process context before any "
		     "processing takes place."),
		  "Session Scripts");

	add (_notebook);
	_notebook.show ();

	setup_actions ();
	setup_callbacks ();
	setup_session_scripts ();
	action_selection_changed ();
	callback_selection_changed ();
	session_script_selection_changed ();
}

void
LuaScriptManager::set_session (SORREL::Session* s)
{
	SorrelWindow::set_session (s);
	setup_session_scripts ();
	if (!_session) {
		return;
	}
	_session->scripts ().LuaScriptsChanged.connect (
		_session_script_connection, invalidator (*this), [this] () { setup_session_scripts (); },
		Guikit::UI::instance ());
	setup_session_scripts ();
}

void
LuaScriptManager::session_going_away ()
{
	SorrelWindow::session_going_away ();
	_session_script_connection.disconnect ();
	session_script_selection_changed ();
	/* the window only: its pages stay shown for the next time it opens */
	hide ();
}

void
LuaScriptManager::setup_actions ()
{
	LuaInstance* li = LuaInstance::instance ();
	for (int i = 0; i < LuaInstance::max_slots; ++i) {
		Gtk::TreeModel::Row r = *_a_store->append ();
		r[_a_model.id] = i;
		r[_a_model.action] = string_compose (_ ("Action %1"), i + 1);
		std::string name;
		bool const set = li->lua_action_name (i, name);
		r[_a_model.name] = set ? name : std::string (_ ("Unset"));
		r[_a_model.enabled] = set;
	}
}

void
LuaScriptManager::setup_callbacks ()
{
	LuaInstance* li = LuaInstance::instance ();
	for (Kiln::ID const& id : li->lua_slots ()) {
		std::string name, script;
		LuaSignal::Set signals;
		SORREL::LuaScriptParamList args;
		if (li->lua_slot (id, name, script, signals, args)) {
			set_callback_script_name (id, name, signals);
		}
	}
}

void
LuaScriptManager::setup_session_scripts ()
{
	_s_store->clear ();
	if (!_session) {
		return;
	}
	for (std::string const& name : _session->scripts ().registered_lua_functions ()) {
		Gtk::TreeModel::Row r = *_s_store->append ();
		r[_s_model.name] = name;
	}
	session_script_selection_changed ();
}

void
LuaScriptManager::action_selection_changed ()
{
	Gtk::TreeModel::iterator i = _a_view.get_selection ()->get_selected ();
	bool const selected = i;
	bool const enabled = selected && (*i)[_a_model.enabled];
	_a_set_button.set_sensitive (selected);
	_a_del_button.set_sensitive (enabled);
	_a_edit_button.set_sensitive (enabled);
	_a_call_button.set_sensitive (enabled);
}

void
LuaScriptManager::callback_selection_changed ()
{
	_c_del_button.set_sensitive ((bool) _c_view.get_selection ()->get_selected ());
}

void
LuaScriptManager::session_script_selection_changed ()
{
	_s_add_button.set_sensitive (_session != 0);
	_s_del_button.set_sensitive (_session && _s_view.get_selection ()->get_selected ());
}

void
LuaScriptManager::set_action_script_name (int slot, std::string const& name)
{
	for (Gtk::TreeModel::Row r : _a_store->children ()) {
		if (r[_a_model.id] == slot) {
			r[_a_model.enabled] = !name.empty ();
			r[_a_model.name] = name.empty () ? std::string (_ ("Unset")) : name;
			break;
		}
	}
	action_selection_changed ();
}

void
LuaScriptManager::set_callback_script_name (Kiln::ID id, std::string const& name, LuaSignal::Set const& signals)
{
	if (!name.empty ()) {
		std::string text;
		for (int i = 0; i < LuaSignal::count; ++i) {
			if (signals.test (i)) {
				if (!text.empty ()) {
					text += ", ";
				}
				text += LuaSignal::luasignalstr[i];
			}
		}
		Gtk::TreeModel::Row r = *_c_store->append ();
		r[_c_model.id] = id.to_s ();
		r[_c_model.name] = name;
		r[_c_model.signals] = text;
	} else {
		for (Gtk::TreeModel::iterator i = _c_store->children ().begin (); i != _c_store->children ().end ();
		     ++i) {
			if (std::string ((*i)[_c_model.id]) == id.to_s ()) {
				_c_store->erase (i);
				break;
			}
		}
	}
	callback_selection_changed ();
}

void
LuaScriptManager::set_action_btn_clicked ()
{
	if (Gtk::TreeModel::iterator i = _a_view.get_selection ()->get_selected ()) {
		LuaInstance::instance ()->interactive_add (SORREL::LuaScriptInfo::EditorAction, (*i)[_a_model.id]);
	}
}

void
LuaScriptManager::del_action_btn_clicked ()
{
	if (Gtk::TreeModel::iterator i = _a_view.get_selection ()->get_selected ()) {
		LuaInstance::instance ()->remove_lua_action ((*i)[_a_model.id]);
	}
}

void
LuaScriptManager::edit_action_btn_clicked ()
{
	Gtk::TreeModel::iterator i = _a_view.get_selection ()->get_selected ();
	if (!i) {
		return;
	}
	std::string name, script;
	SORREL::LuaScriptParamList args;
	if (LuaInstance::instance ()->lua_action ((*i)[_a_model.id], name, script, args)) {
		LuaWindow::instance ()->edit_script (name, script);
	}
}

void
LuaScriptManager::call_action_btn_clicked ()
{
	if (Gtk::TreeModel::iterator i = _a_view.get_selection ()->get_selected ()) {
		LuaInstance::instance ()->call_action ((*i)[_a_model.id]);
	}
}

void
LuaScriptManager::add_callback_btn_clicked ()
{
	LuaInstance::instance ()->interactive_add (SORREL::LuaScriptInfo::EditorHook, -1);
}

void
LuaScriptManager::del_callback_btn_clicked ()
{
	if (Gtk::TreeModel::iterator i = _c_view.get_selection ()->get_selected ()) {
		LuaInstance::instance ()->unregister_lua_slot (Kiln::ID (std::string ((*i)[_c_model.id])));
	}
}

void
LuaScriptManager::add_sess_btn_clicked ()
{
	if (_session) {
		LuaInstance::instance ()->interactive_add (SORREL::LuaScriptInfo::Session, -1);
	}
}

void
LuaScriptManager::del_sess_btn_clicked ()
{
	Gtk::TreeModel::iterator i = _s_view.get_selection ()->get_selected ();
	if (!_session || !i) {
		return;
	}
	std::string const name = (*i)[_s_model.name];
	try {
		_session->scripts ().unregister_lua_function (name);
	} catch (luabridge::LuaException const& e) {
		Gtk::MessageDialog msg (string_compose (_ ("Session script '%1' removal failed: %2"), name, e.what ()),
					false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
		msg.run ();
	}
}
