/*
 * Builds three modal dialogs and holds what the user picks in them. In the script chooser, filling
 * the list and changing the selected row both end in script_combo_changed, which turns the row's
 * text back into a catalogue record and decides whether Add can be pressed. The parameter dialog
 * writes each edit straight into the caller's parameter records, and one check, parameters_ok,
 * serves both its Add button and the question whether it has to be shown at all. The unload dialog
 * only offers names.
 */
#include "scripting/script_selector.h"

#include <glibmm/fileutils.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/frame.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "config/i18n.h"

using namespace SORREL;

namespace {
// Used both as the text of a row and as the key compared with script names, so it must equal the
// name the script itself declares and must not be translated.
char const* const shortcut_name = "Shortcut";
// Marks a row to be drawn as a line; script_separator recognises it by this text.
char const* const separator_row = "--separator--";
} // namespace

ScriptSelector::ScriptSelector (std::string const& title, LuaScriptInfo::ScriptType type)
	: SorrelDialog (title)
	, _type_caption ("<b>Type:</b>", Gtk::ALIGN_RIGHT, Gtk::ALIGN_CENTER)
	, _type_value ("", Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER)
	, _author_caption ("<b>Author:</b>", Gtk::ALIGN_RIGHT, Gtk::ALIGN_CENTER)
	, _author_value ("", Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER)
	, _desc_label ("", Gtk::ALIGN_LEFT, Gtk::ALIGN_START)
	, _scripts (LuaScripting::instance ().scripts (type))
	, _script_type (type)
{
	_type_caption.set_use_markup ();
	_author_caption.set_use_markup ();
	_desc_label.set_padding (5, 5);
	_desc_label.set_line_wrap ();

	Gtk::Table* t = Gtk::manage (new Gtk::Table (3, 2));
	t->set_spacings (6);
	t->attach (_type_caption, 0, 1, 0, 1, Gtk::FILL | Gtk::EXPAND, Gtk::SHRINK, 0, 0);
	t->attach (_type_value, 1, 2, 0, 1, Gtk::FILL | Gtk::EXPAND, Gtk::SHRINK, 0, 0);
	t->attach (_author_caption, 0, 1, 1, 2, Gtk::FILL | Gtk::EXPAND, Gtk::SHRINK, 0, 0);
	t->attach (_author_value, 1, 2, 1, 2, Gtk::FILL | Gtk::EXPAND, Gtk::SHRINK, 0, 0);
	Gtk::Frame* f = Gtk::manage (new Gtk::Frame (_ ("Description")));
	f->add (_desc_label);
	t->attach (*f, 0, 2, 2, 3);

	get_vbox ()->set_spacing (6);
	get_vbox ()->pack_start (_type_combo, false, false);
	get_vbox ()->pack_start (*t, true, true);

	Gtk::Button* refresh_button = Gtk::manage (new Gtk::Button (Gtk::Stock::REFRESH));
	refresh_button->signal_clicked ().connect (sigc::mem_fun (*this, &ScriptSelector::refresh));
	get_action_area ()->pack_start (*refresh_button, true, true);

	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	_add = add_button (Gtk::Stock::ADD, Gtk::RESPONSE_ACCEPT);
	set_default_response (Gtk::RESPONSE_ACCEPT);
	_add->set_sensitive (false);

	// Kept so that setup_list can block the handler while it rebuilds the rows. _add must exist
	// before this point, because the handler uses it.
	_combo_connection =
		_type_combo.signal_changed ().connect (sigc::mem_fun (*this, &ScriptSelector::script_combo_changed));
	setup_list ();
	show_all ();
	// show_all has just shown the type and author labels again; this second pass hides them when
	// the Shortcut row is the selected one.
	script_combo_changed ();
}

bool
ScriptSelector::script_separator (Glib::RefPtr<Gtk::TreeModel> const&, Gtk::TreeModel::iterator const& i)
{
	Glib::ustring text;
	i->get_value (0, text);
	return text == separator_row;
}

