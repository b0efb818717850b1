/*
 * Fills a combo with the manager's presets and routes each change of it through update_selection,
 * which tells a chosen row from typed text, loads a chosen preset and sets which buttons can be
 * pressed. Save and New both end in keep, which refills the list and runs update_selection itself.
 * active_preset is the current preset or null; last_preset remembers the one last chosen or kept,
 * so that its name is recognised when typed. Without a manager the handlers return at once.
 */
#include "export/export_preset_selector.h"

#include <gtkmm/stock.h>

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
ExportPresetSelector::set_manager (SORREL::ExportProfileManagerPtr m)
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
	for (SORREL::ExportPresetPtr const& p : profile_manager->get_presets ()) {
		Gtk::TreeModel::iterator i = preset_list->append ();
		(*i)[preset_cols.preset] = p;
		(*i)[preset_cols.display_name] = p->name ();
		if (p == active_preset) {
			// set_active emits changed; unblocked, it would reach update_selection, which loads
			// the preset and calls back here.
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
	for (SORREL::ExportPresetPtr const& p : profile_manager->get_presets ()) {
		exists = exists || p->name () == name;
	}

	if (it) {
		SORREL::ExportPresetPtr const p = (*it)[preset_cols.preset];
		active_preset = last_preset = p;
		if (!profile_manager->load_preset (p)) {
			tell (*this,
			      _ ("The selected preset did not load successfully!\nPerhaps it references a format that "
				 "has been removed?"),
			      "", Gtk::MESSAGE_WARNING, Gtk::BUTTONS_OK);
		}
		sync_with_manager ();
		ProfileChanged ();
		// The entry emits nothing when its text stays the same, so it is emptied first. The edit
		// leaves the combo with no active row, so choosing the same preset again counts as a
		// change. The block keeps the empty text from resetting active_preset. sigc does not count
		// blocks: the unblock in sync_with_manager would end this one, so the refill stays above
		// it.
		combo_changed_connection.block ();
		name_combo.get_entry ()->set_text ("");
		name_combo.get_entry ()->set_text (name);
		combo_changed_connection.unblock ();
	} else if (last_preset && last_preset->name () == name) {
		// Typing drops the combo's active row; typing the exact name back makes the preset current
		// without loading it again.
		active_preset = last_preset;
	} else {
		active_preset.reset ();
	}

	// With presets A and B and A chosen, Save and Remove work; typing C leaves only New; typing B
	// without choosing its row leaves none.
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
ExportPresetSelector::keep (SORREL::ExportPresetPtr p)
{
	if (!p) {
		tell (*this, _ ("The preset was not saved"), profile_manager->errors (), Gtk::MESSAGE_ERROR,
		      Gtk::BUTTONS_OK);
		return;
	}
	active_preset = last_preset = p;
	// When p is in the manager's list the refill makes its row active, so update_selection takes
	// the branch for a chosen row: the preset is loaded and ProfileChanged emitted.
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
	// Emptying the entry runs update_selection, which resets active_preset before the refill looks
	// for a row to activate.
	name_combo.get_entry ()->set_text ("");
	sync_with_manager ();
}
