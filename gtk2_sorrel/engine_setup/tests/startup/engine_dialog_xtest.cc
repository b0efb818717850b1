/* The audio and MIDI set-up dialog in the start-up's phases: the back
 * ends' states and the dummy's settings, a running JACK server taken over,
 * the latency measurement and the saved states, the settings' layout, the
 * dialog shown and closed, a change pushed while the engine runs, and the
 * MIDI devices. Each is a phase of the start-up test program's
 * Startup.FromAFreshConfiguration, on the configuration its first runs
 * made. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unistd.h>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <glibmm/spawn.h>
#include <gtkmm/main.h>

#include "kiln/compose.h"
#include "kiln/xml++.h"
#include "sorrel/audioengine.h"
#include "sorrel/gui_support.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/recent_sessions.h"
#include "sorrel/session.h"
#include "sorrel/session_utils.h"
#include "sorrel/sorrel.h"

#include "app/sorrel_ui.h"
#include "config/command_line.h"
#include "config/ui_configuration.h"
#include "engine_setup/engine_dialog.h"
#include "tests/catalogue.h"
#include "tests/dialog_answers.h"
#include "tests/fixture.h"
#include "tests/pixels.h"
#include "tests/pointer.h"

#include "app/tests/startup/startup_phases.h"

namespace {
void
choose (Gtk::ComboBoxText& c, std::string const& text)
{
	Glib::RefPtr<Gtk::TreeModel> m = c.get_model ();
	int i = 0;
	for (auto it = m->children ().begin (); it != m->children ().end (); ++it, ++i) {
		Glib::ustring t;
		it->get_value (0, t);
		if (t == text) {
			c.set_active (i);
			return;
		}
	}
	ADD_FAILURE () << text << " is not offered";
}
} // namespace

TEST (StartupPhase, EngineStates)
{
	if (!in_phase ("EngineStates")) {
		GTEST_SKIP () << "runs as a phase of Startup.FromAFreshConfiguration";
	}
	make_program ();

	std::unique_ptr<EngineControl> ec (new EngineControl);
	SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();
	/* a first start that just presses Start gets the first back end, not the silent dummy */
	EXPECT_EQ (ec->backend_combo_ref ().get_active_text (), e->available_backends ().front ()->name);
	EXPECT_EQ (e->current_backend_name (), e->available_backends ().front ()->name);
	ec->show ();
	choose (ec->backend_combo_ref (), "None (Dummy)");
	choose (ec->sample_rate_combo_ref (), "44.1 kHz");
	choose (ec->buffer_size_combo_ref (), "256 samples");
	ASSERT_TRUE (click (ec->start_button_ref ()));
	ASSERT_TRUE (e->running ());
	EXPECT_EQ (e->sample_rate (), 44100.f);
	EXPECT_EQ (e->samples_per_cycle (), 256u);
	screenshot ("engine_running");
	ASSERT_TRUE (click (ec->start_button_ref ()));
	EXPECT_FALSE (e->running ());

	/* another back end and back: the dummy's settings come back */
	choose (ec->backend_combo_ref (), "ALSA");
	EXPECT_EQ (e->current_backend_name (), "ALSA");
	choose (ec->backend_combo_ref (), "None (Dummy)");
	EXPECT_EQ (ec->sample_rate_combo_ref ().get_active_text (), "44.1 kHz");
	EXPECT_EQ (ec->buffer_size_combo_ref ().get_active_text (), "256 samples");

	/* the saved states, read by the dialog of the next start */
	XMLNode& state = ec->get_state ();
	ASSERT_TRUE (state.child ("EngineStates"));
	SORREL::Config->add_extra_xml (state);
	ec.reset ();
	ec.reset (new EngineControl);
	EXPECT_EQ (ec->backend_combo_ref ().get_active_text (), "None (Dummy)");
	EXPECT_EQ (ec->sample_rate_combo_ref ().get_active_text (), "44.1 kHz");
	EXPECT_EQ (ec->buffer_size_combo_ref ().get_active_text (), "256 samples");
	EXPECT_EQ (e->sample_rate (), 44100.f) << "the active state is pushed to the back end";
	end_phase ();
}

