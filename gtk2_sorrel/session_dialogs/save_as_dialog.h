/* SaveAsDialog: collects where and how to save the session as a new one:
 * the new name, the parent folder, whether to switch to it and what to do
 * with the media. It saves nothing itself. Made on the first save-as and
 * kept by the application object.
 *
 * GUI thread only.
 */
#pragma once

#include <string>

#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/filechooserbutton.h>

#include "config/sorrel_dialog.h"

class SaveAsDialog : public SorrelDialog
{
public:
	SaveAsDialog ();

	std::string new_name () const;
	std::string new_parent_folder () const;
	bool switch_to () const;
	bool copy_media () const;
	bool copy_external () const;
	bool include_media () const;

	void set_name (std::string);
	void clear_name ();

private:
	Gtk::CheckButton switch_to_toggle;
	Gtk::CheckButton copy_media_toggle;
	Gtk::CheckButton copy_external_toggle;
	Gtk::CheckButton no_include_media_toggle;
	Gtk::FileChooserButton parent_folder_chooser;
	Gtk::Entry new_name_entry;

	void name_entry_changed ();
	void no_include_toggled ();
};
