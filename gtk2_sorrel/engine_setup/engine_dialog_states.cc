/* EngineControl: saved engine states, pushing the settings to the back end
 * and running the engine. */
#include "engine_setup/engine_dialog.h"

#include <ctime>

#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/xml++.h"
#include "sorrel/audioengine.h"
#include "sorrel/gui_support.h"
#include "sorrel/rc_configuration.h"

#include "config/application_hooks.h"
#include "config/engine_dialog_helpers.h"
#include "config/i18n.h"
#include "config/program_name.h"
#include "config/sorrel_message_dialog.h"
#include "config/utils.h"

using namespace SORREL;
using namespace std;
using namespace EngineDialogHelpers;

namespace {
/* states of a back end past its latest one are forgotten at this age */
const int64_t state_max_age = 7776000; /* 90 days */
} // namespace

bool
EngineControl::state_sort_cmp (State const& a, State const& b)
{
	if (a->active) {
		return true;
	}
	if (b->active) {
		return false;
	}
	return a->lru > b->lru;
}

bool
EngineControl::equivalent_states (State const& a, State const& b)
{
	return a->backend == b->backend && a->driver == b->driver && a->device == b->device &&
	       a->input_device == b->input_device && a->output_device == b->output_device;
}

EngineControl::State
EngineControl::get_matching_state (string const& backend)
{
	for (State const& s : states) {
		if (s->backend == backend) {
			return s;
		}
	}
	return State ();
}

EngineControl::State
EngineControl::get_matching_state (string const& backend, string const& driver, string const& device)
{
	for (State const& s : states) {
		if (s->backend == backend &&
		    (!backend_setup_required || (s->driver == driver && s->device == device))) {
			return s;
		}
	}
	return State ();
}

EngineControl::State
EngineControl::get_matching_state (string const& backend, string const& driver, string const& input,
				   string const& output)
{
	for (State const& s : states) {
		if (s->backend == backend &&
		    (!backend_setup_required ||
		     (s->driver == driver && s->input_device == input && s->output_device == output))) {
			return s;
		}
	}
	return State ();
}

EngineControl::State
EngineControl::get_saved_state_for_currently_displayed_backend_and_device ()
{
	boost::shared_ptr<AudioBackend> be = AudioEngine::instance ()->current_backend ();
	if (!be) {
		return get_matching_state (backend_combo.get_active_text (), string (),
					   device_combo.get_active_text ());
	}
	string const driver = be->requires_driver_selection () ? string (driver_combo.get_active_text ()) : string ();
	if (be->use_separate_input_and_output_devices ()) {
		return get_matching_state (backend_combo.get_active_text (), driver,
					   input_device_combo.get_active_text (),
					   output_device_combo.get_active_text ());
	}
	return get_matching_state (backend_combo.get_active_text (), driver, device_combo.get_active_text ());
}

void
EngineControl::store_state (State s)
{
	s->backend = get_backend ();
	s->driver = get_driver ();
	s->device = get_device_name ();
	s->input_device = get_input_device_name ();
	s->output_device = get_output_device_name ();
	s->sample_rate = get_rate ();
	s->buffer_size = get_buffer_size ();
	s->n_periods = get_nperiods ();
	s->input_latency = get_input_latency ();
	s->output_latency = get_output_latency ();
	s->input_channels = get_input_channels ();
	s->output_channels = get_output_channels ();
	s->midi_option = get_midi_option ();
	s->midi_devices = midi_devices;
	s->use_buffered_io = get_use_buffered_io ();
	s->lru = time (0);
}

EngineControl::State
EngineControl::save_state ()
{
	State s;
	if (backend_setup_required) {
		s.reset (new StateStruct);
		store_state (s);
	} else {
		if (State found = get_matching_state (backend_combo.get_active_text (), string (), string ())) {
			found->lru = time (0);
			return found;
		}
		s.reset (new StateStruct);
		s->backend = get_backend ();
	}
	states.remove_if ([&] (State const& o) { return equivalent_states (o, s); });
	states.push_back (s);
	states.sort (state_sort_cmp);
	return s;
}

