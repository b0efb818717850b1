/*
 * Lays out the 4 by 4 grid and passes each button's toggled signal to the virtual button_toggled,
 * which the two selectors answer in their own way. button_toggled and the bulk edits raise
 * _toggle_depth while they switch buttons, so the toggles they cause come back to button_toggled
 * and are dropped there. The single selector moves its one active button along and emits
 * channel_selected. The multiple selector stores no mask: it reads it off the buttons and emits
 * mode_changed with that mask or the forced channel.
 */
#include "midi/midi_channel_selector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include <gtkmm/separator.h>

#include "config/i18n.h"

namespace {

// Drops the low byte, then scales and rounds the other three: 0xff8000ff at 0.4 gives 102, 51 and
// 0, so "#663300". A scale up to 1 keeps each part at two digits, and buf holds just the hash, six
// digits and the closing zero.
std::string
hex_color (uint32_t c, double scale)
{
	char buf[8];
	auto part = [&] (int shift) { return (unsigned) std::lround (((c >> shift) & 0xff) * scale); };
	snprintf (buf, sizeof (buf), "#%02x%02x%02x", part (24), part (16), part (8));
	return buf;
}

} // namespace

// The table is made large enough for the whole grid whatever size is asked for: a start column of
// 3 gives at least 7 columns.
MidiChannelSelector::MidiChannelSelector (int n_rows, int n_columns, int start_row, int start_column)
	: Gtk::Table (std::max (4, std::max (n_rows, start_row + 4)),
		      std::max (4, std::max (n_columns, start_column + 4)), true)
{
	set_col_spacings (0);
	set_row_spacings (0);
	for (int r = 0; r < 4; ++r) {
		for (int c = 0; c < 4; ++c) {
			const int n = r * 4 + c + 1;
			Gtk::Label& l = _channel_labels[r][c];
			SorrelWidgets::StatefulToggleButton& b = _channel_buttons[r][c];
			l.set_text (std::to_string (n));
			l.set_justify (Gtk::JUSTIFY_RIGHT);
			b.add (l);
			b.signal_toggled ().connect (sigc::bind (
				sigc::mem_fun (*this, &MidiChannelSelector::button_toggled), &b, (uint8_t) (n - 1)));
			b.set_widget_name ("MidiChannelSelectorButton");
			// Connected ahead of the button's own release handler, which does the toggling, so
			// clicked goes out while the button still has its old state. was_clicked returns false
			// to let that handler run.
			b.signal_button_release_event ().connect (
				sigc::mem_fun (*this, &MidiChannelSelector::was_clicked), false);
			attach (b, start_column + c, start_column + c + 1, start_row + r, start_row + r + 1);
		}
	}
}

MidiChannelSelector::~MidiChannelSelector () {}

bool
MidiChannelSelector::was_clicked (GdkEventButton*)
{
	clicked ();
	return false;
}

void
MidiChannelSelector::set_channel_colors (uint32_t const colors[16])
{
	for (int r = 0; r < 4; ++r) {
		for (int c = 0; c < 4; ++c) {
			const uint32_t k = colors[r * 4 + c];
			_channel_buttons[r][c].modify_bg (Gtk::STATE_NORMAL, Gdk::Color (hex_color (k, 0.4)));
			_channel_buttons[r][c].modify_bg (Gtk::STATE_ACTIVE, Gdk::Color (hex_color (k, 1.0)));
		}
	}
}

void
MidiChannelSelector::set_default_channel_color ()
{
	for (int r = 0; r < 4; ++r) {
		for (int c = 0; c < 4; ++c) {
			Gtk::ToggleButton& b = _channel_buttons[r][c];
			b.unset_fg (Gtk::STATE_NORMAL);
			b.unset_fg (Gtk::STATE_ACTIVE);
			b.unset_bg (Gtk::STATE_NORMAL);
			b.unset_bg (Gtk::STATE_ACTIVE);
		}
	}
}

/* ---- one channel ---- */

SingleMidiChannelSelector::SingleMidiChannelSelector (uint8_t active_channel)
	: MidiChannelSelector (4, 4, 0, 0)
	, _active_channel (std::min<uint8_t> (active_channel, 15))
{
	Gtk::ToggleButton& b = channel_button (_active_channel);
	// This fires button_toggled while _active_button is still null, so the handler changes nothing
	// and channel_selected stays silent. The pointer is therefore set only afterwards.
	b.set_active (true);
	_active_button = &b;
}

void
SingleMidiChannelSelector::button_toggled (Gtk::ToggleButton* b, uint8_t channel)
{
	// The count goes up even for a nested call, so the early return has to lower it again.
	if (_toggle_depth++ > 0) {
		--_toggle_depth;
		return;
	}
	if (b->get_active ()) {
		if (_active_button) {
			// Going from channel 2 to 5: button 5 is on already, switching 2 off calls this
			// handler again at depth 1, which returns at once, and only then do the fields move
			// and listeners hear 5.
			_active_button->set_active (false);
			_active_channel = channel;
			_active_button = b;
			channel_selected (channel);
		}
	} else {
		/* the chosen channel stays chosen */
		b->set_active (true);
		_active_channel = channel;
	}
	--_toggle_depth;
}

/* ---- a mode and a mask ---- */

