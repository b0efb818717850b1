#include "export/export_preset_selector.h"

#include <glib.h>

#include <gtkmm/stock.h>

#include "kiln/xml++.h"
#include "sorrel/export_profile_store.h"

#include "config/i18n.h"
#include "config/sorrel_message_dialog.h"

namespace {

/* a modal message over the window that holds w; its response */
int
tell (Gtk::Widget& w, std::string const& text, std::string const& more, Gtk::MessageType type, Gtk::ButtonsType buttons)
{
	SorrelMessageDialog msg (text, false, type, buttons, true);
	Gtk::Window* top = dynamic_cast<Gtk::Window*> (w.get_toplevel ());
	if (top && top->get_is_toplevel ()) {
		msg.set_transient_for (*top);
	}
	if (!more.empty ()) {
		msg.set_secondary_text (more);
	}
	return msg.run ();
}

} // namespace

ExportPresetManager::ExportPresetManager (std::string const& folder, StateFn state, ApplyFn apply)
	: _folder (folder)
	, _state (state)
	, _apply (apply)
{
	reload ();
}

void
ExportPresetManager::reload ()
{
	SORREL::ExportProfileStore store (_folder);
	std::vector<ExportPresetPtr> now;
	for (auto const& n : store.load_presets ()) {
		std::string id, name;
		if (!n->get_property ("id", id) || !n->get_property ("name", name)) {
			continue;
		}
		ExportPresetPtr p = keep (id, name);
		p->state = n;
		now.push_back (p);
	}
	_presets.swap (now);
	/* the current one is the listed preset of its id, if any */
	if (_current) {
		ExportPresetPtr listed;
		for (ExportPresetPtr const& p : _presets) {
			if (p->id == _current->id) {
				listed = p;
			}
		}
		_current = listed;
	}
}

/* the listed preset of that id, so that a preset stays one object */
ExportPresetPtr
ExportPresetManager::keep (std::string const& id, std::string const& name)
{
	for (ExportPresetPtr const& p : _presets) {
		if (p->id == id) {
			p->name = name;
			return p;
		}
	}
	ExportPresetPtr p (new ExportPreset);
	p->id = id;
	p->name = name;
	return p;
}

bool
ExportPresetManager::load_preset (ExportPresetPtr preset)
{
	if (!preset) {
		return false;
	}
	reload ();
	for (ExportPresetPtr const& p : _presets) {
		if (p == preset && p->state) {
			_current = p;
			_apply (*p->state);
			return true;
		}
	}
	/* gone from the store since it was listed */
	_current = preset;
	return false;
}

ExportPresetPtr
ExportPresetManager::new_preset (std::string const& name)
{
	gchar* u = g_uuid_string_random ();
	std::string const id = u;
	g_free (u);
	std::unique_ptr<XMLNode> state (_state (id, name));
	SORREL::ExportProfileStore store (_folder);
	if (!store.save_preset (*state)) {
		_errors = store.errors ();
		return ExportPresetPtr ();
	}
	_errors.clear ();
	reload ();
	for (ExportPresetPtr const& p : _presets) {
		if (p->id == id) {
			_current = p;
		}
	}
	return _current;
}

ExportPresetPtr
ExportPresetManager::save_preset (std::string const& name)
{
	if (!_current) {
		return new_preset (name);
	}
	std::unique_ptr<XMLNode> state (_state (_current->id, name));
	SORREL::ExportProfileStore store (_folder);
	if (!store.save_preset (*state)) {
		_errors = store.errors ();
		return ExportPresetPtr ();
	}
	_errors.clear ();
	reload ();
	return _current;
}

void
ExportPresetManager::remove_preset ()
{
	if (!_current) {
		return;
	}
	SORREL::ExportProfileStore store (_folder);
	store.remove_preset (_current->id);
	_current.reset ();
	reload ();
}