void
EngineControl::maybe_display_saved_state ()
{
	AudioEngine* e = AudioEngine::instance ();
	if (!backend_setup_required || e->running ()) {
		return;
	}
	State s = get_saved_state_for_currently_displayed_backend_and_device ();
	if (s) {
		int const before = suppress_changes++;
		if (desired_sample_rate == 0 && sample_rate_combo.get_sensitive ()) {
			sample_rate_combo.set_active_text (SORREL_UI_UTILS::rate_as_string (s->sample_rate));
		}
		set_active_text_if_present (buffer_size_combo, bufsize_as_string (s->buffer_size));
		set_active_text_if_present (nperiods_combo, std::to_string (s->n_periods));
		show_buffer_duration ();
		input_latency.set_value (s->input_latency);
		output_latency.set_value (s->output_latency);
		set_led_active (use_buffered_io_button, s->use_buffered_io);
		if (!s->midi_option.empty ()) {
			midi_option_combo.set_active_text (s->midi_option);
			midi_devices = s->midi_devices;
			midi_option_changed ();
		}
		suppress_changes = before;
	} else if (boost::shared_ptr<AudioBackend> be = e->current_backend ()) {
		input_latency.set_value (be->systemic_input_latency ());
		output_latency.set_value (be->systemic_output_latency ());
	}
}

bool
EngineControl::set_current_state (State const& s)
{
	AudioEngine* e = AudioEngine::instance ();
	boost::shared_ptr<AudioBackend> be = e->set_backend (s->backend, downcase (PROGRAM_NAME), "");
	if (!be) {
		return false;
	}
	backend_combo.set_active_text (s->backend);
	if (!e->setup_required ()) {
		backend_changed ();
		return true;
	}
	if (!s->driver.empty ()) {
		if (!be->requires_driver_selection () || be->set_driver (s->driver)) {
			return false;
		}
	}
	if (!s->device.empty ()) {
		if (be->set_device_name (s->device)) {
			return false;
		}
	} else if (be->set_input_device_name (s->input_device) || be->set_output_device_name (s->output_device)) {
		/* a back end with one device takes neither name: not a refusal */
		if (be->use_separate_input_and_output_devices ()) {
			return false;
		}
	}
	backend_changed ();
	device_combo.set_active_text (s->device);
	input_device_combo.set_active_text (s->input_device);
	output_device_combo.set_active_text (s->output_device);
	if (desired_sample_rate == 0 && sample_rate_combo.get_sensitive ()) {
		sample_rate_combo.set_active_text (SORREL_UI_UTILS::rate_as_string (s->sample_rate));
	}
	set_active_text_if_present (buffer_size_combo, bufsize_as_string (s->buffer_size));
	set_active_text_if_present (nperiods_combo, std::to_string (s->n_periods));
	/* selected with the handlers blocked when a back-end change shows the state */
	show_buffer_duration ();
	input_latency.set_value (s->input_latency);
	output_latency.set_value (s->output_latency);
	midi_option_combo.set_active_text (s->midi_option);
	set_led_active (use_buffered_io_button, s->use_buffered_io);
	return true;
}

void
EngineControl::set_default_state ()
{
	AudioEngine* e = AudioEngine::instance ();
	/* choosing a back end stops the engine: one that runs already (the
	 * dialog first opened after a start without it) stays the choice */
	string chosen = e->running () && e->current_backend () ? e->current_backend_name ()
							       : e->available_backends ().front ()->name;
	if (!set_active_text_if_present (backend_combo, chosen)) {
		backend_combo.set_active (0);
	}
	backend_changed ();
}

