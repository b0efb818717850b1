/* MidiChannelDialog and MidiVelocityDialog: each asks for one value for
 * the selected notes of a MIDI region, a channel on sixteen buttons of
 * which one is down, or a velocity in a spin button where Return
 * accepts. Cancel, or OK with the OK response. The caller runs the dialog
 * and reads the value after an OK.
 *
 * GUI thread only. */
#pragma once

#include <cstdint>

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/spinbutton.h>

#include "config/sorrel_dialog.h"
#include "midi/midi_channel_selector.h"

class MidiChannelDialog : public SorrelDialog
{
public:
	explicit MidiChannelDialog (uint8_t active_channel);

	uint8_t active_channel () const { return _selector.get_active_channel (); }
	Gtk::ToggleButton& button (uint8_t channel) { return _selector.channel_button (channel & 0xf); }

private:
	SingleMidiChannelSelector _selector;
};

class MidiVelocityDialog : public SorrelDialog
{
public:
	explicit MidiVelocityDialog (uint8_t current_velocity);

	uint8_t velocity () const { return (uint8_t) _adjustment.get_value (); }
	Gtk::SpinButton& spinner () { return _spinner; }

private:
	Gtk::Adjustment _adjustment;
	Gtk::SpinButton _spinner;
	Gtk::Label _label;
	Gtk::HBox _box;
};
