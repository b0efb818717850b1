/*
 * Scans a set of regions for silence on a worker thread and marks the stretches found on their
 * views while the user adjusts threshold, minimum length and fade length. An edit that changes a
 * value cancels the running pass, copies the widgets' values under _analysis_lock and wakes the
 * worker; a completed pass signals back to the GUI thread, which draws the result and enables
 * Apply. The worker holds that lock for a whole pass and gives it up only while waiting, so code
 * that interrupts a scan sets the cancel flag before locking. Applying stores the settings in the
 * session, where the next dialog finds them.
 */
#include "editing_dialogs/strip_silence_dialog.h"

#include <algorithm>
#include <cmath>

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "guikit/gtk_ui.h"
#include "kiln/event_loop.h"
#include "kiln/string_convert.h"
#include "kiln/thread.h"
#include "kiln/xml++.h"
#include "sorrel/audio_region.h"
#include "sorrel/decibels.h"
#include "sorrel/gui_support.h"
#include "sorrel/region_filters.h"
#include "sorrel/session.h"

#include "config/i18n.h"
#include "lanes/region_view.h"
#include "transport/audio_clock.h"

using namespace SORREL;

StripSilenceDialog::StripSilenceDialog (Session* s, std::list<RegionView*> const& views)
	: SorrelDialog (_ ("Strip Silence"), false, false)
	, ProgressReporter ()
	, _threshold_spinner (0, 0)
	, _minimum_length_clock (new AudioClock ("silence duration", true, "", true, false, true, false, false))
	, _fade_length_clock (new AudioClock ("silence duration", true, "", true, false, true, false, false))
{
	set_session (s);
	for (RegionView* v : views) {
		_view_silences.push_back (ViewSilences { v, v->region (), Intervals () });
	}

	Gtk::HBox* hbox = Gtk::manage (new Gtk::HBox (false, 0));
	Gtk::Table* table = Gtk::manage (new Gtk::Table (3, 3, false));
	table->set_spacings (6);

	// Without a session or a saved node, or when a value does not parse, the members keep their
	// initial values.
	if (XMLNode* node = s ? s->extra_xml ("StripSilence") : nullptr) {
		std::string v;
		if (node->get_property ("threshold", v)) {
			/* written with its decimals, read back as whole dB */
			double d;
			if (Kiln::string_to_double (v, d)) {
				_threshold_value = (int32_t) std::lrint (d);
			}
		}
		int64_t n;
		if (node->get_property ("min-length", v) && Kiln::string_to_int64 (v, n)) {
			_minimum_length_value = n;
		}
		if (node->get_property ("fade-length", v) && Kiln::string_to_int64 (v, n)) {
			_fade_length_value = n;
		}
	}

	int row = 0;
	// Captures row by reference, so each call lands on the row current at that moment.
	auto label = [&] (char const* text) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label (text));
		l->set_alignment (1, 0.5);
		table->attach (*l, 0, 1, row, row + 1, Gtk::FILL, Gtk::FILL | Gtk::EXPAND);
	};
	label (_ ("Threshold"));
	table->attach (_threshold_spinner, 1, 2, row, row + 1, Gtk::FILL, Gtk::FILL | Gtk::EXPAND);
	table->attach (*Gtk::manage (new Gtk::Label (_ ("dBFS"))), 2, 3, row, row + 1, Gtk::FILL,
		       Gtk::FILL | Gtk::EXPAND);
	++row;
	label (_ ("Minimum length"));
	table->attach (*_minimum_length_clock, 1, 2, row, row + 1, Gtk::FILL, Gtk::FILL | Gtk::EXPAND);
	++row;
	label (_ ("Fade length"));
	table->attach (*_fade_length_clock, 1, 2, row, row + 1, Gtk::FILL, Gtk::FILL | Gtk::EXPAND);

	_threshold_spinner.set_digits (1);
	_threshold_spinner.set_increments (1, 10);
	_threshold_spinner.set_range (-120, 0);
	_threshold_spinner.set_value (_threshold_value);
	_threshold_spinner.set_activates_default ();

	_minimum_length_clock->set_session (s);
	_minimum_length_clock->set_mode (AudioClock::Samples, false);
	_minimum_length_clock->set (_minimum_length_value, true, 0);
	_fade_length_clock->set_session (s);
	_fade_length_clock->set_mode (AudioClock::Samples, false);
	_fade_length_clock->set (_fade_length_value, true, 0);

	hbox->pack_start (*table, true, true, 0);
	get_vbox ()->pack_start (*hbox, false, false, 0);
	_cancel_button = add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	_apply_button = add_button (Gtk::Stock::APPLY, Gtk::RESPONSE_OK);
	set_default_response (Gtk::RESPONSE_OK);
	get_vbox ()->pack_start (_analysis_progress_bar, true, true, 12);
	show_all ();

	// Connected only after the initial values are set, so that filling in the widgets does not ask
	// for a pass before the worker exists.
	_threshold_spinner.get_adjustment ()->signal_value_changed ().connect (
		sigc::mem_fun (*this, &StripSilenceDialog::threshold_changed));
	_minimum_length_clock->ValueEdited.connect (sigc::mem_fun (*this, &StripSilenceDialog::restart_thread));
	_fade_length_clock->ValueEdited.connect (sigc::mem_fun (*this, &StripSilenceDialog::restart_thread));

	/* clears what an earlier dialog may have left on the views */
	update_silence_rects ();

	_analysis_progress_bar.set_text (_ ("Analyzing"));
	update_progress_gui (0);
	_apply_button->set_sensitive (false);

	/* polled, not on every idle turn: a source always ready would keep
	 * the loop from ever running out of pending events */
	_progress_poll_connection =
		Glib::signal_timeout ().connect (sigc::mem_fun (*this, &StripSilenceDialog::poll_progress), 100);

	// The worker emits this, but the slot is given the GUI's event loop, so update () can touch
	// widgets.
	_analysis_done.connect (
		_analysis_done_connection, invalidator (*this), [this] () { update (); }, Guikit::UI::instance ());

	// No lock is needed yet, as the thread that reads these values starts below.
	capture_pass_parameters ();
	_worker_should_finish = false;
	/* started this way the thread can post to the GUI's event loop */
	_worker_started = pthread_create_and_store ("silence", &_worker_thread, _detection_thread_work, this) == 0;

	signal_response ().connect (sigc::mem_fun (*this, &StripSilenceDialog::finished));
}

