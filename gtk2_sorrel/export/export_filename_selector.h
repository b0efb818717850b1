/* The file name composer of the export window: the folder, and the
 * components the engine's filename builds each file's name from (a label,
 * the session's or the snapshot's name, a revision, the span's name, a
 * date and a time). Every change is written straight into the filename
 * and announced on ProfileChanged. GUI thread only. */
#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/combobox.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/sizegroup.h>
#include <gtkmm/spinbutton.h>

#include "sorrel/export_filename.h"
#include "sorrel/export_profile_manager.h"
#include "sorrel/session_handle.h"

class ExportFilenameSelector : public Gtk::VBox, public SORREL::SessionHandlePtr
{
public:
	ExportFilenameSelector ();
	~ExportFilenameSelector ();

	/* edits the state's filename; keeps no hold on the state itself */
	void set_state (SORREL::ExportProfileManager::FilenameStatePtr, SORREL::Session*);
	/* the span's name must be in the file name (several spans) */
	void require_timespan (bool);
	/* the base name of an example file, or empty when there is none */
	void set_example_filename (std::string const&);

	sigc::signal<void> ProfileChanged;

	Gtk::Entry& label_entry () { return label_field; }
	Gtk::Entry& folder_entry () { return folder_field; }
	Gtk::ComboBoxText& name_choice () { return name_combo; }
	Gtk::CheckButton& timespan_button () { return timespan_check; }
	Gtk::CheckButton& revision_button () { return revision_check; }
	Gtk::SpinButton& revision_number () { return revision_spin; }
	Gtk::ComboBox& date_choice () { return date_combo; }
	Gtk::ComboBox& time_choice () { return time_combo; }
	Gtk::Button& browse_button () { return browse_folder_button; }
	Gtk::Button& open_button () { return open_folder_button; }
	Gtk::Label& example () { return example_label; }
	/* Enter in the folder field */
	void check_folder ();

private:
	boost::shared_ptr<SORREL::ExportFilename> filename;
	bool timespan_required = false;

	struct DateFormatCols : public Gtk::TreeModelColumnRecord {
		DateFormatCols ()
		{
			add (format);
			add (label);
		}
		Gtk::TreeModelColumn<SORREL::ExportFilename::DateFormat> format;
		Gtk::TreeModelColumn<std::string> label;
	};
	struct TimeFormatCols : public Gtk::TreeModelColumnRecord {
		TimeFormatCols ()
		{
			add (format);
			add (label);
		}
		Gtk::TreeModelColumn<SORREL::ExportFilename::TimeFormat> format;
		Gtk::TreeModelColumn<std::string> label;
	};

	Glib::RefPtr<Gtk::SizeGroup> caption_size_group;
	Gtk::Label components_heading;
	Gtk::HBox components_box;
	Gtk::Label label_caption;
	Gtk::Entry label_field;
	Gtk::ComboBoxText name_combo;
	Gtk::CheckButton timespan_check;
	Gtk::CheckButton revision_check;
	Gtk::SpinButton revision_spin;
	Gtk::HBox folder_box;
	Gtk::Label folder_caption;
	Gtk::Entry folder_field;
	Gtk::Button browse_folder_button;
	Gtk::Button open_folder_button;
	Gtk::Label example_label;
	DateFormatCols date_format_cols;
	Glib::RefPtr<Gtk::ListStore> date_store;
	Gtk::ComboBox date_combo;
	TimeFormatCols time_format_cols;
	Glib::RefPtr<Gtk::ListStore> time_store;
	Gtk::ComboBox time_combo;

	void load_state ();
	void update_label ();
	void update_folder ();
	void change_session_selection ();
	void change_timespan_selection ();
	void change_revision_selection ();
	void change_revision_value ();
	void change_date_format ();
	void change_time_format ();
	void update_timespan_sensitivity ();
	void open_browse_dialog ();
	void open_folder ();
	void not_a_folder (std::string const&);
};
