/* MidiChannelSelectorWindow: the MIDI channel control window of one MIDI
 * track, its inbound (capture) and playback sides each with a mode (all
 * channels, the selected ones, one forced channel) and sixteen channel
 * buttons. It keeps nothing of its own: it shows the track's modes and
 * masks, asks the track to change them and follows the track's notices.
 *
 * Made and owned by the track's lane. GUI thread only. */
#pragma once

#include <cstdint>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <gtkmm/box.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/togglebutton.h>

#include "kiln/scoped_connections.h"
#include "sorrel/channel_mode.h"

#include "config/sorrel_window.h"

namespace SORREL {
class MidiTrack;
}

class MidiChannelSelectorWindow : public SorrelWindow, public Kiln::ScopedConnectionList
{
public:
	explicit MidiChannelSelectorWindow (boost::shared_ptr<SORREL::MidiTrack>);
	~MidiChannelSelectorWindow ();

	/* 16 colours, RGBA with red highest: active as given, normal at 40 % */
	void set_channel_colors (uint32_t const* colors);
	void set_default_channel_color ();

	/* for the tests: the channel buttons of each side, index = channel */
	std::vector<Gtk::ToggleButton*> const& playback_buttons () const { return playback_channel_buttons; }
	std::vector<Gtk::ToggleButton*> const& capture_buttons () const { return capture_channel_buttons; }
	/* All, None, Invert */
	std::vector<Gtk::Widget*> const& playback_bulk () const { return playback_bulk_buttons; }
	std::vector<Gtk::Widget*> const& capture_bulk () const { return capture_bulk_buttons; }
	Gtk::RadioButton& playback_mode_radio (SORREL::ChannelMode);
	Gtk::RadioButton& capture_mode_radio (SORREL::ChannelMode);

private:
	/* one side's fields, so that both are laid out and handled alike */
	struct Side {
		bool capture;
		std::vector<Gtk::ToggleButton*>& buttons;
		std::vector<Gtk::Widget*>& bulk;
		Gtk::HBox& row;
		Gtk::RadioButton* radios[3];
		int& shown_mode;
	};
	Side side (bool capture);

	void build ();
	void mode_changed (bool capture);
	void set_selected_channels (bool capture, uint16_t mask);
	void mode_toggled (bool capture, SORREL::ChannelMode);
	void channel_clicked (bool capture, uint16_t channel);
	void set_mask (bool capture, uint16_t mask);
	SORREL::ChannelMode mode_of (bool capture) const;
	uint16_t mask_of (bool capture) const;

	boost::shared_ptr<SORREL::MidiTrack> target_track;
	std::vector<Gtk::ToggleButton*> playback_channel_buttons;
	std::vector<Gtk::ToggleButton*> capture_channel_buttons;
	std::vector<Gtk::Widget*> playback_bulk_buttons;
	std::vector<Gtk::Widget*> capture_bulk_buttons;
	Gtk::HBox capture_channel_row;
	Gtk::HBox playback_channel_row;
	Gtk::RadioButtonGroup playback_mode_group;
	Gtk::RadioButton playback_all_radio;
	Gtk::RadioButton playback_selected_radio;
	Gtk::RadioButton playback_force_radio;
	Gtk::RadioButtonGroup capture_mode_group;
	Gtk::RadioButton capture_all_radio;
	Gtk::RadioButton capture_selected_radio;
	Gtk::RadioButton capture_force_radio;
	int shown_capture_mode = 0;
	int shown_playback_mode = 0;
};
