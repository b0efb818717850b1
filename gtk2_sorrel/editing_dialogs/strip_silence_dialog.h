/* StripSilenceDialog: the threshold, minimum silence length and fade
 * length of the strip-silence command. While it is open a worker thread
 * finds the silent stretches of each region again after every change and
 * the region views show them; Apply is offered only while a complete
 * analysis is shown. The values are kept in the session when applied.
 * After the answer the dialog stays up as the progress display of the
 * strip itself. The dialog never changes a region. GUI thread, but for
 * the worker. */
#pragma once

#include <atomic>
#include <condition_variable>
#include <list>
#include <map>
#include <mutex>
#include <utility>

#include <pthread.h>

#include <boost/shared_ptr.hpp>
#include <gtkmm/progressbar.h>
#include <gtkmm/spinbutton.h>

#include "kiln/signals.h"
#include "sorrel/import_status.h"
#include "sorrel/types.h"

#include "config/progress_reporter.h"
#include "config/sorrel_dialog.h"

namespace SORREL {
class Region;
class Session;
} // namespace SORREL

class AudioClock;
class RegionView;
class XMLNode;

class StripSilenceDialog : public SorrelDialog, public ProgressReporter
{
public:
	typedef std::list<std::pair<SORREL::samplepos_t, SORREL::samplepos_t>> Intervals;

	/* the list holds one view at least */
	StripSilenceDialog (SORREL::Session*, std::list<RegionView*> const&);
	~StripSilenceDialog ();

	/* each view's region with its silences; regions already there keep theirs */
	void silences (std::map<boost::shared_ptr<SORREL::Region>, Intervals>&);
	SORREL::samplecnt_t minimum_length () const;
	SORREL::samplecnt_t fade_length () const;

	/* stops the analysis, takes the silences off the views and the buttons away */
	void drop_rects ();

	XMLNode& get_state () const;

	Gtk::SpinButton& threshold_spinner () { return _threshold_spinner; }
	AudioClock& minimum_length_clock () { return *_minimum_length_clock; }
	AudioClock& fade_length_clock () { return *_fade_length_clock; }
	Gtk::ProgressBar& progress_bar () { return _analysis_progress_bar; }
	Gtk::Widget* apply_button () { return _apply_button; }
	Gtk::Widget* cancel_button () { return _cancel_button; }

	/* the analysis started again after a change of the values */
	void restart_thread ();

protected:
	void on_response (int);
	void update_progress_gui (float);

private:
	struct ViewSilences {
		RegionView* view;
		/* taken once, so the worker does not reach into the view */
		boost::shared_ptr<SORREL::Region> region;
		Intervals intervals;
	};

	Gtk::SpinButton _threshold_spinner;
	AudioClock* _minimum_length_clock;
	AudioClock* _fade_length_clock;
	Gtk::ProgressBar _analysis_progress_bar;
	Gtk::Widget* _cancel_button = nullptr;
	Gtk::Widget* _apply_button = nullptr;

	std::list<ViewSilences> _view_silences;
	bool _destroying = false;

	pthread_t _worker_thread;
	bool _worker_started = false;
	std::mutex _analysis_lock;
	std::condition_variable _run_condition;
	bool _worker_should_finish = false;
	Kiln::Signal0<void> _analysis_done;
	Kiln::ScopedConnection _analysis_done_connection;
	SORREL::InterThreadInfo _scan_info;
	sigc::connection _progress_poll_connection;
	std::atomic<int> _regions_done { 0 };
	std::atomic<int> _regions_in_pass { 0 };

	int32_t _threshold_value = -60;
	SORREL::samplecnt_t _minimum_length_value = 1000;
	SORREL::samplecnt_t _fade_length_value = 64;

	/* what the next pass uses, set by the GUI thread under the lock */
	double _pass_threshold_db = -60;
	SORREL::samplecnt_t _pass_minimum_length = 1000;
	SORREL::samplecnt_t _pass_fade_length = 64;
	/* under the lock: the values asked for, and those of the last complete pass */
	uint64_t _requested_pass = 0;
	uint64_t _completed_pass = UINT64_MAX;

	SORREL::samplepos_t clock_position () const;
	void capture_pass_parameters ();
	void threshold_changed ();
	void update ();
	void update_silence_rects ();
	/* with the lock held */
	void show_silences ();
	bool poll_progress ();
	void finished (int response);
	void detection_thread_work ();
	static void* _detection_thread_work (void*);
};
