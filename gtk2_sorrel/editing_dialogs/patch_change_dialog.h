/* PatchChangeDialog: one MIDI patch change to write: its channel, its
 * program and its 14-bit bank (MSB and LSB), shown 1-based for channel
 * and program as the user counts them. Built for one edit and run
 * modally; patch () reads the result. GUI thread only. */
#pragma once

#include <gtkmm/adjustment.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/stock.h>

#include "sorrel/midi_source.h"

#include "config/sorrel_dialog.h"

class PatchChangeDialog : public SorrelDialog
{
public:
	typedef SORREL::MidiModel::PatchChangeType PatchChange;

	/* ok: the stock item of the accepting button; allow_delete adds a
	 * delete button that answers with the reject response */
	PatchChangeDialog (PatchChange const&, Gtk::BuiltinStockID ok, bool allow_delete, bool modal);

	/* at time zero: the caller places it */
	PatchChange patch () const;
	int get_14bit_bank () const;

	Gtk::SpinButton& channel () { return _channel; }
	Gtk::SpinButton& program () { return _program; }
	Gtk::SpinButton& bank_msb () { return _bank_msb; }
	Gtk::SpinButton& bank_lsb () { return _bank_lsb; }

protected:
	void on_response (int) override;

private:
	Gtk::SpinButton _channel;
	Gtk::SpinButton _program;
	Gtk::SpinButton _bank_msb;
	Gtk::SpinButton _bank_lsb;
	bool _non_modal;
};
