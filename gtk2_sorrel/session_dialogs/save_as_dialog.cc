#include "session_dialogs/save_as_dialog.h"

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>

#include "guikit/utils.h"
#include "sorrel/rc_configuration.h"

#include "config/i18n.h"

SaveAsDialog::SaveAsDialog ()
	: SorrelDialog (_ ("Save As"), false, false)
	, switch_to_toggle (_ ("Switch to newly-saved version"))
	, copy_media_toggle (_ ("Copy media to new session"))
	, copy_external_toggle (_ ("Copy external media into new session"))
	, no_include_media_toggle (_ ("Newly-saved session should be empty"))
	, parent_folder_chooser (Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER)
{
	Gtk::VBox* vbox = get_vbox ();
	vbox->set_spacing (6);

	Gtk::HBox* hbox = Gtk::manage (new Gtk::HBox);
	hbox->set_spacing (6);
	hbox->pack_start (*Gtk::manage (new Gtk::Label (_ ("Save as session name"))), false, false);
	hbox->pack_start (new_name_entry, true, true);
	vbox->pack_start (*hbox, false, false);

	hbox = Gtk::manage (new Gtk::HBox);
	hbox->set_spacing (6);
	hbox->pack_start (*Gtk::manage (new Gtk::Label (_ ("Parent directory/folder"))), false, false);
	hbox->pack_start (parent_folder_chooser, true, true);
	vbox->pack_start (*hbox, false, false);

	vbox->pack_start (switch_to_toggle, false, false);
	vbox->pack_start (no_include_media_toggle, false, false);

	/* the copy options stand indented under the one that excludes them */
	Gtk::HBox* indent = Gtk::manage (new Gtk::HBox);
	indent->set_spacing (24);
	indent->pack_start (*Gtk::manage (new Gtk::HBox), false, false);
	Gtk::VBox* copies = Gtk::manage (new Gtk::VBox);
	copies->pack_start (copy_media_toggle, false, false);
	copies->pack_start (copy_external_toggle, false, false);
	indent->pack_start (*copies, false, false);
	vbox->pack_start (*indent, false, false);

	switch_to_toggle.set_active (true);
	copy_media_toggle.set_active (true);
	vbox->show_all ();

	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);

	no_include_media_toggle.signal_toggled ().connect (sigc::mem_fun (*this, &SaveAsDialog::no_include_toggled));
	new_name_entry.signal_changed ().connect (sigc::mem_fun (*this, &SaveAsDialog::name_entry_changed));
	parent_folder_chooser.signal_current_folder_changed ().connect (
		sigc::mem_fun (*this, &SaveAsDialog::name_entry_changed));
	parent_folder_chooser.signal_selection_changed ().connect (
		sigc::mem_fun (*this, &SaveAsDialog::name_entry_changed));

	Guikit::add_volume_shortcuts (parent_folder_chooser);
	parent_folder_chooser.set_action (Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER);
	parent_folder_chooser.set_current_folder (SORREL::Config->get_default_session_parent_dir ());

	set_response_sensitive (Gtk::RESPONSE_OK, false);
}

std::string
SaveAsDialog::new_name () const
{
	return new_name_entry.get_text ();
}

std::string
SaveAsDialog::new_parent_folder () const
{
	return parent_folder_chooser.get_filename ();
}

bool
SaveAsDialog::switch_to () const
{
	return switch_to_toggle.get_active ();
}

bool
SaveAsDialog::copy_media () const
{
	return copy_media_toggle.get_active ();
}

bool
SaveAsDialog::copy_external () const
{
	return copy_external_toggle.get_active ();
}

bool
SaveAsDialog::include_media () const
{
	return !no_include_media_toggle.get_active ();
}

void
SaveAsDialog::set_name (std::string name)
{
	new_name_entry.set_text (name);
	name_entry_changed ();
}

void
SaveAsDialog::clear_name ()
{
	new_name_entry.set_text (std::string ());
	set_response_sensitive (Gtk::RESPONSE_OK, false);
}

void
SaveAsDialog::name_entry_changed ()
{
	if (new_name_entry.get_text ().empty ()) {
		set_response_sensitive (Gtk::RESPONSE_OK, false);
		return;
	}
	const std::string target = Glib::build_filename (new_parent_folder (), new_name_entry.get_text ());
	set_response_sensitive (Gtk::RESPONSE_OK, !Glib::file_test (target, Glib::FILE_TEST_EXISTS));
}

void
SaveAsDialog::no_include_toggled ()
{
	const bool media = !no_include_media_toggle.get_active ();
	copy_media_toggle.set_sensitive (media);
	copy_external_toggle.set_sensitive (media);
}
