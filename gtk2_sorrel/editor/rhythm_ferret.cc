/*
 * Finds onsets in the selected audio regions and splits regions at them, with a dialog's controls
 * as settings. An analysis stores its onsets on the regions, and the split reads them back from
 * there, so a split uses whatever the regions hold at that moment. _analysis_results is scratch
 * space, filled and emptied for one region at a time. _analysed_regions remembers which regions to
 * wipe before the next analysis or when the dialog hides.
 */
#include "editor/rhythm_ferret.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <list>

#include <gtkmm/label.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "kiln/compose.h"
#include "kiln/error.h"
#include "sorrel/audio_region.h"
#include "sorrel/decibels.h"
#include "sorrel/onset_detector.h"
#include "sorrel/session.h"
#include "sorrel/transient_detector.h"

#include "config/i18n.h"
#include "editor/editor.h"
#include "lanes/region_view.h"
#include "lanes/selection.h"

using namespace SORREL;

RhythmFerret::RhythmFerret (Editor& e)
	: SorrelDialog (_ ("Rhythm Ferret"))
	, _editor (e)
	, _cut_threshold_adjustment (-35, -80, -6, 1, 6, 0)
	, _cut_threshold_slider (_cut_threshold_adjustment)
	, _percussion_sensitivity_adjustment (40, 0, 100, 1, 10, 0)
	, _percussion_sensitivity_slider (_percussion_sensitivity_adjustment)
	, _analyse_button (_ ("Analyze"))
	, _peak_threshold_adjustment (0.3, 0, 1, 0.01, 0.1, 0)
	, _peak_threshold_slider (_peak_threshold_adjustment)
	, _silence_floor_adjustment (-90, -120, 0, 1, 10, 0)
	, _silence_floor_slider (_silence_floor_adjustment)
	, _trigger_gap_adjustment (3, 0, 100, 1, 10, 0)
	, _trigger_gap_spinner (_trigger_gap_adjustment, 0, 0)
	, _apply_action_button (Gtk::Stock::APPLY)
{
	_mode_names = { _ ("Percussive Onset"), _ ("Note Onset") };
	/* in the order of the detector's functions */
	_onset_function_names = {
		_ ("Energy Based"),    _ ("Spectral Difference"), _ ("High-Frequency Content"),   _ ("Complex Domain"),
		_ ("Phase Deviation"), _ ("Kullback-Liebler"),    _ ("Modified Kullback-Liebler")
	};
	_operation_choice.append_text (_ ("Split region"));
	_operation_choice.set_active (0);
	for (std::string const& m : _mode_names) {
		_mode_choice.append_text (m);
	}
	_mode_choice.set_active (0);
	// Connected after the first row is made active, so that choice runs no handler; the call at
	// the end of the constructor sets up the controls for the starting mode.
	_mode_choice.signal_changed ().connect (sigc::mem_fun (*this, &RhythmFerret::analysis_mode_changed));
	for (std::string const& f : _onset_function_names) {
		_onset_function_choice.append_text (f);
	}
	// The enumerator doubles as a row number, which holds only while the names keep the detector's
	// order.
	_onset_function_choice.set_active (OnsetDetector::ComplexDomain);
	_cut_threshold_slider.set_digits (3);

	Gtk::Table* t = Gtk::manage (new Gtk::Table (7, 3, false));
	t->set_spacings (12);
	int row = 0;
	// Fills one table row and steps to the next. row is captured by reference, so the order of the
	// calls below is the order on screen. The labels are managed and go with the table; the
	// controls are members of the dialog.
	auto add = [&] (std::string const& label, Gtk::Widget& w, char const* unit) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label (label));
		l->set_alignment (1.0, 0.5);
		Gtk::AttachOptions const fill = Gtk::FILL, both = Gtk::EXPAND | Gtk::FILL;
		t->attach (*l, 0, 1, row, row + 1, fill, both);
		t->attach (w, 1, 2, row, row + 1, fill, both);
		if (unit) {
			t->attach (*Gtk::manage (new Gtk::Label (unit)), 2, 3, row, row + 1, fill, both);
		}
		++row;
	};
	add (_ ("Mode"), _mode_choice, nullptr);
	add (_ ("Detection function"), _onset_function_choice, nullptr);
	add (_ ("Trigger gap (postproc)"), _trigger_gap_spinner, _ ("ms"));
	add (_ ("Peak threshold"), _peak_threshold_slider, nullptr);
	add (_ ("Silence threshold"), _silence_floor_slider, _ ("dB"));
	add (_ ("Sensitivity"), _percussion_sensitivity_slider, nullptr);
	add (_ ("Cut Pos Threshold"), _cut_threshold_slider, _ ("dB"));
	add (_ ("Operation"), _operation_choice, nullptr);

	_analyse_button.signal_clicked ().connect (sigc::mem_fun (*this, &RhythmFerret::run_analysis));
	_apply_action_button.signal_clicked ().connect (sigc::mem_fun (*this, &RhythmFerret::do_action));

	get_vbox ()->set_border_width (6);
	get_vbox ()->set_spacing (6);
	get_vbox ()->pack_start (*t, true, false);
	add_action_widget (_analyse_button, 1);
	add_action_widget (_apply_action_button, 0);
	show_all ();
	analysis_mode_changed ();
}

