/*
 * Keeps the gain field and the region's amplitude in step both ways, and shows a peak level found
 * in the background. Region changes arrive in region_changed(), which refreshes the gain or asks
 * for a new peak; edits of the field go back through gain_adjustment_changed(). Peak requests pass
 * through a locked queue from send() to receive() on the worker, whose results return by the
 * PeakAmplitudeFound signal to peak_amplitude_found().
 */
#include "editing_dialogs/audio_region_editor.h"

#include <cmath>
#include <cstdio>
#include <iomanip>
#include <limits>
#include <sstream>

#include <gtkmm/box.h>

#include "guikit/gtk_ui.h"
#include "kiln/event_loop.h"
#include "kiln/thread.h"
#include "sorrel/audio_region.h"
#include "sorrel/decibels.h"

#include "config/i18n.h"

AudioRegionEditor::AudioRegionEditor (SORREL::Session* s, boost::shared_ptr<SORREL::AudioRegion> r)
	: RegionEditor (s, r)
	, _arv (r)
	, _gain_adjustment (gain_to_db (r->scale_amplitude ()), -40.0, +40.0, 0.1, 1.0, 0)
	, _gain_spin (_gain_adjustment, 0, 0)
	, _thread_started (false)
	, _showing_gain (false)
{
	struct Row {
		Gtk::Label& label;
		char const* text;
		Gtk::Widget& value;
		char const* unit;
	} const rows[] = {
		{ _gain_label, N_ ("Region gain:"), _gain_spin, N_ ("dB") },
		{ _peak_label, N_ ("Peak amplitude:"), _peak_entry, N_ ("dBFS") },
	};
	for (Row const& row : rows) {
		Gtk::HBox* b = Gtk::manage (new Gtk::HBox (false, 6));
		b->pack_start (row.value, true, true);
		b->pack_start (*Gtk::manage (new Gtk::Label (_ (row.unit))), false, false);
		row.label.set_name ("AudioRegionEditorLabel");
		row.label.set_text (_ (row.text));
		row.label.set_alignment (1.0, 0.5);
		_table.attach (row.label, 0, 1, _table_row, _table_row + 1, Gtk::FILL, Gtk::FILL);
		_table.attach (*b, 1, 2, _table_row, _table_row + 1, Gtk::FILL, Gtk::FILL);
		++_table_row;
	}
	_gain_spin.configure (_gain_adjustment, 0, 1);

	gain_changed ();
	_gain_adjustment.signal_value_changed ().connect (
		sigc::mem_fun (*this, &AudioRegionEditor::gain_adjustment_changed));

	_peak_entry.set_editable (false);
	_peak_entry.set_text (_ ("Calculating..."));

	// Connected before the worker starts, so that its first result already has a receiver.
	PeakAmplitudeFound.connect (
		_peak_amplitude_connection, invalidator (*this), [this] (double db) { peak_amplitude_found (db); },
		Guikit::UI::instance ());

	char name[64];
	snprintf (name, sizeof (name), "peak amplitude-%p", (void*) this);
	_thread_started =
		pthread_create_and_store (name, &_peak_amplitude_thread_handle, _peak_amplitude_thread, this) == 0;
	signal_peak_thread ();
}

AudioRegionEditor::~AudioRegionEditor ()
{
	if (_thread_started) {
		// The request to end queues behind earlier ones. The join must come before the members go,
		// because the worker still uses the queue, the region and the signal.
		send ('t');
		void* ret;
		pthread_join (_peak_amplitude_thread_handle, &ret);
	}
}

double
AudioRegionEditor::gain_to_db (float g)
{
	return SORREL::accurate_coefficient_to_dB (g);
}

float
AudioRegionEditor::db_to_gain (double db)
{
	return SORREL::dB_to_coefficient ((float) db);
}

void
AudioRegionEditor::region_changed (Kiln::PropertyChange const& what)
{
	RegionEditor::region_changed (what);
	if (what.contains (SORREL::Properties::scale_amplitude)) {
		gain_changed ();
	}
	// A change of both start and length asks for one peak, not two.
	if (what.contains (SORREL::Properties::start) || what.contains (SORREL::Properties::length)) {
		signal_peak_thread ();
	}
}

void
AudioRegionEditor::gain_changed ()
{
	double const db = gain_to_db (_arv->scale_amplitude ());
	if (db != _gain_adjustment.get_value ()) {
		/* a gain beyond the bounds is shown at the bound, not set to it */
		_showing_gain = true;
		// Setting the value calls gain_adjustment_changed() at once, so the flag must be up around
		// it. A factor of 200, about +46 dB, is shown as +40; without the flag, a factor of 100
		// would be written to the region.
		_gain_adjustment.set_value (db);
		_showing_gain = false;
	}
}

void
AudioRegionEditor::gain_adjustment_changed ()
{
	if (_showing_gain) {
		return;
	}
	float const g = db_to_gain (_gain_adjustment.get_value ());
	// Writing just real differences keeps the region and the field from answering each other's
	// updates.
	if (g != _arv->scale_amplitude ()) {
		_arv->set_scale_amplitude (g);
	}
}

void
AudioRegionEditor::signal_peak_thread ()
{
	// A plain int, so it must stay on the GUI thread, where peak_amplitude_found() counts it down.
	++_peaks_asked;
	send ('c');
}

void
AudioRegionEditor::send (char c)
{
	{
		std::lock_guard<std::mutex> lm (_request_lock);
		_requests.push_back (c);
	}
	_request_cond.notify_one ();
}

char
AudioRegionEditor::receive ()
{
	std::unique_lock<std::mutex> lm (_request_lock);
	// Testing the queue covers spurious wakeups as well as requests sent before the worker began
	// to wait.
	_request_cond.wait (lm, [this] { return !_requests.empty (); });
	char const c = _requests.front ();
	_requests.pop_front ();
	return c;
}

void*
AudioRegionEditor::_peak_amplitude_thread (void* arg)
{
	static_cast<AudioRegionEditor*> (arg)->peak_amplitude_thread ();
	return 0;
}

void
AudioRegionEditor::peak_amplitude_thread ()
{
	while (receive () != 't') {
		// Runs without the request lock, so the GUI can queue more requests during a long
		// computation.
		float const peak = _arv->maximum_amplitude ();
		PeakAmplitudeFound (gain_to_db (peak));
	}
}

void
AudioRegionEditor::peak_amplitude_found (double db)
{
	if (_peaks_asked > 0) {
		--_peaks_asked;
	}
	std::ostringstream s;
	s.precision (2);
	s << std::fixed << db;
	_peak_entry.set_text (s.str ());
}
