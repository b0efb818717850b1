/* SessionDialog: the session chooser. The full chooser ("Session Setup")
 * offers the recent sessions and their snapshots, a session file chosen
 * anywhere, or a new session with a name, a parent folder and a template;
 * the default constructor makes the "Recent Sessions" dialog, the list
 * alone. It only collects the choice: callers read it through the
 * accessors after a response and load or create the session themselves.
 *
 * GUI thread only. Like every SorrelDialog it hides itself on any
 * response. Reading the recent list and the templates touches the disk.
 */
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/filechooserbutton.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>
#include <gtkmm/treestore.h>
#include <gtkmm/treeview.h>

#include "config/sorrel_dialog.h"
#include "sorrel/luascripting.h"

class SessionDialog : public SorrelDialog
{
public:
	SessionDialog (bool require_new, std::string const& provided_name, std::string const& provided_path,
		       std::string const& template_name, bool cancel_not_quit);
	/* the recent-sessions dialog */
	SessionDialog ();
	~SessionDialog ();

	std::string session_name (bool& should_be_new);
	std::string session_folder ();
	void set_provided_session (std::string const& name, std::string const& path);
	void clear_name ();

	bool use_session_template () const;
	std::string session_template_name ();
	uint32_t master_channel_count ();
	/* the master-bus channels a session-setup script declares, or all bits set */
	static uint32_t meta_master_bus_profile (std::string script_path);
	/* the catalogue's session-setup scripts that serve as templates, sorted */
	static SORREL::LuaScriptList session_setup_scripts ();
	/* the session-file and session-archive filters, session files chosen */
	static void add_session_filters (Gtk::FileChooser&);

	/* for tests */
	Gtk::TreeView& recent_view_ref () { return recent_view; }
	Gtk::TreeView& template_view_ref () { return template_view; }
	Gtk::Entry& name_entry_ref () { return name_entry; }
	Gtk::Button& new_session_button_ref () { return new_session_button; }
	Gtk::Button* open_button_ptr () { return open_button; }
	Gtk::FileChooserButton& folder_chooser_ref () { return folder_chooser; }
	Gtk::FileChooserButton& existing_session_chooser_ref () { return existing_session_chooser; }
	Gtk::ScrolledWindow& recent_scroller_ref () { return recent_scroller; }
	int recent_rows () const { return _recent_rows; }

	struct RecentSessionsSorter {
		bool operator() (std::pair<std::string, std::string> a, std::pair<std::string, std::string> b) const;
	};

protected:
	bool on_delete_event (GdkEventAny*);

private:
	bool require_new;
	Gtk::Button* quit_button;
	Gtk::Button* open_button;
	Gtk::Button* back_button;
	Gtk::Frame info_frame;
	Gtk::VBox choice_page;
	Gtk::Button new_session_button;

	struct RecentSessionModelColumns : public Gtk::TreeModel::ColumnRecord {
		RecentSessionModelColumns ()
		{
			add (display_name);
			add (tooltip);
			add (state_file);
			add (sample_rate);
			add (sample_format);
			add (modified_with);
			add (modified_time);
			add (modified_time_text);
		}
		Gtk::TreeModelColumn<std::string> display_name;
		Gtk::TreeModelColumn<std::string> tooltip;
		Gtk::TreeModelColumn<std::string> state_file;
		Gtk::TreeModelColumn<std::string> sample_rate;
		Gtk::TreeModelColumn<std::string> sample_format;
		Gtk::TreeModelColumn<std::string> modified_with;
		Gtk::TreeModelColumn<int64_t> modified_time;
		Gtk::TreeModelColumn<std::string> modified_time_text;
	};

	RecentSessionModelColumns recent_columns;
	Gtk::TreeView recent_view;
	Glib::RefPtr<Gtk::TreeStore> recent_model;
	Gtk::ScrolledWindow recent_scroller;
	Gtk::FileChooserButton existing_session_chooser;
	Gtk::Entry name_entry;
	Gtk::FileChooserButton folder_chooser;

	struct SessionTemplateColumns : public Gtk::TreeModel::ColumnRecord {
		SessionTemplateColumns ()
		{
			add (name);
			add (path);
			add (description);
			add (modified_with_brief);
			add (modified_with_full);
		}
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<std::string> path;
		Gtk::TreeModelColumn<std::string> description;
		Gtk::TreeModelColumn<std::string> modified_with_brief;
		Gtk::TreeModelColumn<std::string> modified_with_full;
	};

	SessionTemplateColumns template_columns;
	Glib::RefPtr<Gtk::TreeStore> template_model;
	Gtk::TreeView template_view;
	Gtk::TextView template_description;
	Gtk::Frame template_description_frame;
	Gtk::VBox new_session_page;
	std::string template_override;
	Gtk::CheckButton safe_mode_toggle;
	bool existing_chooser_used;
	Gtk::Label announcement_label;
	size_t announcement_count;
	sigc::connection announcement_timer;
	int initial_height;
	int initial_width;
	int _recent_rows;

	void setup_initial_choice_box ();
	void setup_recent_sessions ();
	int redisplay_recent_sessions ();
	void recent_session_row_selected ();
	void recent_row_activated (Gtk::TreePath const&, Gtk::TreeViewColumn*);
	bool recent_button_press (GdkEventButton*);
	void recent_context_mennu (GdkEventButton*);
	void recent_remove_selected ();
	void recent_session_sort_changed ();
	void new_session_button_clicked ();
	void existing_session_selected ();
	bool open_button_pressed (GdkEventButton*);
	bool back_button_pressed (GdkEventButton*);
	void disable_plugins_clicked ();
	void updates_button_clicked ();
	bool info_scroller_update ();
	/* the folder a recent row stands for */
	std::string selected_recent_folder ();

	/* the new-session page */
	void setup_new_session_page ();
	void populate_session_templates ();
	void template_row_selected ();
	void new_name_changed ();
	void new_name_activated ();
};