StripSilenceDialog::~StripSilenceDialog ()
{
	_destroying = true;
	_progress_poll_connection.disconnect ();
	// Has to come before the lock: the worker keeps the lock during a pass, and without the cancel
	// the destructor would sit through the whole scan.
	_scan_info.cancel = true;
	if (_worker_started) {
		{
			// Setting the flag under the lock means it cannot slip in between the worker's last
			// check and its wait, where the wake-up would be lost.
			std::lock_guard<std::mutex> lm (_analysis_lock);
			_worker_should_finish = true;
		}
		_run_condition.notify_all ();
		pthread_join (_worker_thread, nullptr);
	}
	delete _minimum_length_clock;
	delete _fade_length_clock;
}

// The point on the timeline at which both clocks' durations are evaluated: the first region's
// position, or 0 when there is none.
SORREL::samplepos_t
StripSilenceDialog::clock_position () const
{
	if (_view_silences.empty () || !_view_silences.front ().region) {
		return 0;
	}
	return _view_silences.front ().region->position ();
}

// Takes no lock, so call it only while no pass is running. Where two views share one region,
// insert () keeps the first entry.
void
StripSilenceDialog::silences (std::map<boost::shared_ptr<Region>, Intervals>& m)
{
	for (ViewSilences const& e : _view_silences) {
		m.insert (std::make_pair (e.region, e.intervals));
	}
}

// At least one sample, so a clock set to 0 yields 1; a fade, by contrast, may be 0.
samplecnt_t
StripSilenceDialog::minimum_length () const
{
	return std::max<samplecnt_t> (1, _minimum_length_clock->current_duration (clock_position ()));
}

samplecnt_t
StripSilenceDialog::fade_length () const
{
	return std::max<samplecnt_t> (0, _fade_length_clock->current_duration (clock_position ()));
}

// The worker must not read widgets, so it works from these copies. Once it is running, the caller
// must hold _analysis_lock.
void
StripSilenceDialog::capture_pass_parameters ()
{
	_pass_threshold_db = _threshold_spinner.get_value ();
	_pass_minimum_length = minimum_length ();
	_pass_fade_length = fade_length ();
}

void
StripSilenceDialog::drop_rects ()
{
	// Stays set afterwards; only restart_thread () clears it.
	_scan_info.cancel = true;
	{
		/* returns once no pass runs */
		std::lock_guard<std::mutex> lm (_analysis_lock);
	}
	for (ViewSilences const& e : _view_silences) {
		e.view->drop_silent_frames ();
	}
	_cancel_button->set_sensitive (false);
	_apply_button->set_sensitive (false);
}

// Stores the lengths as clamped, not as typed. A value that fails to convert is left out, and the
// next dialog then uses its default for it.
XMLNode&
StripSilenceDialog::get_state () const
{
	XMLNode* node = new XMLNode ("StripSilence");
	std::string v;
	if (Kiln::double_to_string (_threshold_spinner.get_value (), v)) {
		node->set_property ("threshold", v);
	}
	if (Kiln::int64_to_string (minimum_length (), v)) {
		node->set_property ("min-length", v);
	}
	if (Kiln::int64_to_string (fade_length (), v)) {
		node->set_property ("fade-length", v);
	}
	return *node;
}

void
StripSilenceDialog::finished (int response)
{
	if (response == Gtk::RESPONSE_OK && _session) {
		_session->add_extra_xml (get_state ());
	}
}

void
StripSilenceDialog::on_response (int r)
{
	/* the toolkit's own handling only: the dialog stays up as the progress display */
	Gtk::Dialog::on_response (r);
}

void
StripSilenceDialog::update_progress_gui (float p)
{
	_analysis_progress_bar.set_fraction (std::min (1.f, std::max (0.f, p)));
}

