/* SaveTemplateDialog: asks for a session template's name and description;
 * the caller saves. Made on the heap by the caller, who deletes it.
 *
 * GUI thread only.
 */
#pragma once

#include <string>

#include <gtkmm/entry.h>
#include <gtkmm/textview.h>

#include "config/sorrel_dialog.h"

class SaveTemplateDialog : public SorrelDialog
{
public:
	SaveTemplateDialog (std::string const& name, std::string const& description);

	std::string get_template_name () const;
	/* without the white space at its end */
	std::string get_description () const;

	Gtk::Entry& name_entry () { return _name_entry; }
	Gtk::TextView& description_editor () { return _description_editor; }

private:
	Gtk::Entry _name_entry;
	Gtk::TextView _description_editor;
};
