/* EngineControl: the MIDI devices page and the latency measurement page. */
#include "engine_setup/engine_dialog.h"

#include <cmath>
#include <cstdio>

#include "kiln/compose.h"
#include "sorrel/audioengine.h"
#include "sorrel/mididm.h"
#include "sorrel/mtdm.h"

#include "config/engine_dialog_helpers.h"
#include "config/i18n.h"
#include "config/sorrel_message_dialog.h"

using namespace SORREL;
using namespace std;
using namespace EngineDialogHelpers;

/* ---- MIDI devices ---- */

void
EngineControl::update_midi_options ()
{
	// Needs a current back end, which it uses without a test. A single MIDI option is shown but
	// locked, and several can be chosen from while the back end still needs set-up. Otherwise the
	// list stays as it was and is locked.
	boost::shared_ptr<AudioBackend> be = AudioEngine::instance ()->current_backend ();
	vector<string> const options = be->enumerate_midi_options ();
	if (options.size () == 1) {
		set_popdown_strings (midi_option_combo, options);
		/* the one choice there is, shown rather than a blank */
		midi_option_combo.set_active (0);
		midi_option_combo.set_sensitive (false);
	} else if (backend_setup_required) {
		set_popdown_strings (midi_option_combo, options);
		if (!options.empty ()) {
			midi_option_combo.set_active_text (options.front ());
		}
		midi_option_combo.set_sensitive (true);
	} else {
		midi_option_combo.set_sensitive (false);
	}
}

// Hands the chosen option to the back end and then rebuilds midi_devices from what the back end
// reports. Entries are matched by name, so a device that is still there keeps its object and with
// it the user's edits. With A and B known and B and C reported as available, the result is the old
// B and a new C.
void
EngineControl::midi_option_changed ()
{
	boost::shared_ptr<AudioBackend> be = AudioEngine::instance ()->current_backend ();
	if (!be) {
		return;
	}
	// The option has to be set before the devices are enumerated, so that the list is the one for
	// this option.
	be->set_midi_option (get_midi_option ());
	vector<AudioBackend::DeviceStatus> const devices = be->enumerate_midi_devices ();
	midi_latencies_settable = be->can_set_systemic_midi_latencies ();

	vector<MidiDeviceSettings> now;
	for (auto const& d : devices) {
		if (!d.available) {
			continue;
		}
		MidiDeviceSettings found;
		for (MidiDeviceSettings const& m : midi_devices) {
			if (m->name == d.name) {
				found = m;
				break;
			}
		}
		// A device not seen before starts with the back end's own values. Latencies count as 0
		// where the back end cannot set them.
		if (!found) {
			found = std::make_shared<MidiDeviceSetting> (
				d.name, be->midi_device_enabled (d.name),
				midi_latencies_settable ? be->systemic_midi_input_latency (d.name) : 0,
				midi_latencies_settable ? be->systemic_midi_output_latency (d.name) : 0);
		}
		now.push_back (found);
	}
	midi_devices = now;
	midi_devices_button.set_sensitive (!midi_devices.empty ());
}

// The table and the back button are members that are packed again here. They must leave the box
// first, since a widget can have only one parent, and this also lets the method run repeatedly.
void
EngineControl::setup_midi_tab_for_backend ()
{
	for (Gtk::Widget* w : midi_vbox.get_children ()) {
		midi_vbox.remove (*w);
	}
	midi_vbox.set_border_width (12);
	midi_device_table.set_border_width (12);
	midi_vbox.pack_start (midi_device_table, true, true);
	midi_vbox.pack_start (midi_back_button, false, false);
	midi_vbox.show_all ();
}