void
ScriptSelector::setup_list ()
{
	// Clearing and refilling the rows would call the handler on a half-built list; it is called
	// once by hand at the end instead.
	_combo_connection.block ();
	std::vector<std::string> names;
	for (LuaScriptInfoPtr const& s : _scripts) {
		// Left out here because it is put at the top below, ahead of the separator.
		if (_script_type == LuaScriptInfo::EditorAction && s->name == shortcut_name) {
			continue;
		}
		names.push_back (s->name);
	}
	_type_combo.clear_items ();
	_type_combo.set_row_separator_func (sigc::mem_fun (*this, &ScriptSelector::script_separator));
	if (_script_type == LuaScriptInfo::EditorAction) {
		_type_combo.append_text (shortcut_name);
		_type_combo.append_text (separator_row);
	}
	for (std::string const& n : names) {
		_type_combo.append_text (n);
	}
	// For editor actions row 0 is the shortcut, row 1 the line, and the other scripts start at row
	// 2; for other types row 0 is the first script.
	_type_combo.set_active (0);
	script_combo_changed ();
	_combo_connection.unblock ();
}

void
ScriptSelector::script_combo_changed ()
{
	std::string const text = _type_combo.get_active_text ();
	for (LuaScriptInfoPtr const& s : _scripts) {
		if (s->name == text) {
			_script = s;
		}
	}
	// Still null when no row matched a script, as with an empty catalogue; there is then nothing
	// to add.
	if (!_script) {
		_add->set_sensitive (false);
		return;
	}
	if (_script->name == shortcut_name) {
		_type_caption.hide ();
		_type_value.hide ();
		_author_caption.hide ();
		_author_value.hide ();
	} else {
		_type_caption.show ();
		_type_value.show ();
		_author_caption.show ();
		_author_value.show ();
		_type_value.set_text (LuaScriptInfo::type2str (_script->type));
		_author_value.set_text (_script->author);
	}
	_desc_label.set_text (_script->description);
	// The record was read earlier and its file may have gone since, so the path is tested again at
	// each selection.
	_add->set_sensitive (Glib::file_test (_script->path, Glib::FILE_TEST_EXISTS));
}

void
ScriptSelector::refresh ()
{
	LuaScripting::instance ().refresh (false);
	// The lookup replaces _script only on a match, so without this reset a script that has left
	// the catalogue would stay chosen.
	_script.reset ();
	_scripts = LuaScripting::instance ().scripts (_script_type);
	setup_list ();
}

