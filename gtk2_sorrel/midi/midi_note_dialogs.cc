#include "midi/midi_note_dialogs.h"

#include <string>

#include <gtkmm/stock.h>

#include "config/i18n.h"

MidiChannelDialog::MidiChannelDialog (uint8_t active_channel)
	: SorrelDialog ("MIDI Channel Chooser", true)
	, _grid (4, 4, true)
	, _active (active_channel & 0xf)
{
	for (uint8_t c = 0; c < 16; ++c) {
		Gtk::ToggleButton& b = _buttons[c];
		b.set_label (std::to_string (c + 1));
		b.set_active (c == _active);
		b.signal_toggled ().connect (sigc::bind (sigc::mem_fun (*this, &MidiChannelDialog::toggled), c));
		_grid.attach (b, c % 4, c % 4 + 1, c / 4, c / 4 + 1);
	}
	_grid.show_all ();
	get_vbox ()->pack_start (_grid, true, true);
	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
}

void
MidiChannelDialog::toggled (uint8_t channel)
{
	if (_setting) {
		return;
	}
	/* exactly one is down: the one pressed last, even pressed again */
	_setting = true;
	_active = channel;
	for (uint8_t c = 0; c < 16; ++c) {
		_buttons[c].set_active (c == channel);
	}
	_setting = false;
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
		_spinner.update ();
		response (Gtk::RESPONSE_OK);
	});
}
