/* PluginSelector: the plug-in manager dialog ("Plugin Manager") over the
 * engine's plug-in manager: a list of every plug-in with search, kind,
 * format and creator filters, favourite and hidden marks and tags, the
 * list of plug-ins to insert and "Insert Plugin(s)"; and its quick menu
 * (favourites, by creator, by tags). The chosen plug-ins go to the
 * interested object, a processor box, which inserts them into its route.
 *
 * One per mixer window, for its whole life. GUI thread only. */
#pragma once

#include <list>
#include <memory>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/frame.h>
#include <gtkmm/liststore.h>
#include <gtkmm/menu.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/table.h>
#include <gtkmm/treeview.h>

#include "controls/sorrel_button.h"
#include "controls/sorrel_dropdown.h"
#include "guikit/dndtreeview.h"
#include "kiln/scoped_connections.h"
#include "sorrel/plugin_manager.h"

#include "config/sorrel_dialog.h"

/* the format a quick menu's item names after the plug-in's name */
std::string GetPluginTypeStr (std::shared_ptr<SORREL::PluginInfo> const&);

/* Receives the plug-ins chosen in the selector. */
class PluginInterestedObject
{
public:
	virtual ~PluginInterestedObject () {}
	/* the plug-ins, in the order chosen; true asks for another pass of
	 * the dialog, false says they were taken */
	virtual bool use_plugins (std::vector<std::shared_ptr<SORREL::PluginInfo>> const&) = 0;
};

class PluginSelector : public SorrelDialog
{
public:
	PluginSelector (SORREL::PluginManager&);
	~PluginSelector ();

	void set_interested_object (PluginInterestedObject& o) { _interested_object = &o; }
	/* shows the dialog and runs it */
	int show_manager ();
	/* modal passes until the plug-ins were taken or the dialog closed;
	 * the response code of the last pass */
	int run ();
	/* the quick menu; it belongs to the dialog and is replaced on each
	 * rebuild, so ask again rather than keep it */
	Gtk::Menu* plugin_menu () { return _plugin_menu; }

	/* whether the plug-in can be made for the session; says why not */
	bool load_plugin (std::shared_ptr<SORREL::PluginInfo> const&);

	/* for the tests: the widgets a user works with */
	Gtk::Entry& search_entry () { return _search_entry; }
	Gtk::TreeView& plugin_display () { return _plugin_display; }
	Gtk::TreeView& added_display () { return _added_list; }
	Gtk::Entry& tag_entry () { return _tag_entry; }
	Gtk::Button& add_plugin_button () { return _btn_add; }
	SorrelWidgets::SorrelButton& search_name_button () { return _search_name; }
	SorrelWidgets::SorrelButton& search_tags_button () { return _search_tags; }
	SorrelWidgets::SorrelButton& search_ignore_filters_button () { return _search_ignore_filters; }
	Gtk::RadioButton& filter_button (int i) { return *_filters[i]; }
	SorrelWidgets::SorrelDropdown& format_dropdown () { return _format_dropdown; }
	SorrelWidgets::SorrelDropdown& creator_dropdown () { return _creator_dropdown; }
	/* the descriptions of the rows shown, in the list's order */
	std::vector<std::shared_ptr<SORREL::PluginInfo>> shown_plugins () const;

	/* the upper-cased search words all occur in text */
	static bool match_search_strings (std::string const& text, std::string const& search);
	/* the creator as the list shows it */
	static std::string creator_text (SORREL::PluginInfo const&);

	struct PluginColumns : public Gtk::TreeModel::ColumnRecord {
		PluginColumns ()
		{
			add (favorite);
			add (hidden);
			add (name);
			add (tags);
			add (creator);
			add (type_name);
			add (audio_io);
			add (midi_io);
			add (plugin);
		}
		Gtk::TreeModelColumn<bool> favorite;
		Gtk::TreeModelColumn<bool> hidden;
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<std::string> tags;
		Gtk::TreeModelColumn<std::string> creator;
		Gtk::TreeModelColumn<std::string> type_name;
		Gtk::TreeModelColumn<std::string> audio_io;
		Gtk::TreeModelColumn<std::string> midi_io;
		Gtk::TreeModelColumn<std::shared_ptr<SORREL::PluginInfo>> plugin;
	};
	PluginColumns plugin_columns;