TEST (StartupPhase, RunningJackServer)
{
	if (!in_phase ("RunningJackServer")) {
		GTEST_SKIP () << "runs as a phase of Startup.FromAFreshConfiguration";
	}
	make_program ();

	EngineControl ec;
	SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();
	EXPECT_EQ (ec.backend_combo_ref ().get_active_text (), "JACK") << "a running server comes first";
	EXPECT_FALSE (e->setup_required ());
	ec.show ();
	screenshot ("engine_jack");
	EXPECT_FALSE (ec.start_button_ref ().get_visible ()) << "a server that runs is only connected to";
	ASSERT_TRUE (ec.connect_button_ref ().get_visible ());
	EXPECT_EQ (ec.connect_button_ref ().get_label (), "Connect to JACK");
	EXPECT_EQ (ec.buffer_size_combo_ref ().get_active_text (), "256 samples") << "the server's, before connecting";
	EXPECT_EQ (ec.buffer_duration_label_ref ().get_text (), "(5.3 ms)");

	/* from the dummy at another size back to the server: its size and its duration */
	choose (ec.backend_combo_ref (), "None (Dummy)");
	choose (ec.buffer_size_combo_ref (), "1024 samples");
	EXPECT_EQ (ec.buffer_duration_label_ref ().get_text (), "(21.3 ms)");
	choose (ec.backend_combo_ref (), "JACK");
	EXPECT_EQ (ec.buffer_size_combo_ref ().get_active_text (), "256 samples");
	EXPECT_EQ (ec.buffer_duration_label_ref ().get_text (), "(5.3 ms)") << "the duration of the size shown";
	ec.connect_button_ref ().clicked ();
	ASSERT_TRUE (e->running ()) << e->last_backend_error ();
	EXPECT_EQ (e->sample_rate (), 48000.f) << "the server's rate";
	EXPECT_EQ (e->samples_per_cycle (), 256u) << "the server's period";
	e->stop ();
	end_phase ();
}

namespace {
XMLNode*
saved_state (std::string const& backend, std::string const& device, int64_t lru, bool active)
{
	XMLNode* n = new XMLNode ("State");
	for (const char* p : { "driver", "input-device", "output-device", "midi-option" }) {
		n->set_property (p, std::string ());
	}
	n->set_property ("backend", backend);
	n->set_property ("device", device);
	n->set_property ("sample-rate", 48000.f);
	n->set_property ("buffer-size", (uint32_t) 512);
	for (const char* p : { "input-latency", "output-latency", "input-channels", "output-channels" }) {
		n->set_property (p, (uint32_t) 0);
	}
	n->set_property ("active", active);
	n->set_property ("use-buffered-io", false);
	n->set_property ("lru", (int32_t) lru);
	return n;
}
} // namespace

