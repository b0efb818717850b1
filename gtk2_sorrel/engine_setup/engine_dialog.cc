#include "engine_setup/engine_dialog.h"

#include <cmath>
#include <ctime>

#include <gtkmm/stock.h>

#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/failed_constructor.h"
#include "kiln/xml++.h"
#include "sorrel/audioengine.h"
#include "sorrel/rc_configuration.h"

#include "app/i18n.h"
#include "app/program_name.h"
#include "app/sorrel_ui.h"
#include "config/sorrel_message_dialog.h"
#include "config/utils.h"

using namespace SORREL;
using namespace std;

namespace {

string
buffer_size_text (uint32_t n)
{
	return string_compose (_ ("%1 samples"), n);
}

/* the drop-down's entries, keeping the active text when it stays */
void
set_popdown_strings (Gtk::ComboBoxText& c, vector<string> const& strings)
{
	c.clear_items ();
	for (string const& s : strings) {
		c.append_text (s);
	}
}

bool
set_active_text_if_present (Gtk::ComboBoxText& c, string const& text)
{
	Glib::RefPtr<Gtk::TreeModel> m = c.get_model ();
	int i = 0;
	for (Gtk::TreeModel::iterator it = m->children ().begin (); it != m->children ().end (); ++it, ++i) {
		Glib::ustring s;
		it->get_value (0, s);
		if (s == text) {
			c.set_active (i);
			return true;
		}
	}
	return false;
}

} // namespace

EngineControl::SignalBlocker::SignalBlocker (EngineControl& e)
	: ec (e)
{
	ec.block_changed_signals ();
}

EngineControl::SignalBlocker::~SignalBlocker ()
{
	ec.unblock_changed_signals ();
}

EngineControl::EngineControl ()
	: SorrelDialog (_ ("Audio/MIDI Setup"), false, false)
	, settings_table (9, 4, false)
	, input_latency_adjustment (0, 0, 99999, 1, 10, 0)
	, input_latency (input_latency_adjustment, 0, 0)
	, output_latency_adjustment (0, 0, 99999, 1, 10, 0)
	, output_latency (output_latency_adjustment, 0, 0)
	, start_stop_button (_ ("Start"))
	, update_devices_button (_ ("Refresh Devices"))
	, desired_sample_rate (0)
	, suppress_changes (0)
	, signal_block_depth (0)
{
	set_name ("AudioMIDISetup");

	vector<AudioEngine::BackendInfo const*> backends = AudioEngine::create ()->available_backends ();
	if (backends.empty ()) {
		SorrelMessageDialog msg (
			string_compose (_ ("No audio/MIDI backends detected. %1 cannot run\n\n(This is a "
					   "build/packaging/system error. It should never happen.)"),
					PROGRAM_NAME),
			false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
		msg.run ();
		throw failed_constructor ();
	}
	vector<string> names;
	for (auto const* b : backends) {
		names.push_back (b->name);
	}
	set_popdown_strings (backend_combo, names);

	settings_table.set_row_spacings (6);
	settings_table.set_col_spacings (6);
	settings_table.set_border_width (12);
	int row = 0;
	Gtk::AttachOptions xo = Gtk::FILL | Gtk::EXPAND;
	auto add_row = [&] (const char* label, Gtk::Widget& w, Gtk::Widget* extra) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label (label));
		l->set_alignment (1.0, 0.5);
		settings_table.attach (*l, 0, 1, row, row + 1, Gtk::FILL, Gtk::AttachOptions (0));
		settings_table.attach (w, 1, 2, row, row + 1, xo, Gtk::AttachOptions (0));
		if (extra) {
			settings_table.attach (*extra, 2, 3, row, row + 1, Gtk::FILL, Gtk::AttachOptions (0));
		}
		++row;
	};
	add_row (_ ("Audio System:"), backend_combo, 0);
	add_row (_ ("Driver:"), driver_combo, 0);
	add_row (_ ("Device:"), device_combo, &update_devices_button);
	add_row (_ ("Sample rate:"), sample_rate_combo, 0);
	add_row (_ ("Buffer size:"), buffer_size_combo, &buffer_size_duration_label);
	add_row (_ ("Hardware input latency:"), input_latency, Gtk::manage (new Gtk::Label (_ ("samples"))));
	add_row (_ ("Hardware output latency:"), output_latency, Gtk::manage (new Gtk::Label (_ ("samples"))));
	add_row (_ ("MIDI System:"), midi_option_combo, 0);
	settings_table.attach (start_stop_button, 1, 2, row, row + 1, Gtk::FILL, Gtk::AttachOptions (0));
	++row;
	settings_table.attach (engine_status, 0, 3, row, row + 1, Gtk::FILL, Gtk::AttachOptions (0));

	settings_page.pack_start (settings_table, false, false);
	get_vbox ()->set_border_width (12);
	get_vbox ()->pack_start (settings_page, true, true);
	settings_page.show_all ();

	start_stop_button.set_name ("generic button");
	start_stop_button.set_can_default (true);
	set_default (start_stop_button);
	start_stop_button.signal_clicked ().connect (sigc::mem_fun (*this, &EngineControl::start_stop_button_clicked));
	update_devices_button.signal_clicked ().connect (
		sigc::mem_fun (*this, &EngineControl::update_devices_button_clicked));

	AudioEngine* e = AudioEngine::instance ();
	e->Running.connect (
		*this, MISSING_INVALIDATOR, [this] () { engine_running (); }, SORREL_UI::instance ());
	e->Stopped.connect (
		*this, MISSING_INVALIDATOR, [this] () { engine_stopped (); }, SORREL_UI::instance ());
	e->Halted.connect (
		*this, MISSING_INVALIDATOR, [this] (const char*) { engine_stopped (); }, SORREL_UI::instance ());
	e->DeviceListChanged.connect (
		*this, MISSING_INVALIDATOR, [this] () { device_changed (); }, SORREL_UI::instance ());

	XMLNode* node = SORREL::Config->extra_xml ("AudioMIDISetup");
	if (!node || !set_state (*node)) {
		set_default_state ();
	}
	update_sensitivity ();
	connect_changed_signals ();
}