	struct AddedColumns : public Gtk::TreeModel::ColumnRecord {
		AddedColumns ()
		{
			add (text);
			add (plugin);
		}
		Gtk::TreeModelColumn<std::string> text;
		Gtk::TreeModelColumn<std::shared_ptr<SORREL::PluginInfo>> plugin;
	};
	AddedColumns added_columns;

	void refill ();
	void btn_add_clicked ();
	void build_plugin_menu ();

protected:
	void on_show ();

private:
	enum Filter { Effects = 0, Instruments, Utilities, Favorites, Hidden, All };

	SORREL::PluginManager& _manager;
	PluginInterestedObject* _interested_object;
	Gtk::Menu* _plugin_menu;

	Glib::RefPtr<Gtk::ListStore> _plugin_model;
	Guikit::DnDTreeView<std::shared_ptr<SORREL::PluginInfo>> _plugin_display;
	Glib::RefPtr<Gtk::ListStore> _added_model;
	Gtk::TreeView _added_list;
	Gtk::ScrolledWindow _plugin_scroller;
	Gtk::ScrolledWindow _added_scroller;

	Gtk::Table _table;
	Gtk::Frame _search_frame;
	Gtk::Frame _filter_frame;
	Gtk::Frame _tag_frame;
	Gtk::Table _search_table;
	Gtk::Table _tag_table;
	Gtk::VBox _filter_box;
	Gtk::VBox _added_box;
	Gtk::HBox _added_buttons;

	Gtk::Entry _search_entry;
	Gtk::Button _search_clear;
	SorrelWidgets::SorrelButton _search_name;
	SorrelWidgets::SorrelButton _search_tags;
	SorrelWidgets::SorrelButton _search_ignore_filters;
	Gtk::RadioButton* _filters[6];
	SorrelWidgets::SorrelDropdown _format_dropdown;
	SorrelWidgets::SorrelDropdown _creator_dropdown;
	Gtk::Entry _tag_entry;
	Gtk::Button _tag_reset;
	sigc::connection _tag_entry_connection;
	Gtk::Button _btn_add;
	Gtk::Button _btn_remove;

	Kiln::ScopedConnectionList _manager_connections;

	bool _updating_rows;
	bool _tags_edited;
	bool _statuses_edited;
	bool _menu_rebuild_pending;
	bool _refill_suppressed;

	bool show_this_plugin (std::shared_ptr<SORREL::PluginInfo> const&, std::string const& search);
	void refiller (SORREL::PluginInfoList const&, std::string const& search, char const* type_name);

	void favorite_changed (std::string const& path);
	void hidden_changed (std::string const& path);
	void plugin_status_changed (SORREL::PluginInfo::Type, std::string unique_id,
				    SORREL::PluginManager::PluginStatusType);
	void tags_changed (SORREL::PluginInfo::Type, std::string unique_id, std::string tags);
	void tag_entry_changed ();
	void tag_reset_button_clicked ();
	void display_selection_changed ();
	void row_activated (Gtk::TreeModel::Path const&, Gtk::TreeViewColumn*);
	void btn_remove_clicked ();
	void added_list_selection_changed ();
	bool added_row_clicked (GdkEventButton*);
	void search_entry_changed ();
	void set_sensitive_widgets ();
	/* an item of the creator drop-down that filters by that text */
	void add_creator_choice (std::string const&);
	void update_apply_sensitivity ();

	Gtk::Menu* create_favs_menu (std::list<std::shared_ptr<SORREL::PluginInfo>>&);
	Gtk::Menu* create_by_creator_menu (std::list<std::shared_ptr<SORREL::PluginInfo>>&);
	Gtk::Menu* create_by_tags_menu (std::list<std::shared_ptr<SORREL::PluginInfo>>&);
	void plugin_chosen_from_menu (std::shared_ptr<SORREL::PluginInfo> const&);
	Gtk::MenuItem* plugin_item (std::shared_ptr<SORREL::PluginInfo> const&);
};