ExportPresetSelector::ExportPresetSelector ()
	: Gtk::HBox (false, 0)
	, preset_list (Gtk::ListStore::create (preset_cols))
	, preset_label (_ ("Preset"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER)
	, save_preset_button (Gtk::Stock::SAVE)
	, remove_preset_button (Gtk::Stock::REMOVE)
	, new_preset_button (Gtk::Stock::NEW)
{
	preset_list->set_sort_column (preset_cols.display_name, Gtk::SORT_ASCENDING);
	name_combo.set_model (preset_list);
	name_combo.set_text_column (preset_cols.display_name);

	pack_start (preset_label, false, false, 0);
	pack_start (name_combo, true, true, 6);
	pack_start (save_preset_button, false, false, 0);
	pack_start (remove_preset_button, false, false, 6);
	pack_start (new_preset_button, false, false, 0);

	save_preset_button.set_sensitive (false);
	remove_preset_button.set_sensitive (false);
	new_preset_button.set_sensitive (false);

	combo_changed_connection =
		name_combo.signal_changed ().connect (sigc::mem_fun (*this, &ExportPresetSelector::update_selection));
	save_preset_button.signal_clicked ().connect (sigc::mem_fun (*this, &ExportPresetSelector::save_current));
	new_preset_button.signal_clicked ().connect (sigc::mem_fun (*this, &ExportPresetSelector::create_new));
	remove_preset_button.signal_clicked ().connect (sigc::mem_fun (*this, &ExportPresetSelector::remove_current));

	show_all_children ();
}

void
ExportPresetSelector::set_manager (std::shared_ptr<ExportPresetManager> m)
{
	profile_manager = m;
	sync_with_manager ();
}

std::string
ExportPresetSelector::typed () const
{
	return const_cast<Gtk::ComboBoxEntry&> (name_combo).get_entry ()->get_text ();
}

void
ExportPresetSelector::sync_with_manager ()
{
	preset_list->clear ();
	if (!profile_manager) {
		return;
	}
	for (ExportPresetPtr const& p : profile_manager->presets ()) {
		Gtk::TreeModel::iterator i = preset_list->append ();
		(*i)[preset_cols.preset] = p;
		(*i)[preset_cols.display_name] = p->name;
		if (p == active_preset) {
			combo_changed_connection.block ();
			name_combo.set_active (i);
			combo_changed_connection.unblock ();
		}
	}
}

void
ExportPresetSelector::update_selection ()
{
	if (!profile_manager) {
		return;
	}
	Gtk::TreeModel::iterator it = name_combo.get_active ();
	std::string const name = typed ();

	bool exists = false;
	for (ExportPresetPtr const& p : profile_manager->presets ()) {
		exists = exists || p->name == name;
	}

	if (it) {
		ExportPresetPtr const p = (*it)[preset_cols.preset];
		active_preset = last_preset = p;
		if (!profile_manager->load_preset (p)) {
			tell (*this,
			      _ ("The selected preset did not load successfully!\nPerhaps it references a format that "
				 "has been removed?"),
			      "", Gtk::MESSAGE_WARNING, Gtk::BUTTONS_OK);
		}
		sync_with_manager ();
		ProfileChanged ();
		combo_changed_connection.block ();
		name_combo.get_entry ()->set_text ("");
		name_combo.get_entry ()->set_text (name);
		combo_changed_connection.unblock ();
	} else if (last_preset && last_preset->name == name) {
		active_preset = last_preset;
	} else {
		active_preset.reset ();
	}

	save_preset_button.set_sensitive ((bool) active_preset);
	remove_preset_button.set_sensitive ((bool) active_preset);
	new_preset_button.set_sensitive (!active_preset && !name.empty () && !exists);
}

void
ExportPresetSelector::create_new ()
{
	if (!profile_manager) {
		return;
	}
	keep (profile_manager->new_preset (typed ()));
}

void
ExportPresetSelector::save_current ()
{
	if (!profile_manager) {
		return;
	}
	keep (profile_manager->save_preset (typed ()));
}

void
ExportPresetSelector::keep (ExportPresetPtr p)
{
	if (!p) {
		tell (*this, _ ("The preset was not saved"), profile_manager->errors (), Gtk::MESSAGE_ERROR,
		      Gtk::BUTTONS_OK);
		return;
	}
	active_preset = last_preset = p;
	sync_with_manager ();
	update_selection ();
}

void
ExportPresetSelector::remove_current ()
{
	if (!profile_manager) {
		return;
	}
	if (tell (*this, _ ("Do you really want to remove this preset?"), "", Gtk::MESSAGE_QUESTION,
		  Gtk::BUTTONS_YES_NO) != Gtk::RESPONSE_YES) {
		return;
	}
	profile_manager->remove_preset ();
	name_combo.get_entry ()->set_text ("");
	sync_with_manager ();
}
