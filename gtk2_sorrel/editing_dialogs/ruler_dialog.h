/* RulerDialog: one check button per time ruler and marker bar, each the
 * proxy of the editor's toggle action for it, so a click shows or hides the
 * bar at once and the button follows the action. GUI thread only. */
#pragma once

#include <string>

#include <gtkmm/checkbutton.h>

#include "config/sorrel_dialog.h"

class RulerDialog : public SorrelDialog
{
public:
	RulerDialog ();

	Gtk::CheckButton& button (std::string const& ruler_name);

private:
	Gtk::CheckButton samples_button;
	Gtk::CheckButton timecode_button;
	Gtk::CheckButton minsec_button;
	Gtk::CheckButton bbt_button;
	Gtk::CheckButton tempo_button;
	Gtk::CheckButton meter_button;
	Gtk::CheckButton loop_punch_button;
	Gtk::CheckButton range_button;
	Gtk::CheckButton marker_button;
	Gtk::CheckButton cd_marker_button;
	Gtk::CheckButton video_button;

	void connect_action (Gtk::CheckButton&, std::string const& ruler_name);
};