// Rebuilds the whole table from midi_devices instead of updating rows. The row widgets are
// managed, so taking them out of the table disposes of them. focus names the device whose button
// gets the keyboard focus back after the rebuild.
void
EngineControl::refresh_midi_display (string const& focus)
{
	for (Gtk::Widget* w : midi_device_table.get_children ()) {
		midi_device_table.remove (*w);
	}
	// Shrinks the emptied table, so that rows of devices now gone leave no gaps. attach() grows it
	// again as needed.
	midi_device_table.resize (1, 1);
	midi_device_table.set_row_spacings (6);
	midi_device_table.set_col_spacings (6);
	Gtk::AttachOptions const xo = Gtk::EXPAND | Gtk::FILL;
	Gtk::AttachOptions const none = Gtk::AttachOptions (0);
	auto label = [] (string const& t, bool markup) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label);
		if (markup) {
			l->set_markup (t);
		} else {
			l->set_text (t);
		}
		l->set_alignment (0.5, 0.5);
		return l;
	};
	midi_device_table.attach (
		*label (string_compose ("<span size=\"large\" weight=\"bold\">%1</span>", _ ("MIDI Devices")), true), 0,
		4, 0, 1, xo, none);
	// The headings fill rows 1 and 2, with "Device" spanning both, hence the first device goes
	// into row 3.
	midi_device_table.attach (*label (_ ("Device"), false), 0, 1, 1, 3, xo, none);
	midi_device_table.attach (*label (_ ("Systemic Latency [samples]"), false), 1, 3, 1, 2, xo, none);
	midi_device_table.attach (*label (_ ("Input"), false), 1, 2, 2, 3, xo, none);
	midi_device_table.attach (*label (_ ("Output"), false), 2, 3, 2, 3, xo, none);

	uint32_t row = 3;
	for (MidiDeviceSettings const& m : midi_devices) {
		SorrelWidgets::SorrelButton* b = Gtk::manage (new SorrelWidgets::SorrelButton (m->name));
		b->set_elements (SorrelWidgets::SorrelButton::led_default_elements);
		b->set_name ("midi device");
		b->set_can_focus (true);
		b->add_events (Gdk::BUTTON_RELEASE_MASK);
		set_led_active (*b, m->enabled);
		// The slot binds a copy of the shared pointer, so the setting stays alive even if
		// midi_devices is replaced while the row is shown.
		b->signal_clicked.connect (
			sigc::bind (sigc::mem_fun (*this, &EngineControl::midi_device_enabled_toggled), b, m));
		midi_device_table.attach (*b, 0, 1, row, row + 1, xo, none);
		if (b->get_text () == focus) {
			b->grab_focus ();
		}

		bool const settable = midi_latencies_settable && m->enabled;
		// The first pass makes the input field in column 1, the second the output field in column
		// 2. The flag is bound as well, so one handler serves both.
		for (bool in : { true, false }) {
			Gtk::Adjustment* a = Gtk::manage (
				new Gtk::Adjustment (in ? m->input_latency : m->output_latency, 0, 99999, 1, 10, 0));
			Gtk::SpinButton* s = Gtk::manage (new Gtk::SpinButton (*a));
			s->set_sensitive (settable);
			a->signal_value_changed ().connect (sigc::bind (
				sigc::mem_fun (*this, &EngineControl::midi_latency_adjustment_changed), a, m, in));
			midi_device_table.attach (*s, in ? 1 : 2, in ? 2 : 3, row, row + 1, xo, none);
		}
		Gtk::Button* cal = Gtk::manage (new Gtk::Button (_ ("Calibrate")));
		cal->set_sensitive (settable);
		cal->signal_clicked ().connect (
			sigc::bind (sigc::mem_fun (*this, &EngineControl::calibrate_midi_latency), m));
		midi_device_table.attach (*cal, 3, 4, row, row + 1, xo, none);
		++row;
	}
	midi_device_table.show_all ();
}

// m comes by value because the rebuild below drops the button and the slot that holds the bound
// pointer. With the engine stopped, the change is kept in the setting alone.
void
EngineControl::midi_device_enabled_toggled (SorrelWidgets::SorrelButton* b, MidiDeviceSettings m)
{
	// The button still shows the state from before the click, so the new state is its opposite. It
	// must be read before the table is rebuilt.
	bool const en = !b->get_active ();
	m->enabled = en;
	/* the button goes with the table it belongs to */
	refresh_midi_display (m->name);
	AudioEngine* e = AudioEngine::instance ();
	boost::shared_ptr<AudioBackend> be = e->current_backend ();
	if (e->running () && be) {
		be->set_midi_device_enabled (m->name, en);
		// Latency edits are not forwarded for a disabled device, so the stored values are sent
		// when it is enabled.
		if (be->can_change_systemic_latency_when_running () && en) {
			be->set_systemic_midi_input_latency (m->name, m->input_latency);
			be->set_systemic_midi_output_latency (m->name, m->output_latency);
		}
	}
}

