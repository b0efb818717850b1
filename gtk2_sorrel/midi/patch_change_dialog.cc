/*
 * Keeps two views of one patch change in step: the spin buttons, which hold the numbers, and two
 * combo boxes, which offer the names known for them. patch () reads only the spin buttons and the
 * clock, so a choice by name is written into the spin buttons, while a change of number looks up
 * the matching name. Both directions meet in _current_patch_bank, which has to be settled before
 * the patch list is filled. _ignore_signals is raised while one side sets the other, so that the
 * handlers do not answer each other.
 */
#include "midi/patch_change_dialog.h"

#include <algorithm>

#include <gtkmm/table.h>

#include "guikit/gtk_ui.h"
#include "kiln/event_loop.h"
#include "notewire/midnam.h"
#include "sorrel/instrument_info.h"

#include "config/engine_dialog_helpers.h"
#include "config/i18n.h"
#include "transport/audio_clock.h"

namespace {

/* documents write names with underscores for spaces */
std::string
display_name (std::string s)
{
	std::replace (s.begin (), s.end (), '_', ' ');
	return s;
}

} // namespace

// Each spin button gets its value before its signal is connected, and the combos are still empty
// then, so no handler has work to do until the lists are filled at the end.
PatchChangeDialog::PatchChangeDialog (TimeConverter const* tc, SORREL::Session* session, PatchChange const& p,
				      SORREL::InstrumentInfo& info, Gtk::BuiltinStockID ok, bool allow_delete,
				      bool modal)
	: SorrelDialog (_ ("Patch Change"), modal, false)
	, _converter (tc)
	, _info (info)
	, _clock (new AudioClock ("patchchangetime", true, "", true, false, false, false, false))
	, _channel (*Gtk::manage (new Gtk::Adjustment (1, 1, 16, 1, 4)), 0, 0)
	, _program (*Gtk::manage (new Gtk::Adjustment (1, 1, 128, 1, 16)), 0, 0)
	, _bank_msb (*Gtk::manage (new Gtk::Adjustment (0, 0, 127, 1, 16)), 0, 0)
	, _bank_lsb (*Gtk::manage (new Gtk::Adjustment (0, 0, 127, 1, 16)), 0, 0)
	, _non_modal (!modal)
	, _original_time (p.time ())
{
	Gtk::Table* t = Gtk::manage (new Gtk::Table (4, 2, false));
	t->set_spacings (6);
	const Gtk::AttachOptions both = Gtk::EXPAND | Gtk::FILL;
	int r = 0;
	auto row = [&] (char const* label, Gtk::Widget& w) {
		t->attach (*EngineDialogHelpers::left_aligned_label (label), 0, 1, r, r + 1, both, both);
		t->attach (w, 1, 2, r, r + 1, both, both);
		++r;
	};

	if (_converter) {
		row (_ ("Time"), *_clock);
		_clock->set_session (session);
		_clock->set_mode (AudioClock::BBT);
		_shown_at = _converter->to (p.time ());
		_clock->set (_shown_at, true);
	}

	row (_ ("Patch Bank"), _bank_combo);
	_bank_combo.signal_changed ().connect (sigc::mem_fun (*this, &PatchChangeDialog::bank_combo_changed));
	row (_ ("Patch"), _patch_combo);
	_patch_combo.signal_changed ().connect (sigc::mem_fun (*this, &PatchChangeDialog::patch_combo_changed));

	// A negative bank is shown as bank 0, and patch () then gives 0 back, not the negative number.
	const int bank = std::max (p.bank (), 0);
	_channel.set_value (p.channel () + 1);
	_channel.signal_value_changed ().connect (sigc::mem_fun (*this, &PatchChangeDialog::channel_changed));
	row (_ ("Channel"), _channel);
	_program.set_value (p.program () + 1);
	_program.signal_value_changed ().connect (sigc::mem_fun (*this, &PatchChangeDialog::program_changed));
	row (_ ("Program"), _program);
	// The upper seven bits; the lower seven go to the LSB. Bank 300 gives 2 and 44, which
	// get_14bit_bank () joins again as 2 * 128 + 44.
	_bank_msb.set_value (bank >> 7);
	_bank_msb.signal_value_changed ().connect (sigc::mem_fun (*this, &PatchChangeDialog::bank_changed));
	row (_ ("Bank MSB"), _bank_msb);
	_bank_lsb.set_value (bank & 0x7f);
	_bank_lsb.signal_value_changed ().connect (sigc::mem_fun (*this, &PatchChangeDialog::bank_changed));
	row (_ ("Bank LSB"), _bank_lsb);
	get_vbox ()->add (*t);

	if (modal) {
		add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	}
	add_button (ok, Gtk::RESPONSE_ACCEPT);
	if (allow_delete) {
		add_button (Gtk::Stock::DELETE, Gtk::RESPONSE_REJECT);
	}
	set_default_response (Gtk::RESPONSE_ACCEPT);

	fill_bank_combo ();
	set_active_bank_combo ();
	if (_current_patch_bank) {
		/* the bank the numbers matched stands: looked up again by its
		 * name, a later bank named alike would replace the bank */
		fill_patch_combo ();
		set_active_patch_combo ();
	} else {
		bank_combo_changed ();
	}

	_info.Changed.connect (
		_info_changed_connection, invalidator (*this), [this] () { instrument_info_changed (); },
		Guikit::UI::instance ());
	show_all ();
}