TEST (StartupPhase, LatencyAndSavedStates)
{
	if (!in_phase ("LatencyAndSavedStates")) {
		GTEST_SKIP () << "runs as a phase of Startup.FromAFreshConfiguration";
	}
	make_program ();

	/* states of a back end past its latest are forgotten from 90 days on */
	int64_t const now = time (0);
	int64_t const days90 = 7776000;
	struct {
		const char* device;
		int64_t age;
		bool active;
		bool kept;
	} const cases[] = {
		{ "Default", 0, true, true },
		{ "Sine Wave", days90 - 60, false, true },
		{ "Silence", days90, false, false },
		{ "Noise", days90 + 1000, false, false },
	};
	XMLNode root ("AudioMIDISetup");
	XMLNode* list = root.add_child ("EngineStates");
	for (auto const& c : cases) {
		list->add_child_nocopy (*saved_state ("None (Dummy)", c.device, now - c.age, c.active));
	}
	list->add_child_nocopy (*saved_state ("No Such Back End", "x", now, false));
	SORREL::Config->add_extra_xml (root);

	EngineControl ec;
	SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();
	std::set<std::string> devices;
	for (auto const& s : ec.saved_states ()) {
		devices.insert (s->device);
		EXPECT_NE (s->backend, "No Such Back End");
	}
	for (auto const& c : cases) {
		EXPECT_EQ (devices.count (c.device), c.kept ? 1u : 0u) << c.device;
	}
	EXPECT_EQ (e->samples_per_cycle (), 512u) << "the active state is pushed";

	/* autostart follows the option both ways */
	ec.show ();
	bool const was = SORREL::Config->get_try_autostart_engine ();
	ASSERT_TRUE (click (ec.autostart_button_ref ()));
	EXPECT_NE (SORREL::Config->get_try_autostart_engine (), was);
	EXPECT_EQ (ec.autostart_button_ref ().get_active (), !was);
	SORREL::Config->set_try_autostart_engine (was);
	run_pending ();
	EXPECT_EQ (ec.autostart_button_ref ().get_active (), was) << "a change elsewhere shows";

	/* a measurement through a loop of the engine's own ports */
	ASSERT_TRUE (click (ec.calibrate_button_ref ()));
	EXPECT_EQ (ec.notebook_ref ().get_current_page (), 1);
	ASSERT_TRUE (e->running ()) << "started for the measurement";
	ASSERT_TRUE (ec.measure_button_ref ().is_sensitive ());
	EXPECT_FALSE (ec.use_results_button_ref ().is_sensitive ());
	ec.measure_button_ref ().clicked ();
	EXPECT_EQ (ec.measure_label_ref ().get_text (), "Cancel");
	EXPECT_FALSE (ec.lm_input_channel_ref ().is_sensitive ());
	ASSERT_EQ (e->connect ("martenzeta:latency_out", "martenzeta:latency_in"), 0);
	screenshot ("latency_measuring");
	ASSERT_TRUE (run_until ([&] () { return ec.use_results_button_ref ().is_sensitive (); }))
		<< ec.results_label_ref ().get_text ();
	uint32_t const period = e->samples_per_cycle ();
	EXPECT_NE (ec.results_label_ref ().get_text ().find (
			   string_compose ("Detected roundtrip latency: %1 samples", period)),
		   std::string::npos)
		<< ec.results_label_ref ().get_text ();
	EXPECT_EQ (ec.measure_label_ref ().get_text (), "Measure");
	screenshot ("latency_result");
	uint32_t const delay = e->latency_signal_delay ();
	ec.use_results_button_ref ().clicked ();
	EXPECT_EQ (ec.notebook_ref ().get_current_page (), 0);
	double const one_way = period > delay ? std::nearbyint ((period - delay) * 0.5) : 0;
	EXPECT_EQ (ec.input_latency_ref ().get_value (), one_way);
	EXPECT_EQ (ec.output_latency_ref ().get_value (), one_way);

	/* what a running engine leaves to change */
	if (e->running ()) {
		ASSERT_TRUE (click (ec.start_button_ref ())) << "stops the measurement's run";
	}
	ASSERT_TRUE (click (ec.start_button_ref ()));
	ASSERT_TRUE (e->running ());
	EXPECT_EQ (ec.start_button_ref ().get_text (), "Stop");
	EXPECT_FALSE (ec.sample_rate_combo_ref ().is_sensitive ());
	EXPECT_FALSE (ec.device_combo_ref ().is_sensitive ());
	EXPECT_FALSE (ec.midi_option_combo_ref ().is_sensitive ());
	EXPECT_EQ (ec.buffer_size_combo_ref ().is_sensitive (),
		   e->current_backend ()->can_change_buffer_size_when_running ());
	EXPECT_EQ (ec.status_label_ref ().get_text (), "Running");

	/* a wanted rate that differs stops the engine and is offered */
	ec.set_desired_sample_rate (44100);
	EXPECT_FALSE (e->running ());
	run_pending ();
	EXPECT_EQ (ec.sample_rate_combo_ref ().get_active_text (), "44.1 kHz");
	EXPECT_TRUE (ec.sample_rate_combo_ref ().is_sensitive ());
	EXPECT_EQ (ec.status_label_ref ().get_text (), "Stopped");
	ASSERT_TRUE (click (ec.start_button_ref ()));
	EXPECT_EQ (e->sample_rate (), 44100.f);
	ec.set_desired_sample_rate (44100);
	EXPECT_TRUE (e->running ()) << "the same rate only refills";
	end_phase ();
}

