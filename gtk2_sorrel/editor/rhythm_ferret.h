/* RhythmFerret: finds the percussive or note onsets of the selected audio regions,
 * hands each region its own (the region views draw them as feature lines
 * to move or remove), and splits the selected regions at all of them as
 * one undo step. Kept by the editor once made; hiding it takes the onsets
 * of its last analysis off the regions. GUI thread only. */
#pragma once

#include <string>
#include <vector>

#include <boost/weak_ptr.hpp>

#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/scale.h>
#include <gtkmm/spinbutton.h>

#include "config/sorrel_dialog.h"
#include "sorrel/types.h"

namespace SORREL {
class AudioRegion;
class Region;
} // namespace SORREL

class Editor;

class RhythmFerret : public SorrelDialog
{
public:
	RhythmFerret (Editor&);

	void set_session (SORREL::Session*) override;

	/* 0: percussive onsets, 1: note onsets */
	int get_analysis_mode () const;
	/* the detection function the note onset detector is given */
	int get_note_onset_function () const;

	Gtk::Adjustment& cut_threshold () { return _cut_threshold_adjustment; }
	Gtk::Adjustment& sensitivity () { return _percussion_sensitivity_adjustment; }
	Gtk::ComboBoxText& mode_choice () { return _mode_choice; }
	Gtk::ComboBoxText& operation_choice () { return _operation_choice; }
	Gtk::ComboBoxText& onset_function_choice () { return _onset_function_choice; }
	Gtk::Adjustment& peak_threshold () { return _peak_threshold_adjustment; }
	Gtk::Adjustment& silence_threshold () { return _silence_floor_adjustment; }
	Gtk::Adjustment& trigger_gap () { return _trigger_gap_adjustment; }
	Gtk::Widget& cut_threshold_slider () { return _cut_threshold_slider; }
	Gtk::Widget& sensitivity_slider () { return _percussion_sensitivity_slider; }
	Gtk::Widget& peak_threshold_slider () { return _peak_threshold_slider; }
	Gtk::Widget& silence_threshold_slider () { return _silence_floor_slider; }
	Gtk::Widget& trigger_gap_spinner () { return _trigger_gap_spinner; }
	Gtk::Button& analyse_button () { return _analyse_button; }
	Gtk::Button& apply_button () { return _apply_action_button; }

	/* the threshold the detector is given for the cut threshold's dB: 0 at
	 * the bottom of its range */
	static float detector_threshold (double db);

	void run_analysis ();
	void do_action ();

protected:
	void on_hide () override;
	void on_response (int) override;

private:
	Editor& _editor;
	Gtk::ComboBoxText _operation_choice;
	Gtk::ComboBoxText _mode_choice;
	Gtk::Adjustment _cut_threshold_adjustment;
	Gtk::HScale _cut_threshold_slider;
	Gtk::Adjustment _percussion_sensitivity_adjustment;
	Gtk::HScale _percussion_sensitivity_slider;
	Gtk::Button _analyse_button;
	Gtk::ComboBoxText _onset_function_choice;
	Gtk::Adjustment _peak_threshold_adjustment;
	Gtk::HScale _peak_threshold_slider;
	Gtk::Adjustment _silence_floor_adjustment;
	Gtk::HScale _silence_floor_slider;
	Gtk::Adjustment _trigger_gap_adjustment;
	Gtk::SpinButton _trigger_gap_spinner;
	Gtk::Button _apply_action_button;
	std::vector<std::string> _mode_names;
	std::vector<std::string> _onset_function_names;

	std::vector<SORREL::samplepos_t> _analysis_results;
	/* the regions of the last analysis (not their views, which an edit
	 * may replace) */
	std::vector<boost::weak_ptr<SORREL::Region>> _analysed_regions;

	void analysis_mode_changed ();
	void run_percussion_onset_analysis (SORREL::AudioRegion const&, std::vector<SORREL::samplepos_t>&);
	void run_note_onset_analysis (SORREL::AudioRegion const&, std::vector<SORREL::samplepos_t>&);
	void do_split_action ();
	void clear_transients ();
};