void
StripSilenceDialog::threshold_changed ()
{
	restart_thread ();
}

void
StripSilenceDialog::restart_thread ()
{
	if (_destroying) {
		return;
	}
	/* an edit that leaves every value as the last pass had it (a clock
	 * confirmed unchanged) would only scan again for the same result;
	 * only this thread writes them, so they are read without the lock */
	if (_threshold_spinner.get_value () == _pass_threshold_db && minimum_length () == _pass_minimum_length &&
	    fade_length () == _pass_fade_length) {
		return;
	}
	_analysis_progress_bar.set_text (_ ("Analyzing"));
	update_progress_gui (0);
	_apply_button->set_sensitive (false);

	/* a running scan sees this and ends its pass early */
	_scan_info.cancel = true;
	{
		// Acquired once the worker is waiting, or before its first pass. Clearing the flag any
		// earlier could let the running scan miss it and carry on with the old values.
		std::lock_guard<std::mutex> lm (_analysis_lock);
		_scan_info.cancel = false;
		capture_pass_parameters ();
		// Outdates any completion still queued for the GUI: if pass 3 has finished and this makes
		// the request 4, update () sees 3 against 4 and leaves Apply disabled.
		++_requested_pass;
	}
	_run_condition.notify_one ();
}

void
StripSilenceDialog::update ()
{
	{
		std::lock_guard<std::mutex> lm (_analysis_lock);
		/* a restart since that pass: its own pass is still to come */
		if (_completed_pass != _requested_pass) {
			return;
		}
		show_silences ();
	}
	_analysis_progress_bar.set_text ("");
	update_progress_gui (0);
	_apply_button->set_sensitive (true);
}

void
StripSilenceDialog::update_silence_rects ()
{
	std::lock_guard<std::mutex> lm (_analysis_lock);
	show_silences ();
}

// The caller must hold _analysis_lock. It is not taken here because update () already has it and a
// std::mutex cannot be locked twice by one thread.
void
StripSilenceDialog::show_silences ()
{
	double const threshold = _threshold_spinner.get_value ();
	for (ViewSilences const& e : _view_silences) {
		boost::shared_ptr<Region> const& r = e.region;
		/* the analysis gives timeline positions, the view wants source ones */
		Intervals shown;
		for (auto const& i : e.intervals) {
			// For a region at position 48000 with start 1000, silence from 50000 to 52000 becomes
			// 3000 to 5000.
			shown.push_back (std::make_pair (i.first - r->position () + r->start (),
							 i.second - r->position () + r->start ()));
		}
		e.view->set_silent_frames (shown, threshold);
	}
}

// Reads the counters without the lock, since waiting for it would freeze the GUI for the length of
// a pass. With one of four regions done and the second half scanned, the bar shows 1.5 / 4 =
// 0.375.
bool
StripSilenceDialog::poll_progress ()
{
	// Read once, so the worker's reset to 0 cannot fall between the test and the division.
	int const in_pass = _regions_in_pass;
	if (in_pass > 0) {
		float const part = std::min (1.f, std::max (0.f, (float) _scan_info.progress));
		update_progress_gui (((float) _regions_done + part) / (float) in_pass);
	}
	return !_destroying;
}

void*
StripSilenceDialog::_detection_thread_work (void* arg)
{
	static_cast<StripSilenceDialog*> (arg)->detection_thread_work ();
	return nullptr;
}

void
StripSilenceDialog::detection_thread_work ()
{
	std::unique_lock<std::mutex> lm (_analysis_lock);
	while (true) {
		uint64_t const pass = _requested_pass;
		_regions_done = 0;
		_scan_info.progress = 0.f;
		_regions_in_pass = (int) _view_silences.size ();
		// Decibels to linear amplitude: -60 dB gives 0.001.
		Sample const coefficient = dB_to_coefficient ((float) _pass_threshold_db);
		for (ViewSilences& e : _view_silences) {
			// A region that is not audio keeps its empty intervals but still counts towards
			// progress.
			boost::shared_ptr<AudioRegion> ar = boost::dynamic_pointer_cast<AudioRegion> (e.region);
			if (ar) {
				e.intervals = find_silence (*ar, coefficient, _pass_minimum_length, _pass_fade_length,
							    &_scan_info);
			}
			if (_scan_info.cancel) {
				break;
			}
			// Reset before the count goes up; the other way round, a poll in between would count
			// the finished region twice.
			_scan_info.progress = 0.f;
			++_regions_done;
			GUIIdle (); /* EMIT SIGNAL */
		}
		_regions_in_pass = 0;
		// A cancelled pass may have covered only some regions, so it is neither recorded as
		// completed nor announced.
		if (!_scan_info.cancel) {
			_completed_pass = pass;
			_analysis_done (); /* EMIT SIGNAL */
		}
		// Needed before waiting too: the destructor's notification may have come before this
		// thread first took the lock, and nothing would wake it again.
		if (_worker_should_finish) {
			return;
		}
		// Releases the lock while asleep, which is what lets the GUI thread change the parameters
		// or read the intervals between passes.
		_run_condition.wait (lm);
		if (_worker_should_finish) {
			return;
		}
	}
}