// Stores the new value in the shared setting in any case. It goes on to the back end at once only
// if the engine runs, the device is enabled and no MIDI device is selected for calibration.
void
EngineControl::midi_latency_adjustment_changed (Gtk::Adjustment* a, MidiDeviceSettings m, bool for_input)
{
	uint32_t const v = (uint32_t) a->get_value ();
	if (for_input) {
		m->input_latency = v;
	} else {
		m->output_latency = v;
	}
	AudioEngine* e = AudioEngine::instance ();
	boost::shared_ptr<AudioBackend> be = e->current_backend ();
	if (e->running () && !measured_midi_device && be && be->can_change_systemic_latency_when_running () &&
	    m->enabled) {
		if (for_input) {
			be->set_systemic_midi_input_latency (m->name, v);
		} else {
			be->set_systemic_midi_output_latency (m->name, v);
		}
	}
}

/* ---- latency measurement ---- */

void
EngineControl::set_results_text (string const& t)
{
	// The text is put into Pango markup unescaped, so callers must not pass a bare "<" or "&".
	lm_results.set_markup (string_compose ("<span weight=\"bold\" size=\"larger\">%1</span>", t));
}

// An empty measured_midi_device selects audio for the whole latency page. It has to be settled
// before the page switch, because on_switch_page() leads to enable_latency_tab(), which picks the
// port type by it.
void
EngineControl::calibrate_audio_latency ()
{
	measured_midi_device.reset ();
	measurement_result_ready = false;
	lm_use_button.set_sensitive (false);
	set_results_text (_ ("No measurement results yet"));
	notebook.set_current_page (1);
}

// Keeps the same object that midi_devices holds, so a result written through measured_midi_device
// later shows up in the device table.
void
EngineControl::calibrate_midi_latency (MidiDeviceSettings m)
{
	measured_midi_device = m;
	measurement_result_ready = false;
	lm_use_button.set_sensitive (false);
	set_results_text (_ ("No measurement results yet"));
	notebook.set_current_page (1);
}

// Does the set-up and clean-up for each page: 0 is the settings, 1 the latency measurement, 2 the
// MIDI devices. Entering page 1 restarts the engine for measuring; entering another page forgets
// the measured device and ends a measurement that still runs.
void
EngineControl::on_switch_page (GtkNotebookPage*, guint page_num)
{
	AudioEngine* e = AudioEngine::instance ();
	if (page_num == 1) {
		if (e->running ()) {
			stop_engine (true);
		}
		// The counter must come down again after the fields are restored, so keep the two steps
		// paired if a return is added in between.
		++suppress_changes;
		uint32_t const il = get_input_latency ();
		uint32_t const ol = get_output_latency ();
		/* what is measured is the round trip without what the user set */
		input_latency_adjustment.set_value (0);
		output_latency_adjustment.set_value (0);
		// The push takes the shown settings, so the fields must read 0 during this call and get
		// their values back after it. With 128 and 96 entered, the back end receives 0 and 0,
		// while the user sees 128 and 96 again.
		push_state_to_backend (false);
		input_latency_adjustment.set_value (il);
		output_latency_adjustment.set_value (ol);
		--suppress_changes;
		// A non-zero result means failure and empties the page. enable_latency_tab() still
		// follows, since it is what tells the user that the engine does not run and goes back to
		// the settings.
		if (e->prepare_for_latency_measurement ()) {
			disable_latency_tab ();
		}
		enable_latency_tab ();
		return;
	}
	if (page_num == 0) {
		measured_midi_device.reset ();
		update_sensitivity ();
	} else if (page_num == 2) {
		refresh_midi_display (string ());
		boost::shared_ptr<AudioBackend> be = e->current_backend ();
		// After a MIDI calibration the enabled state of the listed devices is sent to the back end
		// again. This depends on measured_midi_device and so has to come before the reset.
		if (measured_midi_device && e->running () && be && be->can_change_systemic_latency_when_running ()) {
			for (MidiDeviceSettings const& m : midi_devices) {
				be->set_midi_device_enabled (m->name, m->enabled);
			}
		}
		measured_midi_device.reset ();
	}
	if (measurement_running) {
		end_latency_detection ();
	}
}