EngineControl::~EngineControl () {}

void
EngineControl::connect_changed_signals ()
{
	change_connections.push_back (
		backend_combo.signal_changed ().connect (sigc::mem_fun (*this, &EngineControl::backend_changed)));
	change_connections.push_back (
		driver_combo.signal_changed ().connect (sigc::mem_fun (*this, &EngineControl::driver_changed)));
	change_connections.push_back (
		device_combo.signal_changed ().connect (sigc::mem_fun (*this, &EngineControl::device_changed)));
	change_connections.push_back (sample_rate_combo.signal_changed ().connect (
		sigc::mem_fun (*this, &EngineControl::sample_rate_changed)));
	change_connections.push_back (buffer_size_combo.signal_changed ().connect (
		sigc::mem_fun (*this, &EngineControl::buffer_size_changed)));
}

void
EngineControl::block_changed_signals ()
{
	if (signal_block_depth++ == 0) {
		for (sigc::connection& c : change_connections) {
			c.block ();
		}
	}
}

void
EngineControl::unblock_changed_signals ()
{
	if (--signal_block_depth == 0) {
		for (sigc::connection& c : change_connections) {
			c.unblock ();
		}
	}
}

void
EngineControl::set_default_state ()
{
	/* a back end that runs without being set up (a JACK server already
	 * running) comes first; otherwise the dummy, which starts anywhere:
	 * starting a server or opening a card is the user's choice */
	vector<AudioEngine::BackendInfo const*> backends = AudioEngine::instance ()->available_backends ();
	string chosen = "None (Dummy)";
	for (auto const* b : backends) {
		if (b->name == chosen) {
			continue;
		}
		boost::shared_ptr<AudioBackend> be = AudioEngine::instance ()->set_backend (b->name, "martenzeta", "");
		if (be && !be->setup_required ()) {
			chosen = b->name;
			break;
		}
	}
	SignalBlocker sb (*this);
	if (!set_active_text_if_present (backend_combo, chosen)) {
		backend_combo.set_active (0);
	}
	backend_changed ();
}