namespace {
/* the settings page as rows: the label of column 0, and the buttons of
 * column 3 with the rows they span */
struct Layout {
	std::map<int, std::string> labels;
	std::map<std::string, std::pair<int, int>> buttons;
};

Layout
settings_layout (Gtk::Table& t)
{
	Layout l;
	for (Gtk::Widget* w : t.get_children ()) {
		guint left, top, bottom;
		gtk_container_child_get (GTK_CONTAINER (t.gobj ()), w->gobj (), "left-attach", &left, "top-attach",
					 &top, "bottom-attach", &bottom, NULL);
		if (!w->get_visible ()) {
			continue;
		}
		if (Gtk::Label* label = dynamic_cast<Gtk::Label*> (w)) {
			if (left == 0) {
				l.labels[top] = label->get_text ();
			}
		} else if (auto* b = dynamic_cast<SorrelWidgets::SorrelButton*> (w)) {
			if (left == 3) {
				l.buttons[b->get_text ()] = std::make_pair ((int) top, (int) bottom - 1);
			}
		}
	}
	return l;
}
} // namespace

TEST (StartupPhase, SettingsLayout)
{
	if (!in_phase ("SettingsLayout")) {
		GTEST_SKIP () << "runs as a phase of Startup.FromAFreshConfiguration";
	}
	make_program ();
	EngineControl ec;
	ec.show ();

	typedef std::pair<int, int> Rows;
	/* both back ends with a device refresh place their buttons alike */
	std::map<std::string, Rows> const with_refresh = {
		{ "Start", { 0, 0 } },           { "Refresh Devices", { 1, 1 } },
		{ "Autostart", { 2, 2 } },       { "Device Control Panel", { 3, 5 } },
		{ "Calibrate Audio", { 6, 7 } }, { "Midi Device Setup", { 8, 8 } }
	};
	struct {
		const char* backend;
		std::vector<std::string> labels;
		std::map<std::string, Rows> buttons;
	} const cases[] = {
		{ "None (Dummy)",
		  { "Audio System:", "Device:", "Sample rate:", "Buffer size:", "Hardware input latency:",
		    "Hardware output latency:", "MIDI System:" },
		  { { "Start", { 0, 0 } },
		    { "Autostart", { 1, 1 } },
		    { "Device Control Panel", { 2, 3 } },
		    { "Calibrate Audio", { 4, 5 } },
		    { "Midi Device Setup", { 6, 6 } } } },
		/* separate devices, device refresh, periods */
		{ "ALSA",
		  { "Audio System:", "Input Device:", "Output Device:", "Sample rate:", "Buffer size:", "Periods:",
		    "Hardware input latency:", "Hardware output latency:", "MIDI System:" },
		  with_refresh },
		/* no server runs: a driver to choose */
		{ "JACK",
		  { "Audio System:", "Driver:", "Device:", "Sample rate:", "Buffer size:", "Periods:",
		    "Hardware input latency:", "Hardware output latency:", "MIDI System:" },
		  with_refresh },
	};
	for (auto const& c : cases) {
		choose (ec.backend_combo_ref (), c.backend);
		ASSERT_EQ (SORREL::AudioEngine::instance ()->current_backend_name (), c.backend);
		run_pending ();
		Layout const l = settings_layout (ec.settings_table_ref ());
		std::vector<std::string> labels;
		for (auto const& r : l.labels) {
			EXPECT_EQ (r.first, (int) labels.size ()) << c.backend << ": rows without gaps";
			labels.push_back (r.second);
		}
		EXPECT_EQ (labels, c.labels) << c.backend;
		EXPECT_EQ (l.buttons, c.buttons) << c.backend;
		EXPECT_EQ (ec.notebook_ref ().get_n_pages (), 3);
		EXPECT_FALSE (ec.notebook_ref ().get_show_tabs ());
	}
	screenshot ("engine_jack_setup");

	/* the sizes' texts come from the GUI's catalogue, in its plural forms */
	std::string one, many;
	{
		PluralCatalogue const c ("%1 sample", "%1 samples", "%1 Probe", "%1 Proben");
		ASSERT_TRUE (c.ok ());
		one = EngineControl::bufsize_as_string (1);
		many = EngineControl::bufsize_as_string (256);
	}
	EXPECT_EQ (one, "1 Probe");
	EXPECT_EQ (many, "256 Proben");
	end_phase ();
}