PatchChangeDialog::~PatchChangeDialog () {}

int
PatchChangeDialog::get_14bit_bank () const
{
	return _bank_msb.get_value_as_int () * 128 + _bank_lsb.get_value_as_int ();
}

PatchChangeDialog::PatchChange
PatchChangeDialog::patch () const
{
	Horolog::Beats t;
	if (_converter) {
		const SORREL::samplepos_t at = _clock->current_time ();
		t = at == _shown_at ? _original_time : _converter->from (at);
	}
	// Channel and program go back to counting from 0: channel 10 in the spin button is 9 in the
	// result.
	return PatchChange (t, (uint8_t) (_channel.get_value_as_int () - 1),
			    (uint8_t) (_program.get_value_as_int () - 1), get_14bit_bank ());
}

void
PatchChangeDialog::on_response (int id)
{
	if (_non_modal) {
		Gtk::Dialog::on_response (id);
	} else {
		SorrelDialog::on_response (id);
	}
}

void
PatchChangeDialog::fill_bank_combo ()
{
	_bank_combo.clear_items ();
	std::shared_ptr<MIDI::Name::ChannelNameSet> cns = _info.get_patches (_channel.get_value_as_int () - 1);
	if (!cns) {
		return;
	}
	for (MIDI::Name::PatchBank const& b : cns->banks) {
		_bank_combo.append_text (display_name (b.name));
	}
}

// Goes from numbers to name: the first bank with the number in the spin buttons becomes the
// current one. With no match, or no names for the channel, _current_patch_bank stays null, and the
// next filling leaves the patch list empty.
void
PatchChangeDialog::set_active_bank_combo ()
{
	_current_patch_bank.reset ();
	std::shared_ptr<MIDI::Name::ChannelNameSet> cns = _info.get_patches (_channel.get_value_as_int () - 1);
	if (!cns) {
		return;
	}
	for (MIDI::Name::PatchBank const& b : cns->banks) {
		if (b.number == get_14bit_bank ()) {
			_current_patch_bank.reset (new MIDI::Name::PatchBank (b));
			_ignore_signals = true;
			_bank_combo.set_active_text (display_name (b.name));
			_ignore_signals = false;
			return;
		}
	}
	_ignore_signals = true;
	_bank_combo.set_active (-1);
	_ignore_signals = false;
}

