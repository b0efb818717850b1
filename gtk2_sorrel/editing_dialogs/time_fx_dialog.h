/* TimeFXDialog: the parameters of a time stretch (new length, kind of
 * material) or a pitch shift (octaves, semitones, cents, formants) of
 * audio regions, then the progress of the run with its Cancel. The
 * editor's command runs it, fills the request and starts the worker; the
 * dialog only offers values and raises the request's cancel flag.
 *
 * GUI thread, except update_progress_gui (the worker; stores only). */
#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/spinbutton.h>

#include "sorrel/timefx.h"
#include "sorrel/types.h"

#include "config/progress_reporter.h"
#include "config/sorrel_dialog.h"

class AudioClock;

namespace SORREL {
class Region;
class Session;
} // namespace SORREL

class TimeFXDialog : public SorrelDialog, public ProgressReporter
{
public:
	/* contents: the stretch modes offered, current the one chosen */
	TimeFXDialog (SORREL::Session*, std::vector<std::string> const& contents, int current, bool pitching,
		      SORREL::samplecnt_t old_length, SORREL::samplecnt_t new_length, SORREL::samplepos_t position);
	~TimeFXDialog () override;

	SORREL::TimeFXRequest fx_request;
	std::list<boost::shared_ptr<SORREL::Region>> fx_regions;
	/* the last run: -1 failed or cancelled, else the playlists changed */
	int run_status = 0;

	bool pitching () const { return _pitching; }
	float get_time_fraction () const;
	float get_pitch_fraction () const;

	std::string contents () const { return _contents_selector.get_active_text (); }
	bool minimize_distortion () const { return _min_distortion_button.get_active (); }
	bool keep_formants () const { return _keep_formants_button.get_active (); }

	/* for the run: Cancel and closing raise the cancel flag */
	void start_run ();
	void start_updates ();

	Gtk::Adjustment& percent_adjustment () { return _percent_adjustment; }
	Gtk::Adjustment& semitone_adjustment () { return _semitone_adjustment; }
	Gtk::Adjustment& cent_adjustment () { return _cent_adjustment; }
	Gtk::Adjustment& octave_adjustment () { return _octave_adjustment; }
	Gtk::Button* abort_button () const { return _abort_button; }
	AudioClock* length_clock () const { return _length_clock; }
	Gtk::ProgressBar& progress_bar () { return _progress_bar; }
	Gtk::SpinButton& octave_spinner () { return _octave_spinner; }
	Gtk::SpinButton& semitone_spinner () { return _semitone_spinner; }
	Gtk::SpinButton& cent_spinner () { return _cent_spinner; }

protected:
	void on_response (int) override;
	void update_progress_gui (float) override;

private:
	bool const _pitching;
	SORREL::samplecnt_t const _source_length;
	/* where the region starts: bars and beats of its length count from there */
	SORREL::samplepos_t const _position;
	Gtk::ProgressBar _progress_bar;
	Gtk::VBox _options_box;
	Gtk::ComboBoxText _contents_selector;
	Gtk::Label _contents_label;
	Gtk::CheckButton _min_distortion_button;
	Gtk::CheckButton _keep_formants_button;
	Gtk::Button* _abort_button = nullptr;
	Gtk::Adjustment _octave_adjustment;
	Gtk::Adjustment _semitone_adjustment;
	Gtk::Adjustment _cent_adjustment;
	Gtk::Adjustment _percent_adjustment;
	Gtk::SpinButton _octave_spinner;
	Gtk::SpinButton _semitone_spinner;
	Gtk::SpinButton _cent_spinner;
	Gtk::SpinButton _percent_spinner;
	AudioClock* _length_clock = nullptr;
	std::unique_ptr<AudioClock> _owned_clock;
	bool _copying_clock = false;
	bool _copying_percent = false;
	sigc::connection _abort_click_connection;
	sigc::connection _close_event_connection;
	sigc::connection _progress_timer_connection;
	float _progress_fraction = 0.f;

	void cancel_in_progress ();
	bool delete_in_progress (GdkEventAny*);
	void timer_update ();
	void duration_clock_changed ();
	void duration_adjustment_changed ();
};