/* Showing, mapping and closing the set-up dialog, and its autostart button
 * when it disagrees with the option. */
TEST (StartupPhase, SetupShowAndClose)
{
	if (!in_phase ("SetupShowAndClose")) {
		GTEST_SKIP () << "runs as a phase of Startup.FromAFreshConfiguration";
	}
	make_program ();
	EngineControl ec;
	SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();
	ec.show ();
	run_pending ();
	EXPECT_EQ (ec.get_type_hint (), Gdk::WINDOW_TYPE_HINT_NORMAL) << "no session and no editor yet";

	/* a mark on the first row label tells whether showing rebuilt the page */
	auto mark_first_label = [&] () {
		for (Gtk::Widget* w : ec.settings_table_ref ().get_children ()) {
			if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (w)) {
				if (l->get_text () == "Audio System:") {
					l->set_name ("marked");
				}
			}
		}
	};
	auto marked = [&] () {
		for (Gtk::Widget* w : ec.settings_table_ref ().get_children ()) {
			if (w->get_name () == "marked") {
				return true;
			}
		}
		return false;
	};
	mark_first_label ();
	ec.hide ();
	ec.show ();
	EXPECT_FALSE (marked ()) << "the engine is stopped: the page is built again";

	choose (ec.backend_combo_ref (), "None (Dummy)");
	ASSERT_TRUE (click (ec.start_button_ref ()));
	ASSERT_TRUE (e->running ());
	ASSERT_TRUE (run_until ([&] () { return ec.status_label_ref ().get_text () == "Running"; }));
	std::string const rate = ec.sample_rate_combo_ref ().get_active_text ();
	choose (ec.sample_rate_combo_ref (), rate == "44.1 kHz" ? "48 kHz" : "44.1 kHz");
	mark_first_label ();
	ec.hide ();
	ec.show ();
	EXPECT_TRUE (marked ()) << "the engine runs: the page stays";
	EXPECT_EQ (ec.sample_rate_combo_ref ().get_active_text (), rate) << "the device's lists are read again";

	/* closing the window ends a measurement that runs */
	ASSERT_TRUE (click (ec.calibrate_button_ref ()));
	ASSERT_EQ (ec.notebook_ref ().get_current_page (), 1);
	ASSERT_TRUE (ec.measure_button_ref ().is_sensitive ());
	ec.measure_button_ref ().clicked ();
	ASSERT_EQ (ec.measure_label_ref ().get_text (), "Cancel");
	GdkEvent* ev = gdk_event_new (GDK_DELETE);
	ev->any.window = GDK_WINDOW (g_object_ref (ec.get_window ()->gobj ()));
	gtk_widget_event (GTK_WIDGET (ec.gobj ()), ev);
	gdk_event_free (ev);
	EXPECT_FALSE (ec.get_visible ());
	EXPECT_EQ (ec.measure_label_ref ().get_text (), "Measure");
	EXPECT_TRUE (ec.lm_input_channel_ref ().is_sensitive ());

	/* a button that shows the opposite of the option: a click leaves the
	 * option and makes the button show it */
	ec.show ();
	bool const option = SORREL::Config->get_try_autostart_engine ();
	ec.autostart_button_ref ().set_active (!option);
	ASSERT_TRUE (click (ec.autostart_button_ref ()));
	EXPECT_EQ (SORREL::Config->get_try_autostart_engine (), option);
	EXPECT_EQ (ec.autostart_button_ref ().get_active (), option);
	end_phase ();
}