// Both lists are held by reference and must outlive the dialog. Edits reach the caller's records
// as they are typed, whatever the answer is.
ScriptParameterDialog::ScriptParameterDialog (std::string const& title, LuaScriptInfoPtr const& script,
					      std::vector<std::string> const& existing_names,
					      LuaScriptParamList& params)
	: SorrelDialog (title)
	, _existing_names (existing_names)
	, _lsp (params)
{
	Gtk::Table* t = Gtk::manage (new Gtk::Table (4, 3));
	t->set_spacings (6);

	_name_entry.set_text (script->name);
	// A name already seeded by the caller is preferred to the script's own name.
	for (LuaScriptParamPtr const& p : _lsp) {
		if (p->preseeded && p->name == "x-script-name" && !p->value.empty ()) {
			_name_entry.set_text (p->value);
		}
	}
	// Connected after the name is set, since the handler needs _add, which is made only further
	// down.
	_name_entry.signal_changed ().connect (sigc::mem_fun (*this, &ScriptParameterDialog::update_sensitivity));

	Gtk::Label* l = Gtk::manage (new Gtk::Label (_ ("<b>Name:</b>"), Gtk::ALIGN_RIGHT, Gtk::ALIGN_CENTER));
	l->set_use_markup ();
	t->attach (*l, 0, 1, 0, 1);
	t->attach (_name_entry, 1, 2, 0, 1);

	int row = 1;
	if (!_lsp.empty ()) {
		l = Gtk::manage (new Gtk::Label (_ ("<b>Instance Parameters</b>"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER));
		l->set_use_markup ();
		t->attach (*l, 0, 2, row, row + 1);
		++row;
	}
	// i indexes the records and row the table: with the name in row 0 and the heading in row 1,
	// parameter 0 goes to row 2.
	for (size_t i = 0; i < _lsp.size (); ++i, ++row) {
		LuaScriptParamPtr const& p = _lsp[i];
		Gtk::Entry* e = Gtk::manage (new Gtk::Entry);
		if (p->optional) {
			Gtk::CheckButton* c = Gtk::manage (new Gtk::CheckButton (p->title, false));
			c->set_active (!p->dflt.empty ());
			c->signal_toggled ().connect (sigc::bind (
				sigc::mem_fun (*this, &ScriptParameterDialog::active_changed), (int) i, c, e));
			t->attach (*c, 0, 1, row, row + 1);
			e->set_sensitive (!p->dflt.empty ());
		} else {
			t->attach (*Gtk::manage (new Gtk::Label (p->title, Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER)), 0, 1,
				   row, row + 1);
		}
		// Filled in before the handler is connected, so showing the default does not write to the
		// record's value.
		e->set_text (p->dflt);
		e->signal_changed ().connect (
			sigc::bind (sigc::mem_fun (*this, &ScriptParameterDialog::value_changed), (int) i, e));
		t->attach (*e, 1, 2, row, row + 1);
	}

	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	_add = add_button (Gtk::Stock::ADD, Gtk::RESPONSE_ACCEPT);
	set_default_response (Gtk::RESPONSE_ACCEPT);

	get_vbox ()->pack_start (*t, true, true);
	show_all ();
	update_sensitivity ();
}

// Needs a name that is not empty and not taken, and a value for each required parameter. Optional
// ones may stay empty.
bool
ScriptParameterDialog::parameters_ok () const
{
	std::string const n = _name_entry.get_text ();
	if (n.empty ()) {
		return false;
	}
	for (std::string const& e : _existing_names) {
		if (e == n) {
			return false;
		}
	}
	for (LuaScriptParamPtr const& p : _lsp) {
		if (!p->optional && p->value.empty ()) {
			return false;
		}
	}
	return true;
}

// True when the user has to be asked. A required parameter that was not preseeded asks even if it
// has a value; a script without parameters and with an unused name does not.
bool
ScriptParameterDialog::need_interation () const
{
	if (!parameters_ok ()) {
		return true;
	}
	for (LuaScriptParamPtr const& p : _lsp) {
		if (!p->optional && !p->preseeded) {
			return true;
		}
	}
	return false;
}

void
ScriptParameterDialog::update_sensitivity ()
{
	_add->set_sensitive (parameters_ok ());
}

// Unticking clears is_set but keeps the typed value, so ticking again brings it back.
void
ScriptParameterDialog::active_changed (int i, Gtk::CheckButton* c, Gtk::Entry* e)
{
	_lsp[i]->is_set = c->get_active ();
	e->set_sensitive (c->get_active ());
}

void
ScriptParameterDialog::value_changed (int i, Gtk::Entry* e)
{
	_lsp[i]->value = e->get_text ();
	update_sensitivity ();
}

SessionScriptManager::SessionScriptManager (std::string const& title, std::vector<std::string> const& names)
	: SorrelDialog (title)
{
	for (std::string const& n : names) {
		_names.append_text (n);
	}
	_names.set_active (0);

	get_vbox ()->set_spacing (6);
	get_vbox ()->pack_start (*Gtk::manage (new Gtk::Label (_ ("Select Script to unload"), false)), false, false);
	get_vbox ()->pack_start (_names, false, false);

	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (Gtk::Stock::REMOVE, Gtk::RESPONSE_ACCEPT);
	// Cancel is the default, so pressing Enter does not unload a script by accident.
	set_default_response (Gtk::RESPONSE_CANCEL);
	show_all ();
}
