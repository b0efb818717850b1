/* PluginPresetsUI: the preset browser of one plug-in insert: the presets
 * of its plug-in (its own and the user's), narrowed by bank or vendor, by
 * type or category and to the user's own; the description of the chosen
 * one; the loaded preset marked; Load for the chosen one, and Save for the
 * controls' values as a user preset under a new or an existing name.
 *
 * A label "Bank - Category - Name" puts a preset in that bank and
 * category; the user's presets form the bank "-User-".
 *
 * GUI thread only. The engine's preset signals arrive through the GUI
 * event loop and are dropped once the widget is gone. */
#pragma once

#include <map>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/table.h>
#include <gtkmm/textview.h>
#include <gtkmm/treestore.h>
#include <gtkmm/treeview.h>

#include "controls/sorrel_button.h"
#include "kiln/scoped_connections.h"
#include "sorrel/plugin.h"

namespace SORREL {
class PluginInsert;
}

class PluginPresetsUI : public Gtk::Table
{
public:
	PluginPresetsUI (boost::shared_ptr<SORREL::PluginInsert>);

	struct PluginPreset {
		PluginPreset (SORREL::Plugin::PresetRecord const& r, std::string const& b, std::string const& c)
			: preset (r)
			, bank (b)
			, category (c)
		{
		}
		SORREL::Plugin::PresetRecord preset;
		std::string bank;
		std::string category;
	};

	void update_preset_list ();
	void filter_presets ();
	void preset_selected ();
	void load_preset ();
	void preset_row_activated (Gtk::TreeModel::Path const&, Gtk::TreeViewColumn*);
	/* the controls as a user preset named by the entry; false (the
	 * error stream or the note says why) when nothing was saved */
	bool save_preset ();

	/* for the tests and the window */
	Gtk::TreeView& bank_view () { return _bank_display; }
	Gtk::TreeView& category_view () { return _category_display; }
	Gtk::TreeView& preset_view () { return _preset_display; }
	Gtk::ScrolledWindow& bank_scroller () { return _bank_scroller; }
	Gtk::ScrolledWindow& category_scroller () { return _category_scroller; }
	SorrelWidgets::SorrelButton& load_button () { return _load_button; }
	SorrelWidgets::SorrelButton& save_button () { return _save_button; }
	Gtk::Entry& name_entry () { return _name_entry; }
	Gtk::Label& note () { return _note; }
	std::string description () const { return _preset_desc.get_buffer ()->get_text (); }
	/* the label of every listed preset, in the list's order */
	std::vector<std::string> listed_labels () const;
	/* select the listed preset of that label; false when it is not listed */
	bool select_preset (std::string const& label);

private:
	struct TagFilterModelColumns : public Gtk::TreeModelColumnRecord {
		TagFilterModelColumns ()
		{
			add (name);
			add (count);
		}
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<unsigned long> count;
	};
	struct PluginPresetModelColumns : public Gtk::TreeModelColumnRecord {
		PluginPresetModelColumns ()
		{
			add (name);
			add (description);
			add (preset);
		}
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<std::string> description;
		Gtk::TreeModelColumn<SORREL::Plugin::PresetRecord> preset;
	};

	boost::shared_ptr<SORREL::PluginInsert> _insert;
	Kiln::ScopedConnectionList _preset_connections;
	std::vector<PluginPreset> _pps;

	TagFilterModelColumns _tag_columns;
	PluginPresetModelColumns _preset_columns;

	Gtk::TreeView _bank_display;
	Glib::RefPtr<Gtk::TreeStore> _bank_model;
	Gtk::ScrolledWindow _bank_scroller;
	Gtk::TreeView _category_display;
	Glib::RefPtr<Gtk::TreeStore> _category_model;
	Gtk::ScrolledWindow _category_scroller;
	Gtk::TreeView _preset_display;
	Glib::RefPtr<Gtk::TreeStore> _preset_model;
	Gtk::ScrolledWindow _preset_scroller;

	SorrelWidgets::SorrelButton _load_button;
	Gtk::TextView _preset_desc;
	Gtk::Frame _desc_frame;
	Gtk::VBox _filter_box;
	Gtk::HBox _save_box;
	Gtk::Entry _name_entry;
	SorrelWidgets::SorrelButton _save_button;
	Gtk::Label _note;

	void fill_filter (Gtk::TreeView&, Glib::RefPtr<Gtk::TreeStore>&, Gtk::ScrolledWindow&,
			  std::map<std::string, unsigned long> const&);
	static std::string selected_name (Gtk::TreeView&, TagFilterModelColumns const&);
	void name_changed ();
};