MidiMultipleChannelSelector::MidiMultipleChannelSelector (SORREL::ChannelMode mode, uint16_t mask)
	: MidiChannelSelector (4, 6, 0, 0)
	, _channel_mode (mode)
{
	_select_all_button.add (*Gtk::manage (new Gtk::Label (_ ("All"))));
	_select_none_button.add (*Gtk::manage (new Gtk::Label (_ ("None"))));
	_invert_button.add (*Gtk::manage (new Gtk::Label (_ ("Invert"))));
	_force_channel_button.add (*Gtk::manage (new Gtk::Label (_ ("Force"))));
	_select_all_button.signal_clicked ().connect (
		sigc::bind (sigc::mem_fun (*this, &MidiMultipleChannelSelector::select_all), true));
	_select_none_button.signal_clicked ().connect (
		sigc::bind (sigc::mem_fun (*this, &MidiMultipleChannelSelector::select_all), false));
	_invert_button.signal_clicked ().connect (
		sigc::mem_fun (*this, &MidiMultipleChannelSelector::invert_selection));
	_force_channel_button.signal_toggled ().connect (
		sigc::mem_fun (*this, &MidiMultipleChannelSelector::force_channels_button_toggled));
	set_homogeneous (false);
	attach (*Gtk::manage (new Gtk::VSeparator ()), 4, 5, 0, 4, Gtk::SHRINK, Gtk::FILL, 0, 0);
	attach (_select_all_button, 5, 6, 0, 1);
	attach (_select_none_button, 5, 6, 1, 2);
	attach (_invert_button, 5, 6, 2, 3);
	attach (_force_channel_button, 5, 6, 3, 4);
	for (uint8_t i = 0; i < 16; ++i) {
		channel_button (i).set_active (mask & (1 << i));
	}
}

MidiMultipleChannelSelector::~MidiMultipleChannelSelector ()
{
	// Listeners are cut off before the member buttons are destroyed, so no toggle during teardown
	// can reach them.
	mode_changed.clear ();
}

uint16_t
MidiMultipleChannelSelector::get_selected_channels () const
{
	uint16_t mask = 0;
	for (uint8_t i = 0; i < 16; ++i) {
		// Row is i >> 2 and column i & 3, so channel 6 is button [1][2].
		if (_channel_buttons[i >> 2][i & 3].get_active ()) {
			mask |= (uint16_t) (1 << i);
		}
	}
	return mask;
}

void
MidiMultipleChannelSelector::set_selected_channels (uint16_t mask)
{
	for (uint8_t i = 0; i < 16; ++i) {
		channel_button (i).set_active (mask & (1 << i));
	}
}

void
MidiMultipleChannelSelector::set_channel_mode (SORREL::ChannelMode mode, uint16_t value)
{
	switch (mode) {
	case SORREL::FilterChannels:
		// Force goes off before the mask is set: in force mode button_toggled would switch the
		// other channels off again at each change.
		_force_channel_button.set_active (false);
		set_selected_channels (value);
		break;
	case SORREL::ForceChannel:
		_force_channel_button.set_active (true);
		for (uint8_t i = 0; i < 16; ++i) {
			channel_button (i).set_active (i == value);
		}
		break;
	case SORREL::AllChannels:
		_force_channel_button.set_active (false);
		set_selected_channels (0xffff);
		break;
	}
}

void
MidiMultipleChannelSelector::button_toggled (Gtk::ToggleButton*, uint8_t channel)
{
	if (_toggle_depth++ > 0) {
		--_toggle_depth;
		return;
	}
	if (_channel_mode == SORREL::ForceChannel) {
		/* listeners hear of the channel before the others go off */
		mode_changed (SORREL::ForceChannel, channel);
		// A click on the forced channel has just switched it off; this loop puts it back on, so
		// force mode is not left without a channel.
		for (uint8_t i = 0; i < 16; ++i) {
			channel_button (i).set_active (i == channel);
		}
	} else {
		mode_changed (_channel_mode, get_selected_channels ());
	}
	--_toggle_depth;
}

void
MidiMultipleChannelSelector::select_all (bool on)
{
	if (_channel_mode == SORREL::ForceChannel) {
		return;
	}
	// With the depth raised, button_toggled drops the single toggles, and listeners get one
	// mode_changed with the finished mask.
	++_toggle_depth;
	for (uint8_t i = 0; i < 16; ++i) {
		channel_button (i).set_active (on);
	}
	--_toggle_depth;
	mode_changed (_channel_mode, get_selected_channels ());
}

void
MidiMultipleChannelSelector::invert_selection ()
{
	if (_channel_mode == SORREL::ForceChannel) {
		return;
	}
	++_toggle_depth;
	for (uint8_t i = 0; i < 16; ++i) {
		channel_button (i).set_active (!channel_button (i).get_active ());
	}
	--_toggle_depth;
	mode_changed (_channel_mode, get_selected_channels ());
}

void
MidiMultipleChannelSelector::force_channels_button_toggled ()
{
	if (_force_channel_button.get_active ()) {
		_channel_mode = SORREL::ForceChannel;
		int forced = -1;
		for (uint8_t i = 0; i < 16; ++i) {
			if (!channel_button (i).get_active ()) {
				continue;
			}
			if (forced < 0) {
				forced = i;
			} else {
				// The lowest channel that is on becomes the forced one and the others go off
				// quietly: with 2 and 4 on, 2 stays.
				++_toggle_depth;
				channel_button (i).set_active (false);
				--_toggle_depth;
			}
		}
		if (forced < 0) {
			forced = 0;
			channel_button (0).set_active (true);
		}
		_select_all_button.set_sensitive (false);
		_select_none_button.set_sensitive (false);
		_invert_button.set_sensitive (false);
		mode_changed (SORREL::ForceChannel, (uint16_t) forced);
	} else {
		_channel_mode = SORREL::FilterChannels;
		_select_all_button.set_sensitive (true);
		_select_none_button.set_sensitive (true);
		_invert_button.set_sensitive (true);
		// The forced channel's button is still on, so the mask starts from that one bit: forced
		// channel 2 gives 0x0004.
		mode_changed (SORREL::FilterChannels, get_selected_channels ());
	}
}
