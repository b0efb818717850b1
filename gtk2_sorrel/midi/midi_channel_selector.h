/* MIDI channel selectors: sixteen numbered toggle buttons, 4 by 4, one a
 * channel (index 0 to 15, shown 1 to 16). SingleMidiChannelSelector keeps
 * exactly one on, like radio buttons; MidiMultipleChannelSelector edits a
 * channel mode with a mask (or a forced channel), with All, None, Invert
 * and Force beside the grid. GUI thread only. */
#pragma once

#include <cstdint>

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/table.h>
#include <gtkmm/togglebutton.h>

#include "controls/stateful_button.h"
#include "sorrel/channel_mode.h"

class MidiChannelSelector : public Gtk::Table
{
public:
	/* rows and columns of the table; the grid starts at that row and column */
	MidiChannelSelector (int n_rows, int n_columns, int start_row, int start_column);
	virtual ~MidiChannelSelector () = 0;

	/* 16 colours, RGBA with red highest: on as given, off at 40 % */
	void set_channel_colors (uint32_t const colors[16]);
	void set_default_channel_color ();

	/* a press ended on a channel button, before it toggles */
	sigc::signal<void> clicked;

	Gtk::ToggleButton& channel_button (uint8_t channel)
	{
		return _channel_buttons[(channel >> 2) & 3][channel & 3];
	}

protected:
	virtual void button_toggled (Gtk::ToggleButton*, uint8_t channel) = 0;
	bool was_clicked (GdkEventButton*);

	Gtk::Label _channel_labels[4][4];
	SorrelWidgets::StatefulToggleButton _channel_buttons[4][4];
	/* above 0 while the selector changes buttons itself */
	int _toggle_depth = 0;
};

class SingleMidiChannelSelector : public MidiChannelSelector
{
public:
	explicit SingleMidiChannelSelector (uint8_t active_channel);

	uint8_t get_active_channel () const { return _active_channel; }

	sigc::signal<void, uint8_t> channel_selected;

protected:
	void button_toggled (Gtk::ToggleButton*, uint8_t channel) override;

private:
	Gtk::ToggleButton* _active_button = nullptr;
	uint8_t _active_channel;
};

class MidiMultipleChannelSelector : public MidiChannelSelector
{
public:
	MidiMultipleChannelSelector (SORREL::ChannelMode, uint16_t mask);
	~MidiMultipleChannelSelector ();

	uint16_t get_selected_channels () const;
	void set_selected_channels (uint16_t mask);
	/* value: a mask, or in force mode the forced channel */
	void set_channel_mode (SORREL::ChannelMode, uint16_t value);
	SORREL::ChannelMode get_channel_mode () const { return _channel_mode; }

	void select_all (bool on);
	void invert_selection ();
	void force_channels_button_toggled ();

	/* a mode with a mask, or with the forced channel in force mode */
	sigc::signal<void, SORREL::ChannelMode, uint16_t> mode_changed;

	Gtk::Button& select_all_button () { return _select_all_button; }
	Gtk::Button& select_none_button () { return _select_none_button; }
	Gtk::Button& invert_button () { return _invert_button; }
	Gtk::ToggleButton& force_channel_button () { return _force_channel_button; }

protected:
	void button_toggled (Gtk::ToggleButton*, uint8_t channel) override;

private:
	SORREL::ChannelMode _channel_mode;
	Gtk::Button _select_all_button;
	Gtk::Button _select_none_button;
	Gtk::Button _invert_button;
	Gtk::ToggleButton _force_channel_button;
};
