/* AudioRegionEditor: the region editor of an audio region, with two more
 * rows: the region's gain in dB (edited at once, no undo step) and its
 * peak amplitude in dBFS. The peak is computed by a worker thread of the
 * editor, one computation per request in order of asking; its result
 * reaches the window through the GUI event loop. Destroying the editor
 * waits for the computations still asked for. GUI thread, except the
 * worker's loop. */
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <pthread.h>

#include <gtkmm/adjustment.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/spinbutton.h>

#include "kiln/scoped_connections.h"
#include "kiln/signals.h"

#include "editing_dialogs/region_editor.h"

namespace SORREL {
class AudioRegion;
}

class AudioRegionEditor : public RegionEditor
{
public:
	AudioRegionEditor (SORREL::Session*, boost::shared_ptr<SORREL::AudioRegion>);
	~AudioRegionEditor ();

	/* for the tests */
	Gtk::SpinButton& gain_spin () { return _gain_spin; }
	Gtk::Entry& peak_entry () { return _peak_entry; }
	/* peaks asked for whose result has not been shown yet */
	bool peaks_pending () const { return _peaks_asked > 0; }
	/* gain factor and dB as this window shows and reads them */
	static double gain_to_db (float);
	static float db_to_gain (double);

	void gain_changed ();
	void gain_adjustment_changed ();
	void signal_peak_thread ();
	void peak_amplitude_found (double);

protected:
	void region_changed (Kiln::PropertyChange const&) override;

private:
	boost::shared_ptr<SORREL::AudioRegion> _arv;
	Gtk::Label _gain_label;
	Gtk::Adjustment _gain_adjustment;
	Gtk::SpinButton _gain_spin;
	Gtk::Label _peak_label;
	Gtk::Entry _peak_entry;
	pthread_t _peak_amplitude_thread_handle;
	bool _thread_started;
	bool _showing_gain;
	int _peaks_asked = 0;
	Kiln::Signal1<void, double> PeakAmplitudeFound;
	Kiln::ScopedConnection _peak_amplitude_connection;

	/* the worker's requests: 'c' computes once, 't' ends it */
	std::mutex _request_lock;
	std::condition_variable _request_cond;
	std::deque<char> _requests;
	void send (char);
	char receive ();

	static void* _peak_amplitude_thread (void*);
	void peak_amplitude_thread ();
};