void
EngineControl::backend_changed ()
{
	SignalBlocker sb (*this);
	string const name = backend_combo.get_active_text ();
	boost::shared_ptr<AudioBackend> be = AudioEngine::instance ()->set_backend (name, "martenzeta", "");
	if (!be) {
		Kiln::error << string_compose (_ ("Cannot select the audio back end %1"), name) << endmsg;
		return;
	}

	vector<string> drivers = be->enumerate_drivers ();
	set_popdown_strings (driver_combo, drivers);
	driver_combo.set_sensitive (be->requires_driver_selection () && !drivers.empty ());
	if (!drivers.empty () && !set_active_text_if_present (driver_combo, be->driver_name ())) {
		driver_combo.set_active (0);
	}

	vector<string> midi = be->enumerate_midi_options ();
	set_popdown_strings (midi_option_combo, midi);
	if (!midi.empty () && !set_active_text_if_present (midi_option_combo, be->midi_option ())) {
		midi_option_combo.set_active (0);
	}
	update_devices_button.set_sensitive (be->can_request_update_devices ());

	driver_changed ();

	/* each back end comes back as it was last used */
	if (suppress_changes == 0) {
		if (State s = get_saved_state_for_currently_displayed_backend_and_device ()) {
			set_current_state (s);
		}
	}
}

void
EngineControl::driver_changed ()
{
	SignalBlocker sb (*this);
	boost::shared_ptr<AudioBackend> be = AudioEngine::instance ()->current_backend ();
	if (!be) {
		return;
	}
	if (be->requires_driver_selection () && !driver_combo.get_active_text ().empty ()) {
		be->set_driver (driver_combo.get_active_text ());
	}
	vector<string> devices;
	for (auto const& d : be->enumerate_devices ()) {
		devices.push_back (d.name);
	}
	set_popdown_strings (device_combo, devices);
	if (!devices.empty () && !set_active_text_if_present (device_combo, be->device_name ())) {
		device_combo.set_active (0);
	}
	device_changed ();
}

void
EngineControl::device_changed ()
{
	SignalBlocker sb (*this);
	boost::shared_ptr<AudioBackend> be = AudioEngine::instance ()->current_backend ();
	if (!be) {
		return;
	}
	string const device = device_combo.get_active_text ();
	string const old_rate = sample_rate_combo.get_active_text ();
	string const old_size = buffer_size_combo.get_active_text ();

	vector<string> rates;
	for (float r : be->available_sample_rates (device)) {
		rates.push_back (SORREL_UI_UTILS::rate_as_string (r));
	}
	set_popdown_strings (sample_rate_combo, rates);
	string want = desired_sample_rate ? SORREL_UI_UTILS::rate_as_string (desired_sample_rate) : old_rate;
	if (!set_active_text_if_present (sample_rate_combo, want) &&
	    !set_active_text_if_present (sample_rate_combo,
					 SORREL_UI_UTILS::rate_as_string (be->default_sample_rate ())) &&
	    !rates.empty ()) {
		sample_rate_combo.set_active (0);
	}

	vector<string> sizes;
	for (uint32_t n : be->available_buffer_sizes (device)) {
		sizes.push_back (buffer_size_text (n));
	}
	set_popdown_strings (buffer_size_combo, sizes);
	if (!set_active_text_if_present (buffer_size_combo, old_size) &&
	    !set_active_text_if_present (buffer_size_combo, buffer_size_text (be->default_buffer_size (device))) &&
	    !sizes.empty ()) {
		buffer_size_combo.set_active (0);
	}
	show_buffer_duration ();
}

void
EngineControl::sample_rate_changed ()
{
	show_buffer_duration ();
}

void
EngineControl::buffer_size_changed ()
{
	show_buffer_duration ();
}

void
EngineControl::show_buffer_duration ()
{
	float const rate = get_rate ();
	uint32_t const size = get_buffer_size ();
	if (rate > 0 && size > 0) {
		buffer_size_duration_label.set_text (string_compose (_ ("(%1 ms)"), lrintf (size * 1000.f / rate)));
	} else {
		buffer_size_duration_label.set_text (string ());
	}
}

