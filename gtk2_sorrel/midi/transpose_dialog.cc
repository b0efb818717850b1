/*
 * Lays out two labelled spinners, for octaves and semitones, above the Cancel and Transpose
 * buttons, and adds their values up to one signed count of semitones.
 */
#include "midi/transpose_dialog.h"

#include <gtkmm/label.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "config/i18n.h"

TransposeDialog::TransposeDialog ()
	: SorrelDialog (_ ("Transpose MIDI"), false, false)
	, _octaves_adjustment (0.0, -4.0, 4.0, 1.0, 2.0, 0.0)
	, _semitones_adjustment (0.0, -12.0, 12.0, 1.0, 4.0, 0.0)
	, _octaves_spinner (_octaves_adjustment, 0.0, 0)
	, _semitones_spinner (_semitones_adjustment, 0.0, 0)
{
	Gtk::Table* t = Gtk::manage (new Gtk::Table (2, 2, false));
	t->set_row_spacings (6);
	t->set_col_spacings (6);
	// Puts a left-aligned label in column 0 and its spinner in column 1 of row r.
	auto row = [&] (int r, char const* text, Gtk::SpinButton& spin) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label (text));
		l->set_alignment (0.0, 0.5);
		t->attach (*l, 0, 1, r, r + 1, Gtk::FILL, Gtk::EXPAND, 0, 0);
		t->attach (spin, 1, 2, r, r + 1, Gtk::FILL, Gtk::AttachOptions (0), 0, 0);
	};
	row (0, _ ("Octaves:"), _octaves_spinner);
	row (1, _ ("Semitones:"), _semitones_spinner);

	get_vbox ()->set_spacing (6);
	get_vbox ()->pack_start (*t, false, false);

	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (_ ("Transpose"), Gtk::RESPONSE_ACCEPT);

	show_all_children ();
}

int
TransposeDialog::semitones () const
{
	// The spinners may pull in opposite directions: 1 octave and -5 semitones give 7. The cast
	// cuts a fraction toward zero.
	return (int) (_octaves_spinner.get_value () * 12.0 + _semitones_spinner.get_value ());
}