/* With the engine running, a push sends what the back end takes while it
 * runs without a restart, and restarts it for what it does not. */
TEST (StartupPhase, PushWhileRunning)
{
	if (!in_phase ("PushWhileRunning")) {
		GTEST_SKIP () << "runs as a phase of Startup.FromAFreshConfiguration";
	}
	make_program ();
	EngineControl ec;
	SORREL::AudioEngine* e = SORREL::AudioEngine::instance ();
	ec.show ();
	choose (ec.backend_combo_ref (), "None (Dummy)");
	choose (ec.sample_rate_combo_ref (), "48 kHz");
	ASSERT_TRUE (click (ec.start_button_ref ()));
	ASSERT_TRUE (e->running ());
	ASSERT_TRUE (run_until ([&] () { return ec.status_label_ref ().get_text () == "Running"; }));
	boost::shared_ptr<SORREL::AudioBackend> be = e->current_backend ();
	ASSERT_TRUE (be->can_change_systemic_latency_when_running ());
	ASSERT_FALSE (be->can_change_sample_rate_when_running ());

	uint32_t const starts = e->start_count ();
	ec.input_latency_ref ().set_value (7);
	ec.output_latency_ref ().set_value (9);
	EXPECT_EQ (ec.push_state_to_backend (false), 0);
	EXPECT_TRUE (e->running ());
	EXPECT_EQ (e->start_count (), starts) << "latencies are taken while running";
	EXPECT_EQ (be->systemic_input_latency (), 7u);
	EXPECT_EQ (be->systemic_output_latency (), 9u);

	choose (ec.sample_rate_combo_ref (), "44.1 kHz");
	EXPECT_EQ (ec.push_state_to_backend (false), 0);
	EXPECT_TRUE (e->running ()) << "started again after the change";
	EXPECT_EQ (e->start_count (), starts + 1) << "a rate the back end cannot change while it runs";
	EXPECT_EQ (e->sample_rate (), 44100.f);

	/* what was pushed is the active saved state */
	int active = 0;
	for (auto const& s : ec.saved_states ()) {
		if (s->active) {
			++active;
			EXPECT_EQ (s->sample_rate, 44100.f);
			EXPECT_EQ (s->input_latency, 7u);
			EXPECT_EQ (s->output_latency, 9u);
		}
	}
	EXPECT_EQ (active, 1);
	e->stop ();
	end_phase ();
}

namespace {
/* the widgets of one row of the MIDI device table, by their attach points */
struct MidiRow {
	SorrelWidgets::SorrelButton* device = 0;
	Gtk::SpinButton* input = 0;
	Gtk::SpinButton* output = 0;
	Gtk::Button* calibrate = 0;
};

std::map<std::string, MidiRow>
midi_rows (Gtk::Table& table)
{
	std::map<guint, MidiRow> by_top;
	for (Gtk::Widget* w : table.get_children ()) {
		guint left = 0, top = 0;
		gtk_container_child_get (GTK_CONTAINER (table.gobj ()), w->gobj (), "left-attach", &left, "top-attach",
					 &top, NULL);
		if (top < 3) {
			continue;
		}
		MidiRow& r = by_top[top];
		if (left == 0) {
			r.device = dynamic_cast<SorrelWidgets::SorrelButton*> (w);
		} else if (left == 1) {
			r.input = dynamic_cast<Gtk::SpinButton*> (w);
		} else if (left == 2) {
			r.output = dynamic_cast<Gtk::SpinButton*> (w);
		} else {
			r.calibrate = dynamic_cast<Gtk::Button*> (w);
		}
	}
	std::map<std::string, MidiRow> rows;
	for (auto const& r : by_top) {
		EXPECT_TRUE (r.second.device && r.second.input && r.second.output && r.second.calibrate);
		if (r.second.device) {
			rows[r.second.device->get_text ()] = r.second;
		}
	}
	return rows;
}

/* pixels of a lit LED in what the button shows */
int
lit_led_pixels (Gtk::Widget& button)
{
	Glib::RefPtr<Gdk::Pixbuf> p;
	PixelBox const b = grab_face (button, p);
	return pixels_where (
		p, b, [] (uint32_t c) { return ((c >> 8) & 0xff) > 180 && (c >> 16) < 100 && (c & 0xff) < 100; });
}
} // namespace