namespace {
// Fills a drop-down model with the ports. The full name is kept in its own column, since
// start_latency_detection() passes that one to the engine. Without a pretty name, the part after
// the first colon is shown: "system:capture_1" becomes "capture_1", and a name without a colon
// stays whole.
void
fill_port_list (Glib::RefPtr<Gtk::ListStore> list, vector<string> const& ports, Gtk::TreeModelColumn<string>& pretty,
		Gtk::TreeModelColumn<string>& port)
{
	list->clear ();
	for (string const& p : ports) {
		Gtk::TreeModel::Row row = *list->append ();
		string name = AudioEngine::instance ()->get_pretty_name_by_name (p);
		if (name.empty ()) {
			string::size_type const c = p.find (':');
			name = c == string::npos ? p : p.substr (c + 1);
		}
		row[port] = p;
		row[pretty] = name;
	}
}
} // namespace

// Prepares the page for the chosen type, or explains why measuring is impossible and returns to
// the settings. Measuring needs a running engine and at least one physical port in each direction.
void
EngineControl::enable_latency_tab ()
{
	AudioEngine* e = AudioEngine::instance ();
	DataType const type = measured_midi_device ? DataType::MIDI : DataType::AUDIO;
	vector<string> outputs, inputs;
	e->get_physical_outputs (type, outputs);
	e->get_physical_inputs (type, inputs);

	string refusal;
	if (!e->running ()) {
		refusal = _ (
			"Failed to start or connect to audio-engine.\n\nLatency calibration requires a working audio "
			"interface.");
	} else if (inputs.empty () || outputs.empty ()) {
		refusal = _ ("Your selected audio configuration is playback- or capture-only.\n\nLatency calibration "
			     "requires playback and capture");
	}
	if (!refusal.empty ()) {
		SorrelMessageDialog msg (refusal, false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, false);
		// run() blocks until the message is closed, so the page is switched first.
		notebook.set_current_page (0);
		msg.run ();
		return;
	}

	// The back button leads to the MIDI page or to the settings, depending on what is measured.
	// The old handler must go first, or each visit would add another one.
	latency_back_connection.disconnect ();
	if (measured_midi_device) {
		latency_back_connection =
			lm_back_button.signal_clicked ().connect ([this] () { notebook.set_current_page (2); });
		lm_preamble.hide ();
	} else {
		latency_back_connection = lm_back_button.signal_clicked ().connect (
			sigc::mem_fun (*this, &EngineControl::latency_back_button_clicked));
		lm_preamble.show ();
	}

	fill_port_list (lm_output_channel_list, outputs, lm_output_channel_cols.pretty_name,
			lm_output_channel_cols.port_name);
	lm_output_channel_combo.set_active (0);
	lm_output_channel_combo.set_sensitive (true);
	fill_port_list (lm_input_channel_list, inputs, lm_input_channel_cols.pretty_name,
			lm_input_channel_cols.port_name);
	lm_input_channel_combo.set_active (0);
	lm_input_channel_combo.set_sensitive (true);
	lm_measure_button.set_sensitive (true);
}

void
EngineControl::disable_latency_tab ()
{
	lm_input_channel_list->clear ();
	lm_output_channel_list->clear ();
	lm_measure_button.set_sensitive (false);
	lm_use_button.set_sensitive (false);
}

void
EngineControl::latency_button_clicked ()
{
	if (!ui_sensitive ()) {
		return;
	}
	// One button both starts and cancels; measurement_running decides which.
	if (measurement_running) {
		end_latency_detection ();
	} else {
		start_latency_detection ();
	}
}

void
EngineControl::start_latency_detection ()
{
	AudioEngine* e = AudioEngine::instance ();
	Gtk::TreeModel::iterator in = lm_input_channel_combo.get_active ();
	Gtk::TreeModel::iterator out = lm_output_channel_combo.get_active ();
	e->set_latency_input_port (in ? (string) (*in)[lm_input_channel_cols.port_name] : string ());
	e->set_latency_output_port (out ? (string) (*out)[lm_output_channel_cols.port_name] : string ());
	bool const midi = (bool) measured_midi_device;
	// Non-zero means that detection did not start. Nothing on the page has changed yet, so there
	// is nothing to undo.
	if (e->start_latency_detection (midi)) {
		return;
	}
	set_results_text (_ ("Detecting ..."));
	// The check runs every 100 ms for as long as it returns true.
	measurement_poll = Glib::signal_timeout ().connect (
		sigc::mem_fun (*this, midi ? &EngineControl::check_midi_latency_measurement
					   : &EngineControl::check_audio_latency_measurement),
		100);
	lm_measure_label.set_text (_ ("Cancel"));
	measurement_result_ready = false;
	lm_use_button.set_sensitive (false);
	// The ports were handed over above, so another choice would have no effect during the
	// measurement.
	lm_input_channel_combo.set_sensitive (false);
	lm_output_channel_combo.set_sensitive (false);
	measurement_running = true;
}

