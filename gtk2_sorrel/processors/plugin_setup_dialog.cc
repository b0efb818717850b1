/*
 * Asks the user, in one modal run, how a new plug-in joins a route, and writes the channel answers
 * straight into the insert while the dialog is still open. The constructor reads the old
 * instrument's stream counts first, because the preset list, the button sensitivity and the copied
 * pin maps are worked out from them. A preset choice passes through select_output_preset, which
 * keeps the insert, the dropdown text and the buttons in step. run_request then folds the closing
 * response and the fan-out state into one number.
 */
#include "processors/plugin_setup_dialog.h"

#include <set>

#include <gtkmm/box.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "kiln/compose.h"
#include "sorrel/plugin_insert.h"

#include "config/i18n.h"

using namespace SORREL;

// Non-null only during run_request's modal loop, when it points at that call's stack object; it
// must not be kept beyond the run.
PluginSetupDialog* PluginSetupDialog::_running = nullptr;

PluginSetupDialog::PluginSetupDialog (boost::shared_ptr<Route> r, boost::shared_ptr<PluginInsert> pi,
				      Route::PluginSetupOptions flags)
	: SorrelDialog (_ ("Plugin Setup"), true, false)
	, _route (r)
	, _insert (pi)
	, _copy_map_button (_ ("Copy I/O Map"))
	, _fan_out_button (_ ("Fan out"))
{
	_output_presets_dropdown.set_elements (SorrelWidgets::SorrelButton::default_elements);
	_copy_map_button.set_elements (SorrelWidgets::SorrelButton::led_default_elements);
	_fan_out_button.set_elements (SorrelWidgets::SorrelButton::led_default_elements);

	Gtk::Table* tbl = Gtk::manage (new Gtk::Table (1, 1, false));
	tbl->set_spacings (6);
	get_vbox ()->pack_start (*tbl, true, true);
	const Gtk::AttachOptions xo = Gtk::EXPAND | Gtk::FILL;
	const Gtk::AttachOptions yo = Gtk::SHRINK;

	/* only an instrument that is there can be replaced */
	boost::shared_ptr<PluginInsert> old = (flags & Route::CanReplace) ? _route->the_instrument () : nullptr;
	int row = 0;
	if (old) {
		// Kept as members because the later preset and mapping steps compare against them; an
		// audio output count of 0 is read there as nothing to match.
		_instrument_in_count = old->input_streams ();
		_instrument_out_count = old->output_streams ();
		Gtk::Label* l = Gtk::manage (new Gtk::Label (_ ("An Instrument plugin is already present.")));
		tbl->attach (*l, 0, 2, 0, 1, xo, yo, 0, 0);

		l = Gtk::manage (new Gtk::Label (_ ("Replace"), Gtk::ALIGN_RIGHT, Gtk::ALIGN_CENTER));
		tbl->attach (*l, 0, 1, 1, 2, xo, yo, 0, 0);
		l = Gtk::manage (
			new Gtk::Label (string_compose ("'%1'", old->name ()), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER));
		tbl->attach (*l, 1, 2, 1, 2, xo, yo, 0, 0);

		l = Gtk::manage (new Gtk::Label (_ ("with"), Gtk::ALIGN_RIGHT, Gtk::ALIGN_CENTER));
		tbl->attach (*l, 0, 1, 2, 3, xo, yo, 0, 0);
		l = Gtk::manage (
			new Gtk::Label (string_compose ("'%1'", _insert->name ()), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER));
		tbl->attach (*l, 1, 2, 2, 3, xo, yo, 0, 0);

		Gtk::Frame* f = Gtk::manage (new Gtk::Frame ());
		f->set_label (_ ("I/O Pin Mapping"));
		Gtk::HBox* box = Gtk::manage (new Gtk::HBox (false, 0));
		box->set_border_width (2);
		box->pack_start (_copy_map_button, true, true);
		f->add (*box);
		tbl->attach (*f, 0, 1, 3, 4, xo, yo, 0, 8);
		_copy_map_button.signal_clicked.connect (sigc::mem_fun (*this, &PluginSetupDialog::apply_mapping));

		add_button (_ ("Replace"), 2);
		// Row 3 already holds the mapping frame in column 0, so the output frame lands beside it
		// in column 1. Without an old instrument it goes to row 1, under the single label.
		row = 3;
	} else {
		Gtk::Label* l =
			Gtk::manage (new Gtk::Label (string_compose (_ ("Configure Plugin '%1'"), _insert->name ())));
		tbl->attach (*l, 0, 2, 0, 1, xo, yo, 0, 0);
		row = 1;
	}

	if (flags & Route::MultiOut) {
		// Needs _instrument_out_count to be set already, since the old instrument's count is the
		// first choice for the preselected preset.
		setup_output_presets ();
		Gtk::Frame* f = Gtk::manage (new Gtk::Frame ());
		f->set_label (_ ("Output Configuration"));
		Gtk::HBox* box = Gtk::manage (new Gtk::HBox (false, 0));
		box->set_border_width (2);
		box->pack_start (_output_presets_dropdown, true, true);
		box->pack_start (_fan_out_button, false, false);
		f->add (*box);
		tbl->attach (*f, 1, 2, row, row + 1, xo, yo, 0, 8);
		_fan_out_button.signal_clicked.connect (sigc::mem_fun (*this, &PluginSetupDialog::toggle_fan_out));
		_fan_out_button.set_active (true);
	} else {
		_insert->set_preset_out (_insert->natural_output_streams ());
		update_sensitivity (_insert->natural_output_streams ().n_audio ());
		_fan_out_button.set_active (false);
	}

	/* apply_mapping turns it on: the maps are copied wherever they fit */
	_copy_map_button.set_active (false);
	// The button is off at this point and apply_mapping flips it before reading it, so this call
	// acts like a first click that turns it on. It has to follow the output preset, which io_match
	// compares with.
	apply_mapping ();

	add_button (Gtk::Stock::ADD, 0);
	add_button (Gtk::Stock::CANCEL, 1);
	set_default_response (0);
	show_all ();
}