float
EngineControl::get_rate () const
{
	/* the texts are the rates in kHz */
	string const t = const_cast<Gtk::ComboBoxText&> (sample_rate_combo).get_active_text ();
	return t.empty () ? 0.f : (float) lrint (atof (t.c_str ()) * 1000.0);
}

uint32_t
EngineControl::get_buffer_size () const
{
	string const t = const_cast<Gtk::ComboBoxText&> (buffer_size_combo).get_active_text ();
	return t.empty () ? 0 : (uint32_t) atoi (t.c_str ());
}

void
EngineControl::update_sensitivity ()
{
	AudioEngine* e = AudioEngine::instance ();
	bool const running = e->running ();
	boost::shared_ptr<AudioBackend> be = e->current_backend ();
	start_stop_button.set_label (running ? _ ("Stop") : _ ("Start"));
	start_stop_button.set_sensitive (be != 0);
	backend_combo.set_sensitive (!running);
	device_combo.set_sensitive (!running && device_combo.get_model ()->children ().size () > 0);
	sample_rate_combo.set_sensitive (!running || (be && be->can_change_sample_rate_when_running ()));
	buffer_size_combo.set_sensitive (!running || (be && be->can_change_buffer_size_when_running ()));
	input_latency.set_sensitive (!running);
	output_latency.set_sensitive (!running);
	midi_option_combo.set_sensitive (!running && midi_option_combo.get_model ()->children ().size () > 1);
	if (running) {
		engine_status.set_markup (string_compose (_ ("<span foreground=\"green\">Active</span> at %1, %2"),
							  SORREL_UI_UTILS::rate_as_string (e->sample_rate ()),
							  buffer_size_text (e->samples_per_cycle ())));
	} else {
		engine_status.set_markup (_ ("<span foreground=\"red\">Inactive</span>"));
	}
}

void
EngineControl::update_devices_button_clicked ()
{
	boost::shared_ptr<AudioBackend> be = AudioEngine::instance ()->current_backend ();
	if (be && be->update_devices ()) {
		driver_changed ();
	}
}

int
EngineControl::push_state_to_backend (bool start)
{
	AudioEngine* e = AudioEngine::instance ();
	boost::shared_ptr<AudioBackend> be = e->current_backend ();
	if (!be) {
		return -1;
	}
	if (e->running ()) {
		e->stop ();
	}
	if (be->requires_driver_selection () && be->set_driver (driver_combo.get_active_text ())) {
		Kiln::error << string_compose (_ ("Cannot set driver to %1"), driver_combo.get_active_text ())
			    << endmsg;
		return -1;
	}
	string const device = device_combo.get_active_text ();
	if (!device.empty () && be->set_device_name (device)) {
		Kiln::error << string_compose (_ ("Cannot set device name to %1"), device) << endmsg;
		return -1;
	}
	if (e->set_sample_rate (get_rate ())) {
		Kiln::error << string_compose (_ ("Cannot set sample rate to %1"), get_rate ()) << endmsg;
		return -1;
	}
	if (e->set_buffer_size (get_buffer_size ())) {
		Kiln::error << string_compose (_ ("Cannot set buffer size to %1"), get_buffer_size ()) << endmsg;
		return -1;
	}
	be->set_systemic_input_latency ((uint32_t) input_latency.get_value ());
	be->set_systemic_output_latency ((uint32_t) output_latency.get_value ());
	if (!midi_option_combo.get_active_text ().empty ()) {
		be->set_midi_option (midi_option_combo.get_active_text ());
	}
	if (start && e->start () != 0) {
		string const why = e->last_backend_error ();
		Kiln::error << (why.empty () ? string (_ ("Could not start the audio engine")) : why) << endmsg;
		return -1;
	}
	/* only what worked is remembered */
	store_state (save_state ());
	return 0;
}