/* The MIDI page: a row per device with its LED lit when it is used, the
 * latencies and the measurement only for a used device; a toggle keeps
 * the focus on its device; records of devices gone are dropped. */
TEST (StartupPhase, MidiDevices)
{
	if (!in_phase ("MidiDevices")) {
		GTEST_SKIP () << "runs as a phase of Startup.FromAFreshConfiguration";
	}
	make_program ();
	EngineControl ec;
	ec.show ();
	EXPECT_EQ (ec.autostart_button_ref ().elements (), SorrelWidgets::SorrelButton::led_default_elements);
	choose (ec.backend_combo_ref (), "ALSA");
	run_pending ();

	typedef EngineControl::MidiDeviceSetting Setting;
	std::vector<EngineControl::MidiDeviceSettings>& devices = ec.midi_devices_ref ();
	devices = { std::make_shared<Setting> ("Keys", true, 12, 34), std::make_shared<Setting> ("Pads", false, 5, 6) };
	ec.notebook_ref ().set_current_page (2);
	run_pending ();
	screenshot ("engine_midi_devices");

	std::map<std::string, MidiRow> rows = midi_rows (ec.midi_device_table_ref ());
	ASSERT_EQ (rows.size (), 2u);
	for (auto const& d : devices) {
		MidiRow const& r = rows[d->name];
		ASSERT_TRUE (r.device && r.input && r.output && r.calibrate) << d->name;
		EXPECT_EQ (r.device->elements (), SorrelWidgets::SorrelButton::led_default_elements) << d->name;
		EXPECT_EQ (r.device->get_active (), d->enabled) << d->name;
		EXPECT_EQ (r.input->get_value (), d->input_latency) << d->name;
		EXPECT_EQ (r.output->get_value (), d->output_latency) << d->name;
		for (Gtk::Widget* w : std::vector<Gtk::Widget*> { r.input, r.output, r.calibrate }) {
			EXPECT_EQ (w->is_sensitive (), d->enabled) << d->name;
		}
	}
	EXPECT_GT (lit_led_pixels (*rows["Keys"].device), 0);
	EXPECT_EQ (lit_led_pixels (*rows["Pads"].device), 0);

	/* the table is rebuilt with the toggled device used and focused */
	rows["Pads"].device->signal_clicked ();
	EXPECT_TRUE (devices[1]->enabled);
	rows = midi_rows (ec.midi_device_table_ref ());
	ASSERT_TRUE (rows["Pads"].device && rows["Pads"].input);
	EXPECT_TRUE (rows["Pads"].device->get_active ());
	EXPECT_TRUE (rows["Pads"].input->is_sensitive ());
	EXPECT_EQ (ec.get_focus (), rows["Pads"].device);

	/* an edit reaches the record; with the engine stopped, not the back end */
	rows["Keys"].input->get_adjustment ()->set_value (20.7);
	EXPECT_EQ (devices[0]->input_latency, 20u);
	EXPECT_EQ (devices[0]->output_latency, 34u);
	EXPECT_EQ (SORREL::AudioEngine::instance ()->current_backend ()->systemic_midi_input_latency ("Keys"), 0u);

	/* another MIDI system offers neither device */
	ec.notebook_ref ().set_current_page (0);
	choose (ec.midi_option_combo_ref (), "None");
	run_pending ();
	EXPECT_TRUE (devices.empty ());
	EXPECT_FALSE (ec.midi_devices_button_ref ().is_sensitive ());
	end_phase ();
}