XMLNode&
EngineControl::get_state ()
{
	XMLNode* root = new XMLNode ("AudioMIDISetup");
	if (!states.empty ()) {
		XMLNode* list = root->add_child ("EngineStates");
		int64_t const now = time (0);
		for (State const& s : states) {
			XMLNode* n = list->add_child ("State");
			n->set_property ("backend", s->backend);
			n->set_property ("driver", s->driver);
			n->set_property ("device", s->device);
			n->set_property ("input-device", s->input_device);
			n->set_property ("output-device", s->output_device);
			n->set_property ("sample-rate", s->sample_rate);
			n->set_property ("buffer-size", s->buffer_size);
			n->set_property ("n-periods", s->n_periods);
			n->set_property ("input-latency", s->input_latency);
			n->set_property ("output-latency", s->output_latency);
			n->set_property ("input-channels", s->input_channels);
			n->set_property ("output-channels", s->output_channels);
			n->set_property ("active", s->active);
			n->set_property ("use-buffered-io", s->use_buffered_io);
			n->set_property ("midi-option", s->midi_option);
			n->set_property ("lru", (int32_t) (s->active ? now : s->lru));
			XMLNode* md = n->add_child ("MIDIDevices");
			for (auto const& m : s->midi_devices) {
				XMLNode* d = md->add_child ("MIDIDevice");
				d->set_property ("name", m->name);
				d->set_property ("enabled", m->enabled);
				d->set_property ("input-latency", m->input_latency);
				d->set_property ("output-latency", m->output_latency);
			}
		}
	}
	return *root;
}

bool
EngineControl::set_state (XMLNode const& root)
{
	if (root.name () != "AudioMIDISetup") {
		return false;
	}
	states.clear ();
	for (XMLNode const* list : root.children ("EngineStates")) {
		for (XMLNode const* n : list->children ()) {
			State s (new StateStruct);
			if (n->name () != "State" || !n->get_property ("backend", s->backend) ||
			    !n->get_property ("driver", s->driver) || !n->get_property ("device", s->device) ||
			    !n->get_property ("input-device", s->input_device) ||
			    !n->get_property ("output-device", s->output_device) ||
			    !n->get_property ("sample-rate", s->sample_rate) ||
			    !n->get_property ("buffer-size", s->buffer_size) ||
			    !n->get_property ("input-latency", s->input_latency) ||
			    !n->get_property ("output-latency", s->output_latency) ||
			    !n->get_property ("input-channels", s->input_channels) ||
			    !n->get_property ("output-channels", s->output_channels) ||
			    !n->get_property ("active", s->active) ||
			    !n->get_property ("use-buffered-io", s->use_buffered_io) ||
			    !n->get_property ("midi-option", s->midi_option)) {
				continue;
			}
			if (!n->get_property ("n-periods", s->n_periods)) {
				s->n_periods = 0;
			}
			if (XMLNode const* md = n->child ("MIDIDevices")) {
				for (XMLNode const* d : md->children ()) {
					string name;
					bool en;
					uint32_t il, ol;
					if (d->get_property ("name", name) && d->get_property ("enabled", en) &&
					    d->get_property ("input-latency", il) &&
					    d->get_property ("output-latency", ol)) {
						s->midi_devices.push_back (
							std::make_shared<MidiDeviceSetting> (name, en, il, ol));
					}
				}
			}
			int32_t lru = 0;
			if (n->get_property ("lru", lru)) {
				s->lru = lru;
			}
			states.push_back (s);
		}
	}

	vector<AudioEngine::BackendInfo const*> const backends = AudioEngine::instance ()->available_backends ();
	states.remove_if ([&] (State const& s) {
		for (auto const* b : backends) {
			if (b->name == s->backend) {
				return false;
			}
		}
		return true;
	});
	states.sort (state_sort_cmp);

	/* a back end's latest state stays whatever its age */
	int64_t const now = time (0);
	for (auto const* b : backends) {
		bool first = true;
		for (auto i = states.begin (); i != states.end ();) {
			if ((*i)->backend != b->name) {
				++i;
			} else if (first) {
				first = false;
				++i;
			} else if (now - (*i)->lru >= state_max_age) {
				i = states.erase (i);
			} else {
				++i;
			}
		}
	}

	for (State const& s : states) {
		if (s->active) {
			if (!set_current_state (s)) {
				return false;
			}
			return push_state_to_backend (false) == 0;
		}
	}
	return false;
}

