/*
 * The grid combos are filled from a translated copy of names, and the chosen text is turned back
 * into a length by finding its index and looking up the divisor there. "Main Grid" is the
 * exception: its length is asked of the editor at each call. The remaining getters pass on what
 * the adjustments hold, in the units shown to the user.
 */
#include "editing_dialogs/quantize_dialog.h"

#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "horolog/beats.h"

#include "config/engine_dialog_helpers.h"
#include "config/i18n.h"
#include "lanes/public_editor.h"

namespace {

// Runs parallel to divisors, so an entry added here needs one at the same index there. N_ only
// marks the text, grid_names () translates it, and the closing 0 ends its loop.
char const* const names[] = {
	N_ ("Main Grid"),
	N_ ("1/4 Note"),
	N_ ("1/8 Note"),
	N_ ("1/16 Note"),
	N_ ("1/32 Note"),
	N_ ("1/64 Note"),
	N_ ("1/128 Note"),
	N_ ("1/3 (8th triplet)"),
	N_ ("1/6 (16th triplet)"),
	N_ ("1/12 (32nd triplet)"),
	N_ ("1/5 (8th quintuplet)"),
	N_ ("1/10 (16th quintuplet)"),
	N_ ("1/20 (32nd quintuplet)"),
	N_ ("1/7 (8th septuplet)"),
	N_ ("1/14 (16th septuplet)"),
	N_ ("1/28 (32nd septuplet)"),
	0,
};

// How many of the note fit in a quarter note: "1/16 Note" is index 3, divisor 4, so 0.25 beats.
// Index 0 is a placeholder for the main grid.
const int divisors[] = { 0, 1, 2, 4, 8, 16, 32, 3, 6, 12, 5, 10, 20, 7, 14, 28 };

} // namespace

std::vector<std::string> QuantizeDialog::grid_strings;

std::vector<std::string> const&
QuantizeDialog::grid_names ()
{
	// Translated once, at the first call, and reused for all later dialogs.
	if (grid_strings.empty ()) {
		for (char const* const* n = names; *n; ++n) {
			grid_strings.push_back (_ (*n));
		}
	}
	return grid_strings;
}

// Each spinner is built on its adjustment, so the adjustments must stay declared before the
// spinners in the class. The threshold reaches one beat's ticks either way.
QuantizeDialog::QuantizeDialog (PublicEditor& e)
	: SorrelDialog (_ ("Quantize"), false, false)
	, snap_note_start_button (_ ("Snap note start"))
	, snap_note_end_button (_ ("Snap note end"))
	, _editor (e)
	, _strength_adjustment (100.0, 0.0, 100.0, 1.0, 10.0, 0.0)
	, _strength_spinner (_strength_adjustment, 0.0, 0)
	, _strength_label (_ ("Strength"))
	, _swing_adjustment (100.0, -130.0, 130.0, 1.0, 10.0, 0.0)
	, _swing_spinner (_swing_adjustment, 0.0, 0)
	, _swing_button (_ ("Swing"))
	, _threshold_adjustment (0.0, -Horolog::Beats::PPQN, Horolog::Beats::PPQN, 1.0, 10.0, 0.0)
	, _threshold_spinner (_threshold_adjustment, 0.0, 0)
	, _threshold_label (_ ("Threshold (ticks)"))
{
	EngineDialogHelpers::set_popdown_strings (_start_grid_combo, grid_names ());
	_start_grid_combo.set_active (0);
	EngineDialogHelpers::set_popdown_strings (_end_grid_combo, grid_names ());
	_end_grid_combo.set_active (0);

	snap_note_start_button.set_active (true);
	snap_note_end_button.set_active (false);
	_threshold_label.set_alignment (0.0, 0.5);
	_strength_label.set_alignment (0.0, 0.5);

	Gtk::Table* table = Gtk::manage (new Gtk::Table (6, 2, false));
	table->set_row_spacings (12);
	table->set_col_spacings (12);
	table->set_border_width (12);
	const Gtk::AttachOptions both = Gtk::EXPAND | Gtk::FILL;
	auto row = [&] (int r, Gtk::Widget& a, Gtk::Widget& b) {
		table->attach (a, 0, 1, r, r + 1, both, both, 0, 0);
		table->attach (b, 1, 2, r, r + 1, both, both, 0, 0);
	};
	row (0, snap_note_start_button, _start_grid_combo);
	row (1, snap_note_end_button, _end_grid_combo);
	row (2, _threshold_label, _threshold_spinner);
	row (3, _strength_label, _strength_spinner);
	row (4, _swing_button, _swing_spinner);

	get_vbox ()->pack_start (*table, true, true);
	get_vbox ()->show_all ();

	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (_ ("Quantize"), Gtk::RESPONSE_OK);
}

double
QuantizeDialog::start_grid_size () const
{
	return grid_size_to_musical_time (_start_grid_combo.get_active_text ());
}

double
QuantizeDialog::end_grid_size () const
{
	return grid_size_to_musical_time (_end_grid_combo.get_active_text ());
}

// Compares translated text, so if two names were translated alike the first would win.
double
QuantizeDialog::grid_size_to_musical_time (std::string const& txt) const
{
	if (!grid_strings.empty () && txt == grid_strings.front ()) {
		bool ok = false;
		const Horolog::Beats b = _editor.get_grid_type_as_beats (ok, 0);
		// Whole beats plus the ticks as a fraction: 0 beats and PPQN / 2 ticks give 0.5. Without a
		// length from the editor, a quarter note is used.
		return ok ? b.get_beats () + b.get_ticks () / (double) Horolog::Beats::PPQN : 1.0;
	}
	// Starts at 1, since index 0 would divide by zero.
	for (size_t i = 1; i < grid_strings.size (); ++i) {
		if (txt == grid_strings[i]) {
			return 1.0 / (double) divisors[i];
		}
	}
	// Text that matches no name, such as that of a combo with nothing active, counts as a quarter
	// note.
	return 1.0;
}

float
QuantizeDialog::strength () const
{
	// On the scale 0 to 100, not 0 to 1.
	return (float) _strength_adjustment.get_value ();
}

float
QuantizeDialog::swing () const
{
	return _swing_button.get_active () ? (float) _swing_adjustment.get_value () : 0.f;
}

float
QuantizeDialog::threshold () const
{
	return (float) _threshold_adjustment.get_value ();
}
