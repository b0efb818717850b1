/*
 * Shows the candidate paths as one radio group and reports the pick by its position, so the
 * buttons are kept in the order of the paths handed in. The caller runs the dialog and reads the
 * index while it still exists. The content box owns the managed buttons; the vector only points at
 * them.
 */
#include "session_dialogs/ambiguous_file_dialog.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "kiln/compose.h"

#include "guikit/utils.h"

#include "config/i18n.h"
#include "config/program_name.h"

AmbiguousFileDialog::AmbiguousFileDialog (std::string const& file, std::vector<std::string> const& paths)
	: SorrelDialog (_ ("Ambiguous File"), true, false)
{
	set_position (Gtk::WIN_POS_CENTER);
	get_vbox ()->set_spacing (6);

	Gtk::Label* l = Gtk::manage (new Gtk::Label);
	l->set_markup (string_compose (_ ("%1 has found the file <i>%2</i> in the following places:\n\n"), PROGRAM_NAME,
				       Guikit::markup_escape_text (file)));
	get_vbox ()->pack_start (*l, true, true);

	for (std::string const& p : paths) {
		Gtk::RadioButton* r = Gtk::manage (new Gtk::RadioButton (_group, p, false));
		_radio_buttons.push_back (r);
		get_vbox ()->pack_start (*r, true, true);
		// Connected to run before the button's own press handler, which takes the event and would
		// leave this one uncalled.
		r->signal_button_press_event ().connect (sigc::mem_fun (*this, &AmbiguousFileDialog::rb_button_press),
							 false);
	}

	get_vbox ()->pack_start (
		*Gtk::manage (new Gtk::Label (_ ("\n\nPlease select the path that you want to get the file from."))),
		true, true);

	add_button (_ ("Done"), Gtk::RESPONSE_OK);
	set_default_response (Gtk::RESPONSE_OK);
	show_all ();
}

bool
AmbiguousFileDialog::rb_button_press (GdkEventButton* ev)
{
	// The first click of the pair has already made this button the active one, so closing here
	// returns the path that was double-clicked.
	if (ev->type == GDK_2BUTTON_PRESS) {
		response (Gtk::RESPONSE_OK);
	}
	return false;
}

int
AmbiguousFileDialog::get_which () const
{
	// GTK makes the first button of a new group active, so an untouched dialog gives 0, as does an
	// empty list of paths.
	for (size_t i = 0; i < _radio_buttons.size (); ++i) {
		if (_radio_buttons[i]->get_active ()) {
			return (int) i;
		}
	}
	return 0;
}