/* ---- pushing and running ---- */

int
EngineControl::push_state_to_backend (bool start)
{
	AudioEngine* e = AudioEngine::instance ();
	boost::shared_ptr<AudioBackend> be = e->current_backend ();
	if (!be) {
		return 0;
	}
	struct PushGuard {
		uint32_t& n;
		uint32_t const before;
		PushGuard (uint32_t& c)
			: n (c)
			, before (c)
		{
			++n;
		}
		~PushGuard () { n = before; }
	} guard (push_in_progress);

	bool const was_running = e->running ();
	uint32_t ochan = get_output_channels ();
	uint32_t ichan = get_input_channels ();

	bool change_driver = false;
	bool change_device = false;
	bool change_rate = false;
	bool change_bufsize = false;
	bool change_nperiods = false;
	bool change_midi = false;
	bool change_buffered_io = false;
	bool change_channels = false;
	bool change_latency = false;
	bool const have_periods = be->can_set_period_size () && get_popdown_string_count (nperiods_combo) > 0;

	if (backend_setup_required && engine_started_once) {
		change_driver = be->requires_driver_selection () && be->driver_name () != get_driver ();
		if (be->use_separate_input_and_output_devices ()) {
			change_device = be->input_device_name () != get_input_device_name () ||
					be->output_device_name () != get_output_device_name ();
		} else {
			change_device = be->device_name () != get_device_name ();
		}
		change_device = change_device || device_change_pending;
		change_rate = get_rate () != be->sample_rate ();
		change_bufsize = get_buffer_size () != be->buffer_size ();
		change_nperiods = have_periods && get_nperiods () != be->period_size ();
		change_midi = be->midi_option () != get_midi_option ();
		change_buffered_io = be->can_use_buffered_io () && get_use_buffered_io () != be->get_use_buffered_io ();
		if (ochan == 0) {
			ochan = be->output_channels ();
		}
		if (ichan == 0) {
			ichan = be->input_channels ();
		}
		change_channels = be->input_channels () != ichan || be->output_channels () != ochan;
		change_latency = get_input_latency () != be->systemic_input_latency () ||
				 get_output_latency () != be->systemic_output_latency ();
	} else if (backend_setup_required) {
		change_device = change_rate = change_bufsize = change_channels = change_latency = change_midi = true;
		change_driver = be->requires_driver_selection ();
		change_buffered_io = be->can_use_buffered_io ();
		change_nperiods = have_periods;
	} else {
		change_rate = get_rate () != be->sample_rate ();
		change_bufsize = get_buffer_size () != be->buffer_size ();
	}
	device_change_pending = false;

	if (!backend_setup_required) {
		if ((change_rate && !be->can_change_sample_rate_when_running ()) ||
		    (change_bufsize && !be->can_change_buffer_size_when_running ())) {
			return 1;
		}
		if (change_rate) {
			be->set_sample_rate (get_rate ());
		}
		if (change_bufsize) {
			be->set_buffer_size (get_buffer_size ());
		}
		if (start && e->start (false)) {
			Kiln::error << string_compose (_ ("Could not start backend engine %1"), be->name ()) << endmsg;
			return -1;
		}
		post_push ();
		return 0;
	}

	bool const restart_required = change_driver || change_device || change_channels || change_nperiods ||
				      change_midi || change_buffered_io ||
				      (change_latency && !be->can_change_systemic_latency_when_running ()) ||
				      (change_rate && !be->can_change_sample_rate_when_running ()) ||
				      (change_bufsize && !be->can_change_buffer_size_when_running ());

	if (was_running && restart_required && e->stop (false)) {
		return -1;
	}

	if (change_driver && be->set_driver (get_driver ())) {
		Kiln::error << string_compose (_ ("Cannot set driver to %1"), get_driver ()) << endmsg;
		return -1;
	}
	if (change_device) {
		if (be->use_separate_input_and_output_devices ()) {
			if (be->set_input_device_name (get_input_device_name ())) {
				Kiln::error << string_compose (_ ("Cannot set input device name to %1"),
							       get_input_device_name ())
					    << endmsg;
				return -1;
			}
			if (be->set_output_device_name (get_output_device_name ())) {
				Kiln::error << string_compose (_ ("Cannot set output device name to %1"),
							       get_output_device_name ())
					    << endmsg;
				return -1;
			}
		} else if (be->set_device_name (get_device_name ())) {
			Kiln::error << string_compose (_ ("Cannot set device name to %1"), get_device_name ())
				    << endmsg;
			return -1;
		}
	}
	if (change_rate && be->set_sample_rate (get_rate ())) {
		Kiln::error << string_compose (_ ("Cannot set sample rate to %1"), get_rate ()) << endmsg;
		return -1;
	}
	if (change_bufsize && be->set_buffer_size (get_buffer_size ())) {
		Kiln::error << string_compose (_ ("Cannot set buffer size to %1"), get_buffer_size ()) << endmsg;
		return -1;
	}
	if (change_nperiods && be->set_period_size (get_nperiods ())) {
		Kiln::error << string_compose (_ ("Cannot set periods to %1"), get_nperiods ()) << endmsg;
		return -1;
	}
	if (change_channels || get_input_channels () == 0 || get_output_channels () == 0) {
		if (be->set_input_channels (get_input_channels ())) {
			Kiln::error << string_compose (_ ("Cannot set input channels to %1"), get_input_channels ())
				    << endmsg;
			return -1;
		}
		if (be->set_output_channels (get_output_channels ())) {
			Kiln::error << string_compose (_ ("Cannot set output channels to %1"), get_output_channels ())
				    << endmsg;
			return -1;
		}
	}
	if (change_latency) {
		if (be->set_systemic_input_latency (get_input_latency ())) {
			Kiln::error << string_compose (_ ("Cannot set input latency to %1"), get_input_latency ())
				    << endmsg;
			return -1;
		}
		if (be->set_systemic_output_latency (get_output_latency ())) {
			Kiln::error << string_compose (_ ("Cannot set output latency to %1"), get_output_latency ())
				    << endmsg;
			return -1;
		}
	}
	if (change_midi) {
		be->set_midi_option (get_midi_option ());
	}
	if (change_buffered_io) {
		be->set_use_buffered_io (get_use_buffered_io ());
	}
	for (MidiDeviceSettings const& m : midi_devices) {
		if (!measured_midi_device) {
			be->set_midi_device_enabled (m->name, m->enabled);
			if (be->can_set_systemic_midi_latencies ()) {
				be->set_systemic_midi_input_latency (m->name, m->input_latency);
				be->set_systemic_midi_output_latency (m->name, m->output_latency);
			}
		} else {
			be->set_midi_device_enabled (m->name, m == measured_midi_device);
		}
	}

	if (start || (was_running && restart_required)) {
		if (e->start (false)) {
			return -1;
		}
	}
	post_push ();
	return 0;
}

