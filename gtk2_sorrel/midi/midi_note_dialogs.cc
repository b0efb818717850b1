/*
 * Builds two dialogs around one input each, with Cancel and OK answering by response code.
 */
#include "midi/midi_note_dialogs.h"

#include <gtkmm/stock.h>

#include "config/i18n.h"

// The mask keeps the channel within 0 to 15, so 17 opens as 1.
MidiChannelDialog::MidiChannelDialog (uint8_t active_channel)
	: SorrelDialog ("MIDI Channel Chooser", true)
	, _selector (active_channel & 0xf)
{
	_selector.show_all ();
	get_vbox ()->pack_start (_selector, true, true);
	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
}

MidiVelocityDialog::MidiVelocityDialog (uint8_t current_velocity)
	: SorrelDialog ("Note Velocity", true)
	, _adjustment (current_velocity, 0, 127, 1, 16, 0)
	, _spinner (_adjustment, 0, 0)
	, _label (_ ("New velocity"))
	, _box (false, 0)
{
	_box.pack_start (_label, false, false);
	_box.pack_start (_spinner, false, false);
	_spinner.show ();
	_label.show ();
	_box.show ();
	get_vbox ()->pack_start (_box, true, true);
	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
	_spinner.signal_activate ().connect ([this] {
		// Typed text is taken into the adjustment before OK is sent, since velocity reads the
		// adjustment and not the entry.
		_spinner.update ();
		response (Gtk::RESPONSE_OK);
	});
}
