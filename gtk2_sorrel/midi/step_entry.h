/* StepEntry: the step entry window, one for the whole program. It holds
 * the settings of the next note (length as a divisor of a whole note,
 * dots, triplets, velocity, channel, octave), a bank and a program number,
 * buttons for rests, chords, sustain and moving the insert position, and a
 * piano whose released keys enter notes. It serves one step editor at a
 * time and hands every entry to it.
 *
 * Its buttons are bound to the actions of the group "StepEditing", whose
 * keys are the set "Step Editing"; both are registered once at program
 * start, before the window can be built. A button, an action and a spinner
 * all end in the same adjustment, which brings the others in line.
 *
 * GUI thread only. */
#pragma once

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/togglebutton.h>

#include "horolog/beats.h"

#include "config/piano_keyboard.h"
#include "config/sorrel_window.h"

namespace Guikit {
class Bindings;
}

class StepEditor;

class StepEntry : public SorrelWindow
{
public:
	/* builds the window on first use; the actions must exist by then */
	static StepEntry& instance ();
	/* the window if it has been built, none otherwise */
	static StepEntry* existing () { return _instance; }

	static void setup_actions_and_bindings ();
	static Guikit::Bindings* bindings;

	~StepEntry ();

	/* none detaches and hides the window */
	void set_step_editor (StepEditor*);
	StepEditor* step_editor () const { return _attached_editor; }

	Horolog::Beats note_length () const;
	uint8_t note_channel () const;
	uint8_t note_velocity () const;

	void insert_note (uint8_t note);
	void insert_rest ();
	void insert_grid_rest ();
	void do_sustain ();
	void back ();
	void toggle_chord ();
	void toggle_triplet ();
	void sync_to_edit_point ();
	void beat_resync_click ();
	void bar_resync_click ();
	void bank_click ();
	void program_click ();

	void octave_n (int);
	void next_octave ();
	void prev_octave ();
	void next_note_length ();
	void prev_note_length ();
	void inc_note_length ();
	void dec_note_length ();
	void next_note_velocity ();
	void prev_note_velocity ();
	void inc_note_velocity ();
	void dec_note_velocity ();
	/* the note of that name in the current octave */
	void insert_note_name (int offset);

	void note_length_change (GtkAction*);
	void note_velocity_change (GtkAction*);
	void dot_change (GtkAction*);

	Gtk::Adjustment& channel_adjustment () { return _channel_adj; }
	Gtk::Adjustment& octave_adjustment () { return _octave_adj; }
	Gtk::Adjustment& divisor_adjustment () { return _divisor_adj; }
	Gtk::Adjustment& velocity_adjustment () { return _velocity_adj; }
	Gtk::Adjustment& dot_count_adjustment () { return _dot_count_adj; }
	Gtk::Adjustment& bank_adjustment () { return _bank_adj; }
	Gtk::Adjustment& program_adjustment () { return _program_adj; }

	/* in table order: whole .. sixty-fourth, ppp .. fff, none .. three dots */
	Gtk::RadioButton& length_button (int i) { return _length_buttons[i]; }
	Gtk::RadioButton& velocity_button (int i) { return _dynamic_buttons[i]; }
	Gtk::ToggleButton& dot_button (int i) { return _dot_buttons[i]; }
	Gtk::ToggleButton& chord_button () { return _chord_toggle; }
	Gtk::ToggleButton& triplet_button () { return _triplet_toggle; }
	Gtk::Button& rest_button () { return _note_rest_button; }
	Gtk::Button& grid_rest_button () { return _snap_rest_button; }
	Gtk::Button& back_button () { return _step_back_button; }
	Gtk::Button& next_beat_button () { return _next_beat_button; }
	Gtk::Button& next_bar_button () { return _next_bar_button; }
	Gtk::Button& edit_point_button () { return _edit_point_button; }
	Gtk::Button& sustain_button () { return _sustain_notes_button; }
	Gtk::Button& bank_button () { return _bank_insert_button; }
	Gtk::Button& program_button () { return _program_insert_button; }
	Gtk::SpinButton& divisor_spin () { return _divisor_spin; }
	APianoKeyboard& piano () { return _piano; }

protected:
	void on_show () override;
	bool on_key_press_event (GdkEventKey*) override;
	bool on_key_release_event (GdkEventKey*) override;

private:
	StepEntry ();

	static StepEntry* _instance;
	static void load_bindings ();
	static void register_actions ();

	void length_value_change ();
	void length_changed ();
	void velocity_value_change ();
	void dot_value_change ();
	bool radio_button_press (GdkEventButton*);
	bool radio_button_release (GdkEventButton*, Gtk::RadioButton*, int value);
	void note_off_event_handler (int note);
	void rest_event_handler ();
	void cursor_width_from_length ();

	StepEditor* _attached_editor = nullptr;

	Gtk::Adjustment _channel_adj;
	Gtk::Adjustment _octave_adj;
	Gtk::Adjustment _divisor_adj;
	Gtk::Adjustment _velocity_adj;
	Gtk::Adjustment _bank_adj;
	Gtk::Adjustment _program_adj;
	Gtk::Adjustment _dot_count_adj;

	Gtk::SpinButton _channel_spin;
	Gtk::SpinButton _octave_spin;
	Gtk::SpinButton _divisor_spin;
	Gtk::SpinButton _velocity_spin;
	Gtk::SpinButton _bank_spin;
	Gtk::SpinButton _program_spin;

	Gtk::RadioButton _length_buttons[7];
	Gtk::RadioButton _dynamic_buttons[8];
	Gtk::ToggleButton _dot_buttons[4];
	Gtk::ToggleButton _chord_toggle;
	Gtk::ToggleButton _triplet_toggle;

	Gtk::Button _note_rest_button;
	Gtk::Button _snap_rest_button;
	Gtk::Button _step_back_button;
	Gtk::Button _next_beat_button;
	Gtk::Button _next_bar_button;
	Gtk::Button _edit_point_button;
	Gtk::Button _sustain_notes_button;
	Gtk::Button _bank_insert_button;
	Gtk::Button _program_insert_button;

	APianoKeyboard _piano;

	Gtk::VBox _main_column;
	Gtk::HBox _control_row;
	Gtk::HBox _length_row;
	Gtk::HBox _dynamic_row;
	Gtk::VBox _dot_column_a;
	Gtk::VBox _dot_column_b;
	Gtk::VBox _rest_column;
	Gtk::VBox _sync_column;
};
