/* The export window's preset strip: the presets by name in a combo whose
 * entry names a new one, with Save, Remove and New. The presets live in
 * an ExportPresetManager; the strip lists them, hands the user's choice
 * over and says when one was loaded so the pages can be re-read.
 *
 * A preset chosen, created or saved is current; typing in the entry keeps
 * it current only while the entry holds exactly its name. Save and Remove
 * act on the current preset, New on a name no preset has. GUI thread. */
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxentry.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>

class XMLNode;

struct ExportPreset {
	std::string id;
	std::string name;
	/* the settings as their owner gave them */
	std::shared_ptr<XMLNode> state;
};

typedef std::shared_ptr<ExportPreset> ExportPresetPtr;

/* The presets of a folder of the profile store, in the order it lists
 * them. The owner gives the settings to keep (state) and takes them back
 * (apply); a preset object stays the same while it is listed. */
class ExportPresetManager
{
public:
	typedef std::function<XMLNode*(std::string const& id, std::string const& name)> StateFn;
	typedef std::function<void (XMLNode const&)> ApplyFn;

	ExportPresetManager (std::string const& folder, StateFn state, ApplyFn apply);

	std::vector<ExportPresetPtr> const& presets () const { return _presets; }
	/* its settings are the owner's now; false when the preset is gone
	 * from the store or holds no settings */
	bool load_preset (ExportPresetPtr);
	/* the owner's settings under a new preset of that name */
	ExportPresetPtr new_preset (std::string const& name);
	/* into the current preset under that name, or a new one when none is
	 * current */
	ExportPresetPtr save_preset (std::string const& name);
	/* the current preset (the one last loaded, made or saved) */
	void remove_preset ();

	/* what the store could not do, for the user */
	std::string const& errors () const { return _errors; }

private:
	void reload ();
	ExportPresetPtr keep (std::string const& id, std::string const& name);

	std::string _folder;
	StateFn _state;
	ApplyFn _apply;
	std::vector<ExportPresetPtr> _presets;
	ExportPresetPtr _current;
	std::string _errors;
};

class ExportPresetSelector : public Gtk::HBox
{
public:
	ExportPresetSelector ();

	void set_manager (std::shared_ptr<ExportPresetManager>);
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
		Gtk::TreeModelColumn<ExportPresetPtr> preset;
		Gtk::TreeModelColumn<Glib::ustring> display_name;
	};

	void update_selection ();
	void create_new ();
	void save_current ();
	/* a preset just made or saved becomes the current one; none: the error told */
	void keep (ExportPresetPtr);
	void remove_current ();
	/* the name in the entry */
	std::string typed () const;

	std::shared_ptr<ExportPresetManager> profile_manager;
	PresetCols preset_cols;
	Glib::RefPtr<Gtk::ListStore> preset_list;
	ExportPresetPtr active_preset;
	ExportPresetPtr last_preset;
	sigc::connection combo_changed_connection;

	Gtk::Label preset_label;
	Gtk::ComboBoxEntry name_combo;
	Gtk::Button save_preset_button;
	Gtk::Button remove_preset_button;
	Gtk::Button new_preset_button;
};