// Compares the active text with the second name, so any other text, even an empty one, counts as
// percussive.
int
RhythmFerret::get_analysis_mode () const
{
	return _mode_choice.get_active_text () == _mode_names[1] ? 1 : 0;
}

// Turns the active text back into its index in the name list, which is the number handed to the
// detector. A text that is not in the list ends the program.
int
RhythmFerret::get_note_onset_function () const
{
	std::string const t = _onset_function_choice.get_active_text ();
	for (size_t i = 0; i < _onset_function_names.size (); ++i) {
		if (_onset_function_names[i] == t) {
			return (int) i;
		}
	}
	Kiln::fatal << string_compose (_ ("programming error: %1 (%2)"), "illegal note onset function string", t)
		    << endmsg;
	abort (); /*NOTREACHED*/
	return -1;
}

// Leaves usable only the controls that the chosen mode's analysis reads: two for percussive
// onsets, four for note onsets.
void
RhythmFerret::analysis_mode_changed ()
{
	bool const perc = get_analysis_mode () == 0;
	_cut_threshold_slider.set_sensitive (perc);
	_percussion_sensitivity_slider.set_sensitive (perc);
	_trigger_gap_spinner.set_sensitive (!perc);
	_onset_function_choice.set_sensitive (!perc);
	_peak_threshold_slider.set_sensitive (!perc);
	_silence_floor_slider.set_sensitive (!perc);
}

void
RhythmFerret::set_session (Session* s)
{
	SorrelDialog::set_session (s);
	_analysis_results.clear ();
}

// The -80 passed on is also the lower end of the cut threshold's adjustment; change the two
// together.
float
RhythmFerret::detector_threshold (double db)
{
	return dB_to_coefficient ((float) db, -80.f);
}

// Wipes the previous analysis first, since its regions may no longer be selected. A selected
// region that is not audio is remembered too, but gets no onsets.
void
RhythmFerret::run_analysis ()
{
	if (!_session) {
		return;
	}
	clear_transients ();
	_analysis_results.clear ();
	for (RegionView* rv : _editor.get_selection ().regions) {
		_analysed_regions.push_back (rv->region ());
		boost::shared_ptr<AudioRegion> ar = boost::dynamic_pointer_cast<AudioRegion> (rv->region ());
		if (!ar) {
			continue;
		}
		if (get_analysis_mode () == 1) {
			run_note_onset_analysis (*ar, _analysis_results);
		} else {
			run_percussion_onset_analysis (*ar, _analysis_results);
		}
		// Also reached when the detector failed on the channels: the region is then given an empty
		// list. Clearing afterwards keeps these onsets out of the next region's.
		ar->set_transients (_analysis_results);
		_analysis_results.clear ();
	}
}