void
EngineControl::start_stop_button_clicked ()
{
	if (!ui_sensitive ()) {
		return;
	}
	AudioEngine* e = AudioEngine::instance ();
	if (e->running ()) {
		e->stop ();
	} else if (push_state_to_backend (true)) {
		update_sensitivity ();
		return;
	}
	update_sensitivity ();
	/* the start-up goes on when it sees OK with the engine running */
	response (Gtk::RESPONSE_OK);
}

void
EngineControl::engine_running ()
{
	update_sensitivity ();
}

void
EngineControl::engine_stopped ()
{
	update_sensitivity ();
}

void
EngineControl::on_show ()
{
	SorrelDialog::on_show ();
	update_sensitivity ();
	if (start_stop_button.get_sensitive ()) {
		start_stop_button.grab_focus ();
	}
}

bool
EngineControl::on_delete_event (GdkEventAny* ev)
{
	return SorrelDialog::on_delete_event (ev);
}

void
EngineControl::set_desired_sample_rate (uint32_t rate)
{
	desired_sample_rate = rate;
	AudioEngine* e = AudioEngine::instance ();
	if (e->running () && (uint32_t) e->sample_rate () != rate) {
		e->stop ();
	}
	device_changed ();
}

EngineControl::State
EngineControl::save_state ()
{
	State s (new StateStruct);
	s->backend = backend_combo.get_active_text ();
	s->driver = driver_combo.get_active_text ();
	s->device = device_combo.get_active_text ();
	s->sample_rate = get_rate ();
	s->buffer_size = get_buffer_size ();
	s->input_latency = (uint32_t) input_latency.get_value ();
	s->output_latency = (uint32_t) output_latency.get_value ();
	s->midi_option = midi_option_combo.get_active_text ();
	s->lru = time (0);
	return s;
}

void
EngineControl::store_state (State s)
{
	for (auto i = states.begin (); i != states.end ();) {
		if ((*i)->backend == s->backend && (*i)->driver == s->driver && (*i)->device == s->device) {
			i = states.erase (i);
		} else {
			(*i)->active = false;
			++i;
		}
	}
	s->active = true;
	states.push_front (s);
}

EngineControl::State
EngineControl::get_matching_state (string const& backend, string const& driver, string const& device)
{
	for (State const& s : states) {
		if (s->backend == backend && s->driver == driver && (device.empty () || s->device == device)) {
			return s;
		}
	}
	return State ();
}

EngineControl::State
EngineControl::get_saved_state_for_currently_displayed_backend_and_device ()
{
	return get_matching_state (backend_combo.get_active_text (), driver_combo.get_active_text (), string ());
}

bool
EngineControl::set_current_state (State const& s)
{
	SignalBlocker sb (*this);
	++suppress_changes;
	bool ok = set_active_text_if_present (backend_combo, s->backend);
	if (ok) {
		backend_changed ();
		if (!s->driver.empty ()) {
			set_active_text_if_present (driver_combo, s->driver);
			driver_changed ();
		}
		set_active_text_if_present (device_combo, s->device);
		device_changed ();
		set_active_text_if_present (sample_rate_combo, SORREL_UI_UTILS::rate_as_string (s->sample_rate));
		set_active_text_if_present (buffer_size_combo, buffer_size_text (s->buffer_size));
		input_latency.set_value (s->input_latency);
		output_latency.set_value (s->output_latency);
		set_active_text_if_present (midi_option_combo, s->midi_option);
		show_buffer_duration ();
	}
	--suppress_changes;
	return ok;
}

XMLNode&
EngineControl::get_state ()
{
	XMLNode* root = new XMLNode ("AudioMIDISetup");
	if (!states.empty ()) {
		XMLNode* list = root->add_child ("EngineStates");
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
			n->set_property ("lru", (int32_t) s->lru);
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
			int32_t lru = 0;
			if (n->get_property ("lru", lru)) {
				s->lru = lru;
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
			states.push_back (s);
		}
	}
	for (State const& s : states) {
		if (s->active) {
			/* shown and pushed, so the start-up can start the engine */
			return set_current_state (s) && push_state_to_backend (false) == 0;
		}
	}
	return false;
}
