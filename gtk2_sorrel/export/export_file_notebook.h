/* The export window's outputs: one tab per pair of the profile manager's
 * format and file-name states, a FilePage (the format profile and the
 * page's own format settings, the location and name of the files, whether
 * to analyse them), and a last tab whose label adds another pair, a copy of
 * the page shown. The pages hold the manager's states and write every
 * change straight into them, then announce it on ProfileChanged.
 *
 * GUI thread only. */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include <gtkmm/alignment.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/notebook.h>
#include <gtkmm/spinbutton.h>

#include "kiln/signals.h"
#include "sorrel/export_profile_manager.h"
#include "sorrel/session_handle.h"

#include "export/export_filename_selector.h"
#include "export/export_format_selector.h"

class SoundcloudExportSelector;
class XMLNode;

class ExportFileNotebook : public Gtk::Notebook, public SORREL::SessionHandlePtr
{
public:
	typedef SORREL::ExportProfileManager::FormatStatePtr FormatStatePtr;
	typedef SORREL::ExportProfileManager::FilenameStatePtr FilenameStatePtr;

	ExportFileNotebook ();
	~ExportFileNotebook ();

	void set_session_and_manager (SORREL::Session*, SORREL::ExportProfileManagerPtr);
	/* one page per pair of the manager's lists, numbered from 1 */
	void sync_with_manager ();
	void update_example_filenames ();
	void update_soundcloud_upload ();

	/* the window's upload options, which no page asks for: kept hidden */
	boost::shared_ptr<SoundcloudExportSelector> upload_box;
	/* Set by the window, which names the files: the path of the first file
	 * a pair would write (empty for none), and whether the span's name
	 * must be in the names. */
	std::function<std::string (FormatStatePtr, FilenameStatePtr)> sample_filename;
	std::function<bool ()> timespan_required;

	sigc::signal<void> ProfileChanged;

	class FilePage;
	/* in the notebook's order */
	std::vector<FilePage*> file_pages () const;
	/* the page shown, or the first */
	FilePage* current_file_page () const;
	Gtk::Button& add_button () { return add_format_button; }

private:
	SORREL::ExportProfileManagerPtr profile_manager;
	sigc::connection page_switch_connection;
	Gtk::HBox add_tab_box;
	Gtk::Button add_format_button;
	Gtk::VBox add_tab_page;
	int last_file_page = 0;
	uint32_t next_page_number = 1;

	void add_new_file_page ();
	void add_file_page (FormatStatePtr, FilenameStatePtr);
	void remove_file_page (FilePage*);
	void update_remove_file_page_sensitivity ();
	void handle_page_change (GtkNotebookPage*, guint page);
};

class ExportFileNotebook::FilePage : public Gtk::VBox
{
public:
	FilePage (SORREL::Session*, SORREL::ExportProfileManagerPtr, ExportFileNotebook* parent, uint32_t index,
		  FormatStatePtr, FilenameStatePtr);
	~FilePage ();

	std::string get_format_name () const;
	/* no page offers an upload */
	bool get_soundcloud_upload () const { return false; }
	void update_tab_label ();
	void update_example_filename ();
	void set_remove_sensitive (bool);

	FormatStatePtr get_format_state () const { return format_state; }
	FilenameStatePtr get_filename_state () const { return filename_state; }
	uint32_t get_index () const { return index; }
	Gtk::Widget& get_tab_widget () { return tab_box; }
	Gtk::Label& tab_label () { return tab_text; }
	Gtk::Button& remove_button () { return close_button; }
	ExportFormatSelector& get_format_selector () { return format_selector; }
	ExportFilenameSelector& get_filename_selector () { return filename_selector; }
	Gtk::CheckButton& analyse_button () { return analyse_check; }

	/* the page's own format settings */
	Gtk::ComboBoxText& type_combo () { return type_choice; }
	Gtk::ComboBoxText& depth_combo () { return depth_choice; }
	Gtk::ComboBoxText& rate_combo () { return rate_choice; }
	Gtk::ComboBoxText& dither_combo () { return dither_choice; }
	Gtk::CheckButton& normalize_button () { return normalize_check; }
	Gtk::ComboBoxText& normalize_mode_combo () { return normalize_mode; }
	Gtk::SpinButton& normalize_spin () { return normalize_target; }
	Gtk::SpinButton& true_peak_spin () { return true_peak_target; }
	Gtk::CheckButton& tag_button () { return tag_check; }
	Gtk::Entry& command_entry () { return command_field; }

	/* the page's format settings as a preset keeps them, and back */
	void save_format_preset (XMLNode&) const;
	void load_format_preset (XMLNode const&);

	sigc::signal<void> ProfileChanged;

private:
	FormatStatePtr format_state;
	FilenameStatePtr filename_state;
	SORREL::ExportProfileManagerPtr profile_manager;
	std::function<std::string (FormatStatePtr, FilenameStatePtr)> sample_filename;
	std::function<bool ()> timespan_required;

	Gtk::Label format_heading;
	Gtk::Alignment format_alignment;
	Gtk::VBox format_box;
	ExportFormatSelector format_selector;
	Kiln::ScopedConnection profile_list_connection;
	Gtk::ComboBoxText type_choice;
	Gtk::ComboBoxText depth_choice;
	Gtk::ComboBoxText rate_choice;
	Gtk::ComboBoxText dither_choice;
	Gtk::CheckButton normalize_check;
	Gtk::ComboBoxText normalize_mode;
	Gtk::SpinButton normalize_target;
	Gtk::Label true_peak_label;
	Gtk::SpinButton true_peak_target;
	Gtk::CheckButton tag_check;
	Gtk::Entry command_field;

	Gtk::Label location_heading;
	Gtk::Alignment location_alignment;
	ExportFilenameSelector filename_selector;

	Gtk::CheckButton upload_check;
	Gtk::CheckButton analyse_check;
	Gtk::HBox analyse_box;

	Gtk::HBox tab_box;
	Gtk::Label tab_text;
	Gtk::Alignment close_alignment;
	Gtk::Button close_button;

	uint32_t index;
	sigc::connection upload_check_connection;
	sigc::connection analyse_check_connection;
	/* set while the settings are put on the controls */
	bool showing_settings = false;
	/* the next refresh takes the chosen profile's settings again */
	bool profile_edited = false;

	void build_format_controls ();
	void critical_selection_changed ();
	void analysis_changed ();
	void soundcloud_upload_changed ();
	void save_format_to_manager (SORREL::ExportFormatSpecPtr);
	SORREL::ExportFormatSpecPtr new_format_asked (SORREL::ExportFormatSpecPtr);
	void remove_format_asked (SORREL::ExportFormatSpecPtr);
	/* takes the chosen profile's settings when it is another than theirs */
	void follow_chosen_profile ();
	void settings_to_controls ();
	void controls_to_settings ();
	void update_sensitivity ();
	void control_changed ();
};
