/* The format profile strip of the export window's file page: a choice
 * among the page's format profiles by description, and Edit, Remove and
 * New, which open the profile editor or ask the page (through the signals)
 * to store, revert, remove or make a profile. GUI thread only. */
#pragma once

#include <vector>

#include <boost/shared_ptr.hpp>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/combobox.h>
#include <gtkmm/liststore.h>

#include "sorrel/export_format_specification.h"
#include "sorrel/export_profile_manager.h"
#include "sorrel/session_handle.h"

class ExportFormatSelector : public Gtk::HBox, public SORREL::SessionHandlePtr
{
public:
	typedef SORREL::ExportFormatSpecPtr FormatPtr;

	/* the page's profiles and the one chosen (may be empty) */
	typedef SORREL::ExportProfileManager::FormatState FormatState;

	ExportFormatSelector ();
	~ExportFormatSelector ();

	void set_state (boost::shared_ptr<FormatState>, SORREL::Session*);
	void update_format_list ();
	void select_format (FormatPtr);
	int open_edit_dialog (bool is_new);
	void remove_format (bool ask);

	sigc::signal<void, FormatPtr> ProfileSaved;
	sigc::signal<void, FormatPtr> ProfileRemovalAsked;
	sigc::signal<FormatPtr, FormatPtr> NewProfileAsked;
	sigc::signal<void, FormatPtr> ProfileEditCancelled;
	sigc::signal<void> ProfileChanged;

	Gtk::ComboBox& combo () { return profile_combo; }
	Gtk::Button& edit_button () { return edit_format_button; }
	Gtk::Button& remove_button () { return remove_format_button; }
	Gtk::Button& new_button () { return new_format_button; }

private:
	boost::shared_ptr<FormatState> page_format_state;

	struct FormatCols : public Gtk::TreeModelColumnRecord {
		Gtk::TreeModelColumn<FormatPtr> profile;
		Gtk::TreeModelColumn<std::string> row_text;
		FormatCols ()
		{
			add (profile);
			add (row_text);
		}
	};
	FormatCols profile_columns;
	Glib::RefPtr<Gtk::ListStore> profile_store;
	Gtk::ComboBox profile_combo;
	Gtk::Button edit_format_button;
	Gtk::Button remove_format_button;
	Gtk::Button new_format_button;

	void update_format_combo ();
	void update_format_description ();
	void add_new_format ();
};
