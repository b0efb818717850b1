#include "session_dialogs/save_template_dialog.h"

#include <cctype>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/box.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>

#include "kiln/compose.h"
#include "kiln/error.h"
#include "sorrel/filename_extensions.h"
#include "sorrel/route.h"
#include "sorrel/sorrel.h"

#include "config/delete_when_idle.h"
#include "config/i18n.h"
#include "config/sorrel_message_dialog.h"
#include "config/utils.h"

SaveTemplateDialog::SaveTemplateDialog (std::string const& name, std::string const& description)
	: SorrelDialog (_ ("Save as template"), false, false)
{
	_name_entry.set_text (name);
	_description_editor.get_buffer ()->set_text (description);
	_description_editor.set_wrap_mode (Gtk::WRAP_WORD);
	_description_editor.set_size_request (400, 300);

	Gtk::HBox* name_hbox = Gtk::manage (new Gtk::HBox);
	name_hbox->set_spacing (8);
	name_hbox->pack_start (*Gtk::manage (new Gtk::Label (_ ("Template name:"))), false, false);
	name_hbox->pack_start (_name_entry, true, true);

	Gtk::Frame* desc_frame = Gtk::manage (new Gtk::Frame (_ ("Description:")));
	desc_frame->add (_description_editor);

	get_vbox ()->set_spacing (8);
	get_vbox ()->pack_start (*desc_frame, true, true);
	get_vbox ()->pack_start (*name_hbox, true, true);

	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (Gtk::Stock::SAVE, Gtk::RESPONSE_ACCEPT);
	show_all_children ();
}

std::string
SaveTemplateDialog::get_template_name () const
{
	return _name_entry.get_text ();
}

std::string
SaveTemplateDialog::get_description () const
{
	std::string d = _description_editor.get_buffer ()->get_text (true);
	while (!d.empty () && isspace ((unsigned char) d[d.size () - 1])) {
		d.erase (d.size () - 1);
	}
	return d;
}

void
SaveTemplateDialog::save_route (boost::shared_ptr<SORREL::Route> route)
{
	if (!route) {
		return;
	}
	std::string const dir = SORREL::user_route_template_directory ();
	if (dir.empty () || g_mkdir_with_parents (dir.c_str (), 0755) != 0) {
		Kiln::error << string_compose (_ ("Cannot create route template directory %1"), dir) << endmsg;
		return;
	}
	SaveTemplateDialog* d = new SaveTemplateDialog (route->name (), route->comment ());
	d->signal_response ().connect (sigc::bind (sigc::ptr_fun (&SaveTemplateDialog::route_response), d,
						   boost::weak_ptr<SORREL::Route> (route)),
				       true);
	d->show ();
}

void
SaveTemplateDialog::route_response (int response, SaveTemplateDialog* d, boost::weak_ptr<SORREL::Route> w)
{
	boost::shared_ptr<SORREL::Route> route = w.lock ();
	if (response != Gtk::RESPONSE_ACCEPT || !route) {
		delete_when_idle (d);
		return;
	}
	std::string const name = d->get_template_name ();
	/* the name is a file name in the template folder: no way out of it */
	std::string file = name;
	for (char& c : file) {
		if (c == '/' || c == '\\' || c == ':' || (unsigned char) c < 0x20) {
			c = '_';
		}
	}
	if (file.empty () || file == "." || file == "..") {
		SorrelMessageDialog msg (*d, _ ("A template needs a name."));
		msg.run ();
		return;
	}
	std::string const path =
		Glib::build_filename (SORREL::user_route_template_directory (), file + SORREL::template_suffix);
	if (Glib::file_test (path, Glib::FILE_TEST_EXISTS) &&
	    !SORREL_UI_UTILS::overwrite_file_dialog (
		    *d, _ ("Confirm Template Overwrite"),
		    _ ("A template already exists with that name. Do you want to overwrite it?"))) {
		d->show ();
		return;
	}
	if (route->save_as_template (path, name, d->get_description ()) != 0) {
		Kiln::error << string_compose (_ ("The template \"%1\" could not be written."), path) << endmsg;
	}
	delete_when_idle (d);
}