// Serves cancelling, leaving the page and the checks themselves. A check must set
// measurement_result_ready before calling it, since that flag decides whether the "use" button is
// switched off here.
void
EngineControl::end_latency_detection ()
{
	measurement_poll.disconnect ();
	AudioEngine::instance ()->stop_latency_detection ();
	lm_measure_label.set_text (_ ("Measure"));
	if (!measurement_result_ready) {
		lm_use_button.set_sensitive (false);
	}
	lm_input_channel_combo.set_sensitive (true);
	lm_output_channel_combo.set_sensitive (true);
	measurement_running = false;
}

// Timer callback: true polls again, false ends the timer. Weak, overloaded or doubtful readings
// are reported and polling goes on, so the user can correct cables or levels meanwhile.
bool
EngineControl::check_audio_latency_measurement ()
{
	AudioEngine* e = AudioEngine::instance ();
	MTDM* m = e->mtdm ();
	if (!m) {
		return true;
	}
	if (m->resolve () < 0) {
		set_results_text (_ ("No signal detected "));
		return true;
	}
	float const peak = m->get_peak ();
	m->reset_peak ();
	// 0.707 of full scale is about -3 dBFS. The peak is reset at each reading, so a lowered level
	// is noticed at the next poll.
	if (peak > 0.707f) {
		set_results_text (_ ("Input signal is > -3dBFS. Lower the signal level (output gain, input gain) on "
				     "the audio-interface."));
		return true;
	}
	// A large error may come from reversed polarity, so the signal is inverted and resolved once
	// more. Such a reading is still not accepted below, but inv() then lets the text name the
	// wiring.
	if (m->err () > 0.3) {
		m->invert ();
		m->resolve ();
	}
	float const rate = e->sample_rate ();
	// The rate is a divisor in the millisecond figures below, so 0 must not get past this point.
	if (rate == 0) {
		set_results_text (_ ("Disconnected from audio engine"));
		e->stop_latency_detection ();
		return false;
	}
	int32_t const total = (int32_t) m->del ();
	// The engine's own signal delay is part of the round trip and is taken off. With 1024 samples
	// measured, a delay of 512 and a rate of 48000, the text gives 1024 samples (21.333 ms) and
	// 512 samples (10.667 ms).
	int32_t const extra = total - (int32_t) e->latency_signal_delay ();
	char buf[256];
	snprintf (buf, sizeof (buf), "%s%d samples (%.3lf ms)\n%s%d samples (%.3lf ms)",
		  _ ("Detected roundtrip latency: "), total, (double) (total * 1000.f / rate), _ ("Systemic latency: "),
		  extra, (double) (extra * 1000.f / rate));
	string text = buf;
	bool solid = true;
	if (m->err () > 0.2) {
		text += string (" ") + _ ("(signal detection error)");
		solid = false;
	}
	if (m->inv ()) {
		text += string (" ") + _ ("(inverted - bad wiring)");
		solid = false;
	}
	set_results_text (text);
	if (solid) {
		measurement_result_ready = true;
		end_latency_detection ();
		lm_use_button.set_sensitive (true);
		return false;
	}
	return true;
}