// Gathers the onsets of the channels one after another, using one detector that is reset for each.
// A channel whose run returns non-zero adds nothing. The position update is given the list
// gathered so far, not just this channel's part, and nothing here sorts the result.
void
RhythmFerret::run_percussion_onset_analysis (AudioRegion const& r, std::vector<samplepos_t>& results)
{
	TransientDetector t ((float) _session->sample_rate ());
	for (uint32_t c = 0; c < r.n_channels (); ++c) {
		t.reset ();
		t.set_threshold (detector_threshold (_cut_threshold_adjustment.get_value ()));
		t.set_sensitivity (4, (float) _percussion_sensitivity_adjustment.get_value ());
		std::vector<samplepos_t> these;
		if (t.run ("", r, c, these) != 0) {
			continue;
		}
		results.insert (results.end (), these.begin (), these.end ());
		t.update_positions (r, c, results);
	}
}

void
RhythmFerret::run_note_onset_analysis (AudioRegion const& r, std::vector<samplepos_t>& results)
{
	float const rate = (float) _session->sample_rate ();
	OnsetDetector t (rate);
	for (uint32_t c = 0; c < r.n_channels (); ++c) {
		t.set_function (get_note_onset_function ());
		t.set_silence_threshold ((float) _silence_floor_adjustment.get_value ());
		t.set_peak_threshold ((float) _peak_threshold_adjustment.get_value ());
		t.reset ();
		std::vector<samplepos_t> these;
		if (t.run ("", r, c, these) != 0) {
			continue;
		}
		results.insert (results.end (), these.begin (), these.end ());
	}
	// One clean-up over the onsets of the channels together, so the trigger gap is applied to the
	// merged list and not to each channel alone.
	if (!results.empty ()) {
		OnsetDetector::cleanup_onsets (results, rate, (float) _trigger_gap_adjustment.get_value ());
	}
}

// Splitting is the only entry in the operation choice, so the choice is not consulted.
void
RhythmFerret::do_action ()
{
	if (!_session) {
		return;
	}
	do_split_action ();
}

// Pools the onsets of the selected regions and cuts each region at the whole pool, so an onset
// found in one region can also cut another.
void
RhythmFerret::do_split_action ()
{
	RegionSelection const rs = _editor.get_selection ().regions;
	if (rs.empty ()) {
		return;
	}
	std::vector<boost::shared_ptr<Region>> regions;
	std::list<samplepos_t> positions;
	for (RegionView* rv : rs) {
		regions.push_back (rv->region ());
		std::vector<samplepos_t> const t = rv->region ()->transients ();
		positions.insert (positions.end (), t.begin (), t.end ());
	}
	// unique drops only neighbours that are equal, so the sort must come first: 100, 300 and 100,
	// 200 become 100, 200, 300.
	positions.sort ();
	positions.unique ();
	/* the views go with the split: only the regions are walked */
	_editor.begin_reversible_command (_ ("split regions (rhythm ferret)"));
	_editor.RegionBulkEditStart (); /* EMIT SIGNAL */
	for (boost::shared_ptr<Region> const& r : regions) {
		// A fresh copy for each region, so whatever the split does to its list cannot reach the
		// next one.
		std::list<samplepos_t> at = positions;
		_editor.split_region_at_points (r, at, false, false);
	}
	_editor.RegionBulkEditEnd (); /* EMIT SIGNAL */
	_editor.commit_reversible_command ();
}

// The vector is emptied first because it then serves as the empty list given to the regions.
// Regions that no longer exist fail to lock and are passed over. Forgetting the list at the end
// makes a second call harmless.
void
RhythmFerret::clear_transients ()
{
	_analysis_results.clear ();
	for (boost::weak_ptr<Region> const& w : _analysed_regions) {
		if (boost::shared_ptr<Region> r = w.lock ()) {
			r->set_transients (_analysis_results);
		}
	}
	_analysed_regions.clear ();
}

void
RhythmFerret::on_hide ()
{
	Gtk::Dialog::on_hide ();
	clear_transients ();
}

void
RhythmFerret::on_response (int r)
{
	/* stays up: the buttons are the dialog's own */
	Gtk::Dialog::on_response (r);
}
