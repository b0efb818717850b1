/* PatchChangeDialog: one MIDI patch change to write: its time (when the
 * caller can convert it), its channel, its program and its 14-bit bank
 * (MSB and LSB), shown 1-based for channel and program as the user counts
 * them, or a bank and a patch chosen by name from what the instrument's
 * patch-name documents call them. Built for one edit and run modally;
 * patch () reads the result. GUI thread only. */
#pragma once

#include <functional>
#include <memory>

#include <gtkmm/adjustment.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/stock.h>

#include "kiln/signals.h"
#include "sorrel/midi_source.h"

#include "config/sorrel_dialog.h"

class AudioClock;

namespace MIDI {
namespace Name {
struct PatchBank;
}
} // namespace MIDI

namespace SORREL {
class InstrumentInfo;
}

class PatchChangeDialog : public SorrelDialog
{
public:
	typedef SORREL::MidiModel::PatchChangeType PatchChange;

	/* between the patch change's own time and the timeline */
	struct TimeConverter {
		std::function<SORREL::samplepos_t (Horolog::Beats)> to;
		std::function<Horolog::Beats (SORREL::samplepos_t)> from;
	};

	/* converter: null for no time row (patch () then gives time zero and
	 * the caller places it); ok: the stock item of the accepting button;
	 * allow_delete adds a delete button that answers with the reject
	 * response */
	PatchChangeDialog (TimeConverter const*, SORREL::Session*, PatchChange const&, SORREL::InstrumentInfo&,
			   Gtk::BuiltinStockID ok, bool allow_delete, bool modal);
	~PatchChangeDialog ();

	PatchChange patch () const;
	int get_14bit_bank () const;

	Gtk::SpinButton& channel () { return _channel; }
	Gtk::SpinButton& program () { return _program; }
	Gtk::SpinButton& bank_msb () { return _bank_msb; }
	Gtk::SpinButton& bank_lsb () { return _bank_lsb; }
	Gtk::ComboBoxText& bank_combo () { return _bank_combo; }
	Gtk::ComboBoxText& patch_combo () { return _patch_combo; }
	/* null without a time row */
	AudioClock* time_clock () { return _converter ? _clock.get () : nullptr; }

protected:
	void on_response (int) override;

private:
	TimeConverter const* _converter;
	SORREL::InstrumentInfo& _info;
	std::unique_ptr<AudioClock> _clock;
	Gtk::SpinButton _channel;
	Gtk::SpinButton _program;
	Gtk::SpinButton _bank_msb;
	Gtk::SpinButton _bank_lsb;
	Gtk::ComboBoxText _bank_combo;
	Gtk::ComboBoxText _patch_combo;
	/* a copy: the documents may be reloaded while the dialog runs */
	std::shared_ptr<MIDI::Name::PatchBank> _current_patch_bank;
	bool _ignore_signals = false;
	bool _non_modal;
	/* the time shown at first and the one it came from: an unchanged
	 * clock gives back the exact time, not one rounded through samples */
	SORREL::samplepos_t _shown_at = 0;
	Horolog::Beats _original_time;
	Kiln::ScopedConnection _info_changed_connection;

	void fill_bank_combo ();
	void set_active_bank_combo ();
	void fill_patch_combo ();
	void set_active_patch_combo ();
	void bank_combo_changed ();
	void patch_combo_changed ();
	void channel_changed ();
	void program_changed ();
	void bank_changed ();
	void instrument_info_changed ();
};