// MIDI counterpart of the audio check, based on statistics over many events. It accepts a result
// after more than 200 events if the deviation is at most 50 samples, and gives up after more than
// 400.
bool
EngineControl::check_midi_latency_measurement ()
{
	AudioEngine* e = AudioEngine::instance ();
	MIDIDM* m = e->mididm ();
	if (!m) {
		return true;
	}
	uint64_t const n = m->processed ();
	bool const signal = m->monotonic_cnt () - m->last_signal_tme () < m->signal_timeout ();
	// Ten events or fewer are too few for a mean, and a mean below one sample counts as no signal.
	if (!signal || n <= 10 || (int64_t) m->mean () == 0) {
		set_results_text (_ ("No signal detected "));
		return true;
	}
	float const rate = e->sample_rate ();
	if (rate == 0) {
		set_results_text (_ ("Disconnected from audio engine"));
		e->stop_latency_detection ();
		return false;
	}
	long long const total = (long long) m->mean ();
	long long const extra = total - (long long) e->latency_signal_delay ();
	// Sample standard deviation from the summed squares: 20000 over 201 events gives the root of
	// 100, which is 10 and just escapes the jitter remark.
	double const dev = n < 2 ? 0.0 : std::sqrt (m->var_m () / (double) (n - 1));
	char buf[256];
	snprintf (buf, sizeof (buf), "%s%lld samples (%.1lf ms) dev: %.2f[spl]\n%s%lld samples (%.1lf ms)",
		  _ ("Detected roundtrip latency: "), total, (double) (total * 1000.f / rate), dev,
		  _ ("Systemic latency: "), extra, (double) (extra * 1000.f / rate));
	string text = buf;
	bool solid = true;
	if (n <= 200) {
		text += string (" ") + _ ("(averaging)");
		solid = false;
	}
	if (dev > 50) {
		text += string (" ") + _ ("(too large jitter)");
		solid = false;
	} else if (dev > 10) {
		// Between 10 and 50 samples the jitter is mentioned, but the result can still be used.
		text += string (" ") + _ ("(large jitter)");
	}
	if (solid) {
		measurement_result_ready = true;
		end_latency_detection ();
		lm_use_button.set_sensitive (true);
		set_results_text (text);
		return false;
	}
	if (n > 400) {
		// Cleared before the call, so that end_latency_detection() switches the "use" button off.
		measurement_result_ready = false;
		end_latency_detection ();
		set_results_text (_ ("Timeout - large MIDI jitter."));
		return false;
	}
	set_results_text (text);
	return true;
}

// Splits the round trip, less the engine's own delay, evenly between input and output. The value
// is read afresh from the measurement object; if that is gone, nothing changes.
void
EngineControl::use_latency_button_clicked ()
{
	if (!ui_sensitive ()) {
		return;
	}
	AudioEngine* e = AudioEngine::instance ();
	if (measured_midi_device) {
		MIDIDM* m = e->mididm ();
		if (!m) {
			return;
		}
		int64_t const total = m->processed () > 10 ? (int64_t) m->mean () : 0;
		// Integer division drops the half sample. A mean of 700 with a delay of 200 gives 250 each
		// way; a mean of 150 gives -25, which becomes 0, as a negative value would wrap to a huge
		// unsigned one.
		int64_t one_way = (total - (int64_t) e->latency_signal_delay ()) / 2;
		if (one_way < 0) {
			one_way = 0;
		}
		measured_midi_device->input_latency = (uint32_t) one_way;
		measured_midi_device->output_latency = (uint32_t) one_way;
		boost::shared_ptr<AudioBackend> be = e->current_backend ();
		if (be && be->can_change_systemic_latency_when_running ()) {
			be->set_systemic_midi_input_latency (measured_midi_device->name, (uint32_t) one_way);
			be->set_systemic_midi_output_latency (measured_midi_device->name, (uint32_t) one_way);
		}
		// The switch resets measured_midi_device through on_switch_page(), so it has to come after
		// the last use of that pointer.
		notebook.set_current_page (2);
		return;
	}
	MTDM* m = e->mtdm ();
	if (!m) {
		return;
	}
	// Rounds to the nearest sample: 1024.6 with a delay of 512 gives 256.3 and so 256.
	double one_way = std::nearbyint ((m->del () - e->latency_signal_delay ()) * 0.5);
	if (one_way < 0) {
		one_way = 0;
	}
	input_latency_adjustment.set_value (one_way);
	output_latency_adjustment.set_value (one_way);
	boost::shared_ptr<AudioBackend> be = e->current_backend ();
	// A back end that cannot change latencies while running is left alone here; the values then
	// stay in the fields for a later push.
	if (be && be->can_change_systemic_latency_when_running ()) {
		be->set_systemic_input_latency ((uint32_t) one_way);
		be->set_systemic_output_latency ((uint32_t) one_way);
	}
	notebook.set_current_page (0);
}

void
EngineControl::latency_back_button_clicked ()
{
	if (!ui_sensitive ()) {
		return;
	}
	// Stops the engine's side; the page switch then lets on_switch_page() end the polling and
	// reset the controls.
	AudioEngine::instance ()->stop_latency_detection ();
	notebook.set_current_page (0);
}