void
EngineControl::post_push ()
{
	State s = get_saved_state_for_currently_displayed_backend_and_device ();
	if (s) {
		store_state (s);
	} else {
		s = save_state ();
	}
	states.sort (state_sort_cmp);
	for (State const& o : states) {
		o->active = false;
	}
	s->active = true;
	if (backend_setup_required) {
		manage_control_app_sensitivity ();
	}
}

void
EngineControl::show_backend_error ()
{
	SorrelMessageDialog msg (*this, AudioEngine::instance ()->last_backend_error (), false, Gtk::MESSAGE_INFO,
				 Gtk::BUTTONS_OK, false);
	msg.run ();
}

bool
EngineControl::start_engine ()
{
	if (push_state_to_backend (true) != 0) {
		show_backend_error ();
		return false;
	}
	return true;
}

bool
EngineControl::stop_engine (bool for_latency)
{
	if (AudioEngine::instance ()->stop (for_latency)) {
		show_backend_error ();
		return false;
	}
	return true;
}

void
EngineControl::start_stop_button_clicked ()
{
	AudioEngine* e = AudioEngine::instance ();
	if (!ui_sensitive () || !e->current_backend ()) {
		return;
	}
	if (e->running ()) {
		e->stop (false);
	} else {
		start_engine ();
	}
	/* the start-up goes on when it sees OK with the engine running */
	response (Gtk::RESPONSE_OK);
}

