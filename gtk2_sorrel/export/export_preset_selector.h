/* The export window's preset strip: the presets by name in a combo whose
 * entry names a new one, with Save, Remove and New. The presets live in
 * the engine's export profile manager; the strip lists them, hands the
 * user's choice over and says when one was loaded so the pages can be
 * re-read.
 *
 * A preset chosen, created or saved is current; typing in the entry keeps
 * it current only while the entry holds exactly its name. Save and Remove
 * act on the current preset, New on a name no preset has. GUI thread. */
#pragma once

#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxentry.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>

#include "sorrel/export_preset.h"
#include "sorrel/export_profile_manager.h"

class ExportPresetSelector : public Gtk::HBox
{
public:
	ExportPresetSelector ();

	void set_manager (SORREL::ExportProfileManagerPtr);
	void sync_with_manager ();

	/* a preset of the list was loaded */
	sigc::signal<void> ProfileChanged;

	Gtk::ComboBoxEntry& combo () { return name_combo; }
	Gtk::Button& save_button () { return save_preset_button; }
	Gtk::Button& remove_button () { return remove_preset_button; }
	Gtk::Button& new_button () { return new_preset_button; }

private:
	struct PresetCols : public Gtk::TreeModelColumnRecord {
		PresetCols ()
		{
			add (preset);
			add (display_name);
		}
		Gtk::TreeModelColumn<SORREL::ExportPresetPtr> preset;
		Gtk::TreeModelColumn<Glib::ustring> display_name;
	};

	void update_selection ();
	void create_new ();
	void save_current ();
	/* a preset just made or saved becomes the current one; none: the error told */
	void keep (SORREL::ExportPresetPtr);
	void remove_current ();
	/* the name in the entry */
	std::string typed () const;

	SORREL::ExportProfileManagerPtr profile_manager;
	PresetCols preset_cols;
	Glib::RefPtr<Gtk::ListStore> preset_list;
	SORREL::ExportPresetPtr active_preset;
	SORREL::ExportPresetPtr last_preset;
	sigc::connection combo_changed_connection;

	Gtk::Label preset_label;
	Gtk::ComboBoxEntry name_combo;
	Gtk::Button save_preset_button;
	Gtk::Button remove_preset_button;
	Gtk::Button new_preset_button;
};
