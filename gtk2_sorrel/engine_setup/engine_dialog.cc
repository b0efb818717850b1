#include "engine_setup/engine_dialog.h"

#include "kiln/compose.h"
#include "kiln/error.h"
#include "sorrel/audioengine.h"

#include "app/command_line.h"
#include "app/i18n.h"

using namespace SORREL;

namespace {
const char* const backend_name = "None (Dummy)";
}

EngineControl::EngineControl ()
	: SorrelDialog (_ ("Audio/MIDI Setup"))
	, _desired_sample_rate (48000)
	, start_button (_ ("Start"))
	, stop_button (_ ("Stop"))
{
	backend_label.set_text (string_compose (_ ("Audio System: %1"), backend_name));
	settings_box.set_spacing (6);
	settings_box.pack_start (backend_label, false, false);
	settings_box.pack_start (state_label, false, false);
	Gtk::HBox* buttons = Gtk::manage (new Gtk::HBox);
	buttons->set_spacing (6);
	buttons->pack_start (start_button, false, false);
	buttons->pack_start (stop_button, false, false);
	settings_box.pack_start (*buttons, false, false);
	get_vbox ()->pack_start (settings_box, true, true);
	add_button (Gtk::Stock::CLOSE, Gtk::RESPONSE_CLOSE);

	start_button.signal_clicked ().connect (sigc::mem_fun (*this, &EngineControl::start_clicked));
	stop_button.signal_clicked ().connect (sigc::mem_fun (*this, &EngineControl::stop_clicked));
	settings_box.show_all ();
	/* Return starts the engine: the usual answer at start-up */
	start_button.set_can_default (true);
	set_default (start_button);
	signal_map ().connect (sigc::mem_fun (*this, &EngineControl::mapped));

	/* the start-up can then start the engine without showing us */
	AudioEngine* e = AudioEngine::create ();
	if (!e->current_backend ()) {
		e->set_backend (backend_name, SORREL_COMMAND_LINE::backend_client_name, std::string ());
	}
	refresh ();
}

void
EngineControl::mapped ()
{
	if (start_button.get_sensitive ()) {
		start_button.grab_focus ();
	}
}

void
EngineControl::refresh ()
{
	AudioEngine* e = AudioEngine::instance ();
	if (e && e->running ()) {
		state_label.set_text (string_compose (_ ("Running at %1 Hz, %2 samples per period"),
						      (int64_t) e->sample_rate (), e->samples_per_cycle ()));
	} else {
		state_label.set_text (string_compose (_ ("Stopped (will run at %1 Hz)"), _desired_sample_rate));
	}
	start_button.set_sensitive (!(e && e->running ()));
	stop_button.set_sensitive (e && e->running ());
}

void
EngineControl::set_desired_sample_rate (uint32_t rate)
{
	_desired_sample_rate = rate;
	AudioEngine* e = AudioEngine::instance ();
	if (e && e->running () && (uint32_t) e->sample_rate () != rate) {
		e->stop ();
	}
	refresh ();
}

int
EngineControl::start_engine ()
{
	AudioEngine* e = AudioEngine::create ();
	if (!e->current_backend () &&
	    !e->set_backend (backend_name, SORREL_COMMAND_LINE::backend_client_name, std::string ())) {
		Kiln::error << string_compose (_ ("Cannot select the audio back end %1"), backend_name) << endmsg;
		return -1;
	}
	if (!e->running () && e->set_sample_rate (_desired_sample_rate)) {
		Kiln::error << string_compose (_ ("Cannot run the audio engine at %1 Hz"), _desired_sample_rate)
			    << endmsg;
		return -1;
	}
	int const r = e->start ();
	if (r) {
		Kiln::error << _ ("Cannot start the audio engine") << endmsg;
	}
	refresh ();
	return r;
}

int
EngineControl::stop_engine ()
{
	AudioEngine* e = AudioEngine::instance ();
	int const r = e ? e->stop () : 0;
	refresh ();
	return r;
}

void
EngineControl::start_clicked ()
{
	if (ui_sensitive () && start_engine () == 0) {
		/* the start-up goes on when it sees OK with the engine running */
		response (Gtk::RESPONSE_OK);
	}
}

void
EngineControl::stop_clicked ()
{
	if (ui_sensitive ()) {
		stop_engine ();
	}
}