void
EngineControl::connect_disconnect_click ()
{
	AudioEngine* e = AudioEngine::instance ();
	if (e->running ()) {
		stop_engine (false);
		return;
	}
	if (!ApplicationHooks::instance ()->current_session ()) {
		pop_splash ();
		hide ();
		SORREL::GUIIdle (); /* EMIT SIGNAL */
	}
	start_engine ();
	if (!ApplicationHooks::instance ()->current_session ()) {
		response (Gtk::RESPONSE_OK);
	}
}

void
EngineControl::engine_running ()
{
	boost::shared_ptr<AudioBackend> be = AudioEngine::instance ()->current_backend ();
	if (!be) {
		return;
	}
	set_active_text_if_present (buffer_size_combo, bufsize_as_string (be->buffer_size ()));
	sample_rate_combo.set_active_text (SORREL_UI_UTILS::rate_as_string (be->sample_rate ()));
	if (be->can_set_period_size ()) {
		set_active_text_if_present (nperiods_combo, std::to_string (be->period_size ()));
	}
	connect_disconnect_button.set_label (string_compose (_ ("Disconnect from %1"), be->name ()));
	connect_disconnect_button.show ();
	engine_started_once = true;
	engine_status.set_markup (string_compose ("<span foreground=\"green\">%1</span>",
						  backend_setup_required ? _ ("Running") : _ ("Connected")));
	update_sensitivity ();
}

void
EngineControl::engine_stopped ()
{
	boost::shared_ptr<AudioBackend> be = AudioEngine::instance ()->current_backend ();
	if (!be) {
		return;
	}
	connect_disconnect_button.set_label (string_compose (_ ("Connect to %1"), be->name ()));
	connect_disconnect_button.show ();
	if (!backend_setup_required) {
		engine_status.set_markup ("");
	} else {
		engine_status.set_markup (string_compose ("<span foreground=\"red\">%1</span>", _ ("Stopped")));
	}
	update_sensitivity ();
}

void
EngineControl::try_autostart_button_clicked ()
{
	if (!ui_sensitive ()) {
		return;
	}
	SORREL::Config->set_try_autostart_engine (!try_autostart_button.get_active ());
	set_led_active (try_autostart_button, SORREL::Config->get_try_autostart_engine ());
}

void
EngineControl::use_buffered_io_button_clicked ()
{
	boost::shared_ptr<AudioBackend> be = AudioEngine::instance ()->current_backend ();
	if (!ui_sensitive () || !be) {
		return;
	}
	bool const yn = !use_buffered_io_button.get_active ();
	set_led_active (use_buffered_io_button, yn);
	be->set_use_buffered_io (yn);
}

void
EngineControl::manage_control_app_sensitivity ()
{
	boost::shared_ptr<AudioBackend> be = AudioEngine::instance ()->current_backend ();
	if (be) {
		control_app_button.set_sensitive (!be->control_app_name ().empty ());
	}
}

void
EngineControl::control_app_button_clicked ()
{
	boost::shared_ptr<AudioBackend> be = AudioEngine::instance ()->current_backend ();
	if (ui_sensitive () && be) {
		be->launch_control_app ();
	}
}
