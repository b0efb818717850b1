/* TransposeDialog: asks for a transposition of MIDI notes in octaves and
 * semitones and offers it as one count of semitones; the editor's
 * transpose command applies it. GUI thread only. */
#pragma once

#include <gtkmm/adjustment.h>
#include <gtkmm/spinbutton.h>

#include "config/sorrel_dialog.h"

class TransposeDialog : public SorrelDialog
{
public:
	TransposeDialog ();

	/* octaves times twelve plus semitones, -60 to 60 */
	int semitones () const;

	Gtk::SpinButton& octaves_spinner () { return _octaves_spinner; }
	Gtk::SpinButton& semitones_spinner () { return _semitones_spinner; }

private:
	Gtk::Adjustment _octaves_adjustment;
	Gtk::Adjustment _semitones_adjustment;
	Gtk::SpinButton _octaves_spinner;
	Gtk::SpinButton _semitones_spinner;
};
