/*
 * The constructor spreads a patch change over four spin buttons and patch () builds a new one from
 * them, so the two conversions must stay inverse. Channel and program are shifted by one on the
 * way in and back out, while the bank is split into two 7-bit halves.
 */
#include "editing_dialogs/patch_change_dialog.h"

#include <gtkmm/table.h>

#include "config/i18n.h"
#include "engine_setup/engine_dialog_helpers.h"

PatchChangeDialog::PatchChangeDialog (PatchChange const& p, Gtk::BuiltinStockID ok, bool allow_delete, bool modal)
	: SorrelDialog (_ ("Patch Change"), modal, false)
	, _channel (*Gtk::manage (new Gtk::Adjustment (1, 1, 16, 1, 4)), 0, 0)
	, _program (*Gtk::manage (new Gtk::Adjustment (1, 1, 128, 1, 16)), 0, 0)
	, _bank_msb (*Gtk::manage (new Gtk::Adjustment (0, 0, 127, 1, 16)), 0, 0)
	, _bank_lsb (*Gtk::manage (new Gtk::Adjustment (0, 0, 127, 1, 16)), 0, 0)
	, _non_modal (!modal)
{
	// A negative bank is shown as 0, and patch () then returns bank 0 if the user leaves it.
	const int bank = std::max (p.bank (), 0);
	_channel.set_value (p.channel () + 1);
	_program.set_value (p.program () + 1);
	// Bank 300 gives MSB 300 >> 7 = 2 and LSB 300 & 0x7f = 44; get_14bit_bank () rebuilds it as 2
	// * 128 + 44.
	_bank_msb.set_value (bank >> 7);
	_bank_lsb.set_value (bank & 0x7f);

	Gtk::Table* t = Gtk::manage (new Gtk::Table (4, 2, false));
	t->set_spacings (6);
	const Gtk::AttachOptions both = Gtk::EXPAND | Gtk::FILL;
	int r = 0;
	auto row = [&] (char const* label, Gtk::Widget& w) {
		t->attach (*EngineDialogHelpers::left_aligned_label (label), 0, 1, r, r + 1, both, both);
		t->attach (w, 1, 2, r, r + 1, both, both);
		++r;
	};
	row (_ ("Channel"), _channel);
	row (_ ("Program"), _program);
	row (_ ("Bank MSB"), _bank_msb);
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
	show_all ();
}

int
PatchChangeDialog::get_14bit_bank () const
{
	return _bank_msb.get_value_as_int () * 128 + _bank_lsb.get_value_as_int ();
}

PatchChangeDialog::PatchChange
PatchChangeDialog::patch () const
{
	return PatchChange (Horolog::Beats (), (uint8_t) (_channel.get_value_as_int () - 1),
			    (uint8_t) (_program.get_value_as_int () - 1), get_14bit_bank ());
}

void
PatchChangeDialog::on_response (int id)
{
	// The qualified call passes over SorrelDialog's handler, which only a modal dialog goes
	// through.
	if (_non_modal) {
		Gtk::Dialog::on_response (id);
	} else {
		SorrelDialog::on_response (id);
	}
}
