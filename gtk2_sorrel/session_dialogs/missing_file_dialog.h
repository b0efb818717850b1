/* MissingFileDialog: asks what to do about a file the session being
 * loaded uses and cannot find: look again in a folder (added to the
 * session's search path, or for a file named by its full path, taken as
 * the folder it is looked for in), skip it, skip every missing file, or
 * stop loading. Built on the stack, run modally, read, destroyed.
 *
 * GUI thread only.
 */
#pragma once

#include <string>

#include <gtkmm/filechooserbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>

#include "config/sorrel_dialog.h"
#include "sorrel/chan_count.h"

class MissingFileDialog : public SorrelDialog
{
public:
	MissingFileDialog (SORREL::Session*, std::string const& path, SORREL::DataType type);

	/* what the engine is to do: 0 look again (the chosen folder stored
	 * first), -1 skip this file, 3 skip every missing file, 1 stop */
	int get_action ();

	Gtk::FileChooserButton& chooser () { return _chooser; }
	Gtk::RadioButton& use_chosen () { return _use_chosen; }
	Gtk::RadioButton& stop_loading () { return _stop_loading; }
	Gtk::RadioButton& all_missing_ok () { return _all_missing_ok; }
	Gtk::RadioButton& this_missing_ok () { return _this_missing_ok; }
	Gtk::Label& message () { return _msg; }

private:
	SORREL::DataType _filetype;
	bool _is_absolute_path;
	Gtk::FileChooserButton _chooser;
	Gtk::RadioButton _use_chosen;
	Gtk::RadioButton::Group _choice_group;
	Gtk::RadioButton _stop_loading;
	Gtk::RadioButton _all_missing_ok;
	Gtk::RadioButton _this_missing_ok;
	Gtk::Label _msg;

	void add_chosen ();
	void set_absolute ();
};
