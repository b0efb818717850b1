/* SaveTemplateDialog: asks for a session template's name and description;
 * the caller saves. Made on the heap by the caller, who deletes it.
 * save_route asks the same for a track or bus template and saves it.
 *
 * GUI thread only.
 */
#pragma once

#include <string>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <gtkmm/entry.h>
#include <gtkmm/textview.h>

#include "config/sorrel_dialog.h"

namespace SORREL {
class Route;
}

class SaveTemplateDialog : public SorrelDialog
{
public:
	SaveTemplateDialog (std::string const& name, std::string const& description);

	std::string get_template_name () const;
	/* without the white space at its end */
	std::string get_description () const;

	/* asks for a name and a description in a dialog that does not block,
	 * then writes the route as a track or bus template; a name taken
	 * already is replaced only when the user agrees, and a refusal leaves
	 * the dialog open for another name. The dialog deletes itself. */
	static void save_route (boost::shared_ptr<SORREL::Route>);

	Gtk::Entry& name_entry () { return _name_entry; }
	Gtk::TextView& description_editor () { return _description_editor; }

private:
	Gtk::Entry _name_entry;
	static void route_response (int response, SaveTemplateDialog*, boost::weak_ptr<SORREL::Route>);
	Gtk::TextView _description_editor;
};
