/* TempoDialog and MeterDialog: the forms in which the user sets one tempo
 * section (start and end tempo, pulse, type, bar and beat, lock style) or
 * one meter section (divisions per bar, note value, bar, lock style). They
 * only collect values; their owner runs them modally and changes the map
 * on the accept response. GUI thread only. */
#pragma once

#include <map>
#include <string>
#include <vector>

#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/spinbutton.h>

#include "sorrel/tempo.h"
#include "sorrel/types.h"

#include "config/sorrel_dialog.h"

/* the tables the two dialogs share, in the order they are listed */
struct MetricTables {
	MetricTables ();
	std::vector<std::pair<std::string, double>> note_types;
	std::vector<std::pair<std::string, SORREL::PositionLockStyle>> lock_styles;
	/* the line for a value, or the default line */
	std::string note_type_text (double) const;
	std::string lock_style_text (SORREL::PositionLockStyle) const;
	double note_type (std::string const&) const;
	SORREL::PositionLockStyle lock_style (std::string const&) const;
};

class TempoDialog : public SorrelDialog
{
public:
	TempoDialog (SORREL::TempoMap&, SORREL::samplepos_t position, std::string const& action);
	TempoDialog (SORREL::TempoMap&, SORREL::TempoSection&, std::string const& action);

	double get_bpm ();
	double get_end_bpm ();
	double get_note_type ();
	SORREL::TempoSection::Type get_tempo_type ();
	SORREL::PositionLockStyle get_lock_style ();
	/* false when the bar or the beat does not read as a number; what
	 * did not read keeps the caller's value */
	bool get_bbt_time (SORREL::BBT_Time&);
	bool is_user_input_valid () const;

	Gtk::SpinButton& start_bpm () { return start_bpm_spin; }
	Gtk::SpinButton& end_bpm () { return end_bpm_spin; }
	Gtk::Label& end_bpm_caption () { return end_bpm_label; }
	Gtk::Entry& bar () { return bar_entry; }
	Gtk::Entry& beat () { return beat_entry; }
	Gtk::ComboBoxText& pulse () { return pulse_combo; }
	Gtk::ComboBoxText& tempo_type () { return tempo_type_combo; }
	Gtk::ComboBoxText& lock_style () { return lock_style_combo; }
	Gtk::Button& tap () { return tap_button; }
	/* one tap at a monotonic time in microseconds */
	void tap_tempo_at (int64_t now);

private:
	MetricTables tables;
	std::vector<std::pair<std::string, SORREL::TempoSection::Type>> tempo_types;
	SORREL::TempoMap& tempo_map;
	SORREL::TempoSection* edited_section;
	Gtk::ComboBoxText pulse_combo;
	Gtk::Adjustment start_bpm_adjustment;
	Gtk::SpinButton start_bpm_spin;
	Gtk::Adjustment end_bpm_adjustment;
	Gtk::SpinButton end_bpm_spin;
	Gtk::Label end_bpm_label;
	Gtk::Entry bar_entry;
	Gtk::Entry beat_entry;
	Gtk::Label bar_label;
	Gtk::Label beat_label;
	Gtk::Label pulse_label;
	Gtk::ComboBoxText tempo_type_combo;
	Gtk::ComboBoxText lock_style_combo;
	Gtk::Button tap_button;
	/* the running tap sequence: sums of the points (tap index, seconds) */
	bool tap_running = false;
	double tap_sum_x = 0, tap_sum_xx = 0, tap_sum_xt = 0, tap_sum_t = 0;
	double next_tap_index = 0, tap_last = 0;
	int64_t tap_origin = 0;

	bool tap_tempo_button_press (GdkEventButton*);
	bool tap_tempo_key_press (GdkEventKey*);
	bool tap_tempo_focus_out (GdkEventFocus*);
	bool bpm_button_press (GdkEventButton*);
	bool bpm_button_release (GdkEventButton*);
	bool entry_key_release (GdkEventKey*);
	void init (SORREL::BBT_Time const&, double bpm, double end_bpm, double note_type, SORREL::TempoSection::Type,
		   bool initial, SORREL::PositionLockStyle);
	void update_apply ();
	void tempo_type_change ();
};

class MeterDialog : public SorrelDialog
{
public:
	MeterDialog (SORREL::TempoMap&, SORREL::samplepos_t position, std::string const& action);
	MeterDialog (SORREL::TempoMap&, SORREL::MeterSection&, std::string const& action);

	double get_bpb ();
	double get_note_type ();
	SORREL::PositionLockStyle get_lock_style ();
	/* bar only: beat 1, tick 0 */
	bool get_bbt_time (SORREL::BBT_Time&);

	Gtk::Entry& bpb () { return bpb_entry; }
	Gtk::Entry& bar () { return when_bar_entry; }
	Gtk::ComboBoxText& divisor () { return note_type; }

private:
	MetricTables tables;
	Gtk::Entry bpb_entry;
	Gtk::ComboBoxText note_type;
	Gtk::ComboBoxText lock_style;
	Gtk::Entry when_bar_entry;

	void init (SORREL::BBT_Time const&, double bpb, double divisor, bool initial, SORREL::PositionLockStyle);
	void entry_changed ();
	bool entry_key_press (GdkEventKey*);
};
