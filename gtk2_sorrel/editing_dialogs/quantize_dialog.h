/* QuantizeDialog: what the quantise command of MIDI regions asks for:
 * whether note starts and ends are snapped, the grid of each (a note
 * length, or the editor's own grid), the threshold in ticks, the strength
 * and the swing in percent. It only offers the values; the editor keeps
 * one dialog, so they last for the program's run. GUI thread only. */
#pragma once

#include <string>
#include <vector>

#include <gtkmm/adjustment.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/spinbutton.h>

#include "config/sorrel_dialog.h"

class PublicEditor;

class QuantizeDialog : public SorrelDialog
{
public:
	explicit QuantizeDialog (PublicEditor&);

	/* in quarter-note beats */
	double start_grid_size () const;
	double end_grid_size () const;
	double grid_size_to_musical_time (std::string const&) const;
	float strength () const;
	/* 0 unless "Swing" is on */
	float swing () const;
	float threshold () const;

	Gtk::ComboBoxText& start_grid_combo () { return _start_grid_combo; }
	Gtk::ComboBoxText& end_grid_combo () { return _end_grid_combo; }
	Gtk::SpinButton& strength_spinner () { return _strength_spinner; }
	Gtk::SpinButton& swing_spinner () { return _swing_spinner; }
	Gtk::SpinButton& threshold_spinner () { return _threshold_spinner; }
	Gtk::CheckButton& swing_button () { return _swing_button; }

	Gtk::CheckButton snap_note_start_button;
	Gtk::CheckButton snap_note_end_button;

	/* the translated grid names, "Main Grid" first */
	static std::vector<std::string> const& grid_names ();

private:
	PublicEditor& _editor;
	Gtk::ComboBoxText _start_grid_combo;
	Gtk::ComboBoxText _end_grid_combo;
	Gtk::Adjustment _strength_adjustment;
	Gtk::SpinButton _strength_spinner;
	Gtk::Label _strength_label;
	Gtk::Adjustment _swing_adjustment;
	Gtk::SpinButton _swing_spinner;
	Gtk::CheckButton _swing_button;
	Gtk::Adjustment _threshold_adjustment;
	Gtk::SpinButton _threshold_spinner;
	Gtk::Label _threshold_label;

	static std::vector<std::string> grid_strings;
};
