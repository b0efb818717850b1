/* ScriptSelector: picks one installed script of one type from the
 * engine's catalogue, showing its type, author and description.
 * ScriptParameterDialog: asks for the name of a new script instance and
 * its parameters, writing them into the caller's records.
 * SessionScriptManager: offers script names for the user to pick one to
 * unload (Remove answers accept).
 *
 * GUI thread only; both are made for one question and run modally by
 * their caller. */
#pragma once

#include <string>
#include <vector>

#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include "config/sorrel_dialog.h"
#include "sorrel/luascripting.h"

class ScriptSelector : public SorrelDialog
{
public:
	ScriptSelector (std::string const& title, SORREL::LuaScriptInfo::ScriptType);

	SORREL::LuaScriptInfoPtr script () const { return _script; }

	void refresh ();

	/* for tests */
	Gtk::ComboBoxText& combo_ref () { return _type_combo; }
	Gtk::Label& description_ref () { return _desc_label; }
	Gtk::Button* add_button_ref () { return _add; }

private:
	void setup_list ();
	void script_combo_changed ();
	bool script_separator (Glib::RefPtr<Gtk::TreeModel> const&, Gtk::TreeModel::iterator const&);

	Gtk::ComboBoxText _type_combo;
	Gtk::Label _type_caption;
	Gtk::Label _type_value;
	Gtk::Label _author_caption;
	Gtk::Label _author_value;
	Gtk::Label _desc_label;
	Gtk::Button* _add;
	SORREL::LuaScriptList _scripts;
	SORREL::LuaScriptInfoPtr _script;
	SORREL::LuaScriptInfo::ScriptType _script_type;
	sigc::connection _combo_connection;
};

class ScriptParameterDialog : public SorrelDialog
{
public:
	ScriptParameterDialog (std::string const& title, SORREL::LuaScriptInfoPtr const&,
			       std::vector<std::string> const& existing_names, SORREL::LuaScriptParamList&);

	bool parameters_ok () const;
	bool need_interation () const;
	std::string name () const { return _name_entry.get_text (); }

	/* for tests */
	Gtk::Entry& name_entry_ref () { return _name_entry; }
	Gtk::Button* add_button_ref () { return _add; }

private:
	void update_sensitivity ();
	void active_changed (int, Gtk::CheckButton*, Gtk::Entry*);
	void value_changed (int, Gtk::Entry*);

	Gtk::Entry _name_entry;
	Gtk::Button* _add;
	std::vector<std::string> const& _existing_names;
	SORREL::LuaScriptParamList& _lsp;
};

class SessionScriptManager : public SorrelDialog
{
public:
	SessionScriptManager (std::string const& title, std::vector<std::string> const& names);

	std::string name () const { return _names.get_active_text (); }

	/* for tests */
	Gtk::ComboBoxText& names_ref () { return _names; }

private:
	Gtk::ComboBoxText _names;
};
