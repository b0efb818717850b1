/* EngineControl: the audio/MIDI engine set-up dialog, behind the
 * "audio-midi-setup" window proxy. It shows the back end and the engine's
 * settings and starts and stops the engine; start-up may start the engine
 * through it without showing it.
 *
 * GUI thread only; starting the engine blocks until its process thread
 * runs.
 */
#pragma once

#include <cstdint>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "config/sorrel_dialog.h"

class EngineControl : public SorrelDialog
{
public:
	EngineControl ();

	/* keeps the rate; stops an engine running at another rate */
	void set_desired_sample_rate (uint32_t rate);
	uint32_t desired_sample_rate () const { return _desired_sample_rate; }

	/* selects the dummy back end and starts the engine at the desired
	 * rate; 0 on success */
	int start_engine ();
	int stop_engine ();

	/* for tests */
	Gtk::Button& start_button_ref () { return start_button; }

private:
	uint32_t _desired_sample_rate;
	Gtk::VBox settings_box;
	Gtk::Label backend_label;
	Gtk::Label state_label;
	Gtk::Button start_button;
	Gtk::Button stop_button;

	void refresh ();
	void mapped ();
	void start_clicked ();
	void stop_clicked ();
};
