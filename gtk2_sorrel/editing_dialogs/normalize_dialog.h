/* NormalizeDialog: the peak to normalise audio regions to (dBFS), an RMS
 * level the result must not exceed, and, for several regions, whether each
 * is normalised by its own peak or all by the loudest. The values are kept
 * for the next dialog of the program's run. After "Normalize" the dialog
 * stays up as the progress display of the measurement, which runs in a
 * worker thread; its Cancel asks the worker to stop. GUI thread only. */
#pragma once

#include <atomic>

#include <gtkmm/checkbutton.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/spinbutton.h>

#include "config/progress_reporter.h"
#include "config/sorrel_dialog.h"

namespace SORREL {
class InterThreadInfo;
}

class NormalizeDialog : public SorrelDialog, public ProgressReporter
{
public:
	NormalizeDialog (bool more_than_one);

	int run ();

	double target_peak () const;
	double target_rms () const;
	bool constrain_rms () const;
	bool normalize_individually () const;

	Gtk::SpinButton& peak_spinner () { return *_peak_spinner; }
	Gtk::SpinButton& rms_spinner () { return *_rms_spinner; }
	Gtk::CheckButton& constrain_rms_button () { return *_constrain_rms_button; }
	/* null for one region */
	Gtk::RadioButton* individually_button () { return _individually_button; }
	Gtk::ProgressBar& progress_bar () { return *_normalize_progress_bar; }

	/* Shows the worker's progress until it sets done, the GUI running
	 * meanwhile; Cancel or closing the dialog sets the record's cancel.
	 * Returns whether the work ran to its end uncancelled. */
	bool watch (SORREL::InterThreadInfo&);

protected:
	void on_response (int);
	void update_progress_gui (float);

private:
	Gtk::RadioButton* _individually_button = nullptr;
	Gtk::CheckButton* _constrain_rms_button;
	Gtk::SpinButton* _peak_spinner;
	Gtk::SpinButton* _rms_spinner;
	Gtk::ProgressBar* _normalize_progress_bar;
	SORREL::InterThreadInfo* _watched = nullptr;

	void update_sensitivity ();
	void button_clicked (int response);

	static double _last_normalization_value;
	static double _last_rms_target_value;
	static bool _last_normalize_individually;
	static bool _last_constrain_rms;
};