// Goes from the chosen name to the numbers. The patch list is rebuilt for the new bank while the
// program number stays, so the patch with that number is selected if the bank has one.
void
PatchChangeDialog::bank_combo_changed ()
{
	if (_ignore_signals) {
		return;
	}
	_current_patch_bank.reset ();
	std::shared_ptr<MIDI::Name::ChannelNameSet> cns = _info.get_patches (_channel.get_value_as_int () - 1);
	if (!cns) {
		return;
	}
	const std::string active = _bank_combo.get_active_text ();
	/* of banks with one name the last is taken */
	for (MIDI::Name::PatchBank const& b : cns->banks) {
		if (display_name (b.name) == active) {
			_current_patch_bank.reset (new MIDI::Name::PatchBank (b));
		}
	}
	if (!_current_patch_bank) {
		return;
	}
	fill_patch_combo ();
	set_active_patch_combo ();
	// A bank with a negative number has none to show, so the spin buttons keep theirs. The guard
	// matters between the two calls: going from bank 5 to 259, the MSB alone would make 2 * 128 +
	// 5 = 261, and bank_changed () would look up that bank.
	if (_current_patch_bank->number >= 0) {
		_ignore_signals = true;
		_bank_msb.set_value (_current_patch_bank->number >> 7);
		_bank_lsb.set_value (_current_patch_bank->number & 0x7f);
		_ignore_signals = false;
	}
}

void
PatchChangeDialog::fill_patch_combo ()
{
	_patch_combo.clear_items ();
	if (!_current_patch_bank) {
		return;
	}
	for (MIDI::Name::Patch const& p : _current_patch_bank->patches) {
		_patch_combo.append_text (display_name (p.name));
	}
}

// Programs count from 0 in the bank and from 1 in the spin button, so program 4 is found when the
// button shows 5. The first match wins; without one the combo shows no choice.
void
PatchChangeDialog::set_active_patch_combo ()
{
	if (_ignore_signals) {
		return;
	}
	if (_current_patch_bank) {
		for (MIDI::Name::Patch const& p : _current_patch_bank->patches) {
			if (p.program == _program.get_value_as_int () - 1) {
				_ignore_signals = true;
				_patch_combo.set_active_text (display_name (p.name));
				_ignore_signals = false;
				return;
			}
		}
	}
	_ignore_signals = true;
	_patch_combo.set_active (-1);
	_ignore_signals = false;
}

// Writes the chosen patch's program and bank into the spin buttons. As signals are ignored
// meanwhile, the bank combo keeps its entry and the patch list is not rebuilt, even if the patch
// names another bank.
void
PatchChangeDialog::patch_combo_changed ()
{
	if (_ignore_signals || !_current_patch_bank) {
		return;
	}
	const std::string active = _patch_combo.get_active_text ();
	for (MIDI::Name::Patch const& p : _current_patch_bank->patches) {
		if (display_name (p.name) == active) {
			/* a patch without a bank of its own is in the bank shown */
			const int bank = p.bank >= 0 ? p.bank : get_14bit_bank ();
			_ignore_signals = true;
			_program.set_value (p.program + 1);
			_bank_msb.set_value (bank >> 7);
			_bank_lsb.set_value (bank & 0x7f);
			_ignore_signals = false;
			return;
		}
	}
}

void
PatchChangeDialog::program_changed ()
{
	if (_ignore_signals) {
		return;
	}
	set_active_patch_combo ();
}

// The order is fixed: the first call settles _current_patch_bank, the second lists its patches,
// the third selects among them by program.
void
PatchChangeDialog::bank_changed ()
{
	if (_ignore_signals) {
		return;
	}
	set_active_bank_combo ();
	fill_patch_combo ();
	set_active_patch_combo ();
}

// Names are looked up by channel, so the bank list is rebuilt as well; the bank and program
// numbers stay and are matched against the new names.
void
PatchChangeDialog::channel_changed ()
{
	fill_bank_combo ();
	set_active_bank_combo ();
	fill_patch_combo ();
	set_active_patch_combo ();
}

void
PatchChangeDialog::instrument_info_changed ()
{
	_bank_combo.clear_items ();
	_patch_combo.clear_items ();
	fill_bank_combo ();
	fill_patch_combo ();
}
