/* AmbiguousFileDialog: the session being loaded names a file found in
 * more than one place; the user picks one (a double click picks and
 * closes). Built on the stack, run modally, read, destroyed.
 *
 * GUI thread only.
 */
#pragma once

#include <string>
#include <vector>

#include <gtkmm/radiobutton.h>

#include "config/sorrel_dialog.h"

class AmbiguousFileDialog : public SorrelDialog
{
public:
	AmbiguousFileDialog (std::string const& file, std::vector<std::string> const& paths);

	/* the index of the place chosen; 0 when none is */
	int get_which () const;

	std::vector<Gtk::RadioButton*> const& places () const { return _radio_buttons; }

private:
	Gtk::RadioButtonGroup _group;
	std::vector<Gtk::RadioButton*> _radio_buttons;

	bool rb_button_press (GdkEventButton*);
};
