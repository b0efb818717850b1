/* AddVideoDialog: the dialog that picks the video file of the session's
 * video timeline, built for the current session by the "add-video"
 * window proxy's creator: a local file, whether it is referenced where it
 * is or transcoded into the session, whether the session's timecode rate
 * follows the video's and whether the video monitor opens.
 *
 * GUI thread only; building it allocates its widgets.
 */
#pragma once

#include <string>

#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/filechooserwidget.h>

#include "config/sorrel_dialog.h"

namespace SORREL {
class Session;
}

class AddVideoDialog : public SorrelDialog
{
public:
	AddVideoDialog (SORREL::Session*);

	/* the chosen file; local tells whether it is a path of this machine */
	std::string file_name (bool& local);
	/* 0: reference the file where it is; 1: transcode it into the session */
	int import_option ();
	bool auto_set_session_fps () const { return set_session_fps_checkbox.get_active (); }
	bool launch_pellum () const { return pellum_checkbox.get_active (); }

	Gtk::FileChooserWidget& chooser () { return _chooser; }
	Gtk::ComboBoxText& import_choice () { return _import_choice; }
	Gtk::CheckButton& pellum_choice () { return pellum_checkbox; }
	Gtk::CheckButton& session_fps_choice () { return set_session_fps_checkbox; }

	/* the monitor can only be offered when its program was found */
	void set_monitor_available (bool);

private:
	Gtk::FileChooserWidget _chooser;
	Gtk::ComboBoxText _import_choice;
	Gtk::CheckButton pellum_checkbox;
	Gtk::CheckButton set_session_fps_checkbox;
};
