#include "session_dialogs/save_template_dialog.h"

#include <cctype>

#include <gtkmm/box.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>

#include "config/i18n.h"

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