PluginSetupDialog::~PluginSetupDialog () {}

int
PluginSetupDialog::run_request (boost::shared_ptr<Route> r, boost::shared_ptr<PluginInsert> pi,
				Route::PluginSetupOptions flags)
{
	PluginSetupDialog d (r, pi, flags);
	_running = &d;
	int rv = d.run ();
	_running = nullptr;
	/* a window closed by its frame stays negative (no answer): the fan-out
	 * bit on it would read as "add" */
	if (rv >= 0 && d.fan_out ()) {
		// Add with fan-out becomes 0 + 4 = 4 and replace with fan-out 2 + 4 = 6. Cancel can carry
		// the bit as well, 1 + 4 = 5, so a caller has to separate the bit from the choice.
		rv += 4;
	}
	return rv;
}

std::string
PluginSetupDialog::preset_label (uint32_t n)
{
	switch (n) {
	case 0:
		return _ ("Automatic");
	case 1:
		return _ ("Mono");
	case 2:
		return _ ("Stereo");
	default:
		// g_dngettext picks the plural form for n and string_compose then fills in the number, so
		// 8 reads "8 Channels" in English.
		return string_compose (g_dngettext (GETTEXT_PACKAGE, "%1 Channel", "%1 Channels", n), n);
	}
}

void
PluginSetupDialog::setup_output_presets ()
{
	std::set<uint32_t> ppc = _insert->plugin ()->possible_output ();
	_output_presets_dropdown.add_menu_elem (
		_ ("Automatic"), sigc::bind (sigc::mem_fun (*this, &PluginSetupDialog::select_output_preset), 0));
	const uint32_t was = _instrument_out_count.n_audio ();
	if (ppc.count (0)) {
		/* any count: the usual ones, and the old instrument's */
		ppc = { 1, 2, 8, 16, 24, 32 };
		// The set sorts and drops duplicates: an old instrument with 6 outputs gives 1, 2, 6, 8,
		// 16, 24, 32, while one with 8 changes nothing.
		if (was != 0) {
			ppc.insert (was);
		}
	}
	bool have_was = false;
	for (uint32_t v : ppc) {
		_output_presets_dropdown.add_menu_elem (
			preset_label (v),
			sigc::bind (sigc::mem_fun (*this, &PluginSetupDialog::select_output_preset), v));
		have_was |= v == was;
	}
	// A was of 0 cannot match here, as a set that held 0 has been replaced by one without it.
	if (have_was) {
		select_output_preset (was);
	} else if (ppc.size () == 1 && _insert->strict_io ()) {
		// A strict insert with a single possible count leaves nothing to choose, so that count is
		// preselected instead of Automatic.
		select_output_preset (*ppc.begin ());
	} else {
		select_output_preset (0);
	}
}

void
PluginSetupDialog::select_output_preset (uint32_t n)
{
	_insert->set_preset_out (ChanCount (DataType::AUDIO, n));
	_output_presets_dropdown.set_text (preset_label (n));
	update_sensitivity (n);
}

// With an old instrument of 2 audio outputs, n = 2 enables the copy button but not fan-out, and n
// = 8 does the reverse. fan_out() reads this sensitivity, so a button left on counts as off for 2
// channels or fewer.
void
PluginSetupDialog::update_sensitivity (uint32_t n)
{
	const uint32_t was = _instrument_out_count.n_audio ();
	_copy_map_button.set_sensitive (was != 0 && was == n);
	_fan_out_button.set_sensitive (n > 2);
}

bool
PluginSetupDialog::io_match () const
{
	const uint32_t was = _instrument_out_count.n_audio ();
	return was != 0 && was == _insert->preset_out ();
}

// Serves as click handler and as the constructor's last mapping step. It flips the button, then
// seeds the insert with the old instrument's counts and pin maps, or with empty ones when the
// button is off, the instrument is gone or the output counts differ. The empty seed matters: it
// clears what an earlier click had put there.
void
PluginSetupDialog::apply_mapping ()
{
	_copy_map_button.set_active (!_copy_map_button.get_active ());
	boost::shared_ptr<PluginInsert> old = _route->the_instrument ();
	if (_copy_map_button.get_active () && old && old != _insert && io_match ()) {
		_insert->pre_seed (_instrument_in_count, _instrument_out_count, old->input_map (0), old->output_map (0),
				   old->thru_map ());
	} else {
		_insert->pre_seed (ChanCount (), ChanCount (), ChanMapping (), ChanMapping (), ChanMapping ());
	}
}

void
PluginSetupDialog::toggle_fan_out ()
{
	_fan_out_button.set_active (!_fan_out_button.get_active ());
}
