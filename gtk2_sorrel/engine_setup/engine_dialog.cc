/*
 * Runs the audio and MIDI setup dialog: it fills the combos from the current back end, writes the
 * chosen driver and devices into it and shows what may be changed at the moment. A choice runs
 * down a chain, from back end to driver to device to sample rate, buffer size and periods, each
 * step refilling the lists below it. Two counters keep the chain from feeding on itself:
 * signal_block_depth silences the combos' handlers while a step edits them, and suppress_changes
 * keeps a step from recalling a saved state. The getters parse the combos' texts back into values.
 */
#include "engine_setup/engine_dialog.h"

#include <cmath>
#include <cstdio>
#include <iostream>

#include <gtkmm/stock.h>

#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/failed_constructor.h"
#include "kiln/xml++.h"
#include "sorrel/audioengine.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"

#include "config/application_hooks.h"
#include "config/engine_dialog_helpers.h"
#include "config/i18n.h"
#include "config/program_name.h"
#include "config/sorrel_message_dialog.h"
#include "config/ui_configuration.h"
#include "config/utils.h"
#include "lanes/public_editor.h"

using namespace SORREL;
using namespace std;
using namespace EngineDialogHelpers;

// Keeps the change handlers blocked for the length of a scope, so that an early return unblocks
// them too. It holds a reference to the dialog and must not outlive it. The second argument only
// labels the call and is not used here.
EngineControl::SignalBlocker::SignalBlocker (EngineControl& e, const char*)
	: ec (e)
{
	ec.block_changed_signals ();
}

EngineControl::SignalBlocker::~SignalBlocker ()
{
	ec.unblock_changed_signals ();
}

// Builds the three pages once. The rows of the settings page are not attached here but in
// build_notebook, because they depend on the back end.
EngineControl::EngineControl ()
	: SorrelDialog (_ ("Audio/MIDI Setup"), false, false)
	, settings_table (9, 4, false)
	, settings_hbox (false, 0)
	, settings_vbox (false, 0)
	, input_latency_adjustment (0, 0, 99999, 1, 10, 0)
	, input_latency (input_latency_adjustment, 0, 0)
	, output_latency_adjustment (0, 0, 99999, 1, 10, 0)
	, output_latency (output_latency_adjustment, 0, 0)
	, input_channels_adjustment (0, 0, 256, 1, 10, 0)
	, input_channels (input_channels_adjustment, 0, 0)
	, output_channels_adjustment (0, 0, 256, 1, 10, 0)
	, output_channels (output_channels_adjustment, 0, 0)
	, control_app_button (_ ("Device Control Panel"))
	, midi_devices_button (_ ("Midi Device Setup"))
	, start_stop_button (_ ("Stop"))
	, update_devices_button (_ ("Refresh Devices"))
	, use_buffered_io_button (_ ("Use Buffered I/O"))
	, try_autostart_button (_ ("Autostart"))
	, lm_measure_label (_ ("Measure"))
	, lm_use_button (_ ("Use results"))
	, lm_back_button (_ ("Back to settings ... (ignore results)"))
	, lm_calibrate_button (_ ("Calibrate Audio"))
	, lm_table (12, 3, false)
	, lm_vbox (false, 0)
	, measurement_result_ready (false)
	, measurement_running (false)
	, midi_vbox (false, 0)
	, midi_back_button (_ ("Back to settings"))
	, midi_device_table (1, 1, false)
	, suppress_changes (0)
	, push_in_progress (0)
	, desired_sample_rate (0)
	, engine_started_once (false)
	, device_change_pending (false)
	, midi_latencies_settable (false)
	, backend_setup_required (true)
	, signal_block_depth (0)
{
	set_name ("AudioMIDISetup");
	/* on/off settings show their state on an LED */
	use_buffered_io_button.set_elements (SorrelWidgets::SorrelButton::led_default_elements);
	try_autostart_button.set_elements (SorrelWidgets::SorrelButton::led_default_elements);
	set_led_active (use_buffered_io_button, false);

	vector<AudioEngine::BackendInfo const*> backends = AudioEngine::create ()->available_backends ();
	// Without a back end there is nothing to set up. The user is told first, then the constructor
	// throws, so no dialog comes into being and its destructor does not run.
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
	// The handlers are connected further down, so filling this list does not run backend_changed.
	set_popdown_strings (backend_combo, names);

	settings_table.set_row_spacings (6);
	settings_table.set_col_spacings (6);
	settings_table.set_border_width (12);
	settings_table.set_homogeneous (false);
	settings_hbox.pack_start (settings_table, false, false);

	/* the latency page */
	lm_table.set_row_spacings (12);
	lm_table.set_col_spacings (6);
	lm_table.set_homogeneous (false);
	lm_output_channel_list = Gtk::ListStore::create (lm_output_channel_cols);
	lm_output_channel_combo.set_model (lm_output_channel_list);
	lm_output_channel_combo.pack_start (lm_output_channel_cols.pretty_name, true);
	lm_input_channel_list = Gtk::ListStore::create (lm_input_channel_cols);
	lm_input_channel_combo.set_model (lm_input_channel_list);
	lm_input_channel_combo.pack_start (lm_input_channel_cols.pretty_name, true);
	lm_measure_label.set_padding (10, 10);
	lm_measure_button.add (lm_measure_label);
	lm_measure_button.signal_clicked ().connect (sigc::mem_fun (*this, &EngineControl::latency_button_clicked));
	lm_use_button.signal_clicked ().connect (sigc::mem_fun (*this, &EngineControl::use_latency_button_clicked));
	latency_back_connection = lm_back_button.signal_clicked ().connect (
		sigc::mem_fun (*this, &EngineControl::latency_back_button_clicked));
	// Starts off, as there is no measurement yet whose result could be used.
	lm_use_button.set_sensitive (false);
	if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (lm_use_button.get_child ())) {
		l->set_padding (10, 10);
	}
	if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (lm_back_button.get_child ())) {
		l->set_padding (10, 10);
	}

	Gtk::AttachOptions const xo = Gtk::EXPAND | Gtk::FILL;
	Gtk::AttachOptions const none = Gtk::AttachOptions (0);
	auto wrapped = [] (string const& text) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label (text));
		l->set_width_chars (60);
		l->set_line_wrap (true);
		return l;
	};
	lm_title.set_markup (
		string_compose ("<span size=\"large\" weight=\"bold\">%1</span>", _ ("Latency Measurement Tool")));
	lm_table.attach (lm_title, 0, 3, 0, 1, xo, none);
	lm_preamble.set_width_chars (60);
	lm_preamble.set_line_wrap (true);
	lm_preamble.set_markup (_ ("<span weight=\"bold\">Turn down the volume on your audio equipment to a very low "
				   "level.</span>"));
	lm_table.attach (lm_preamble, 0, 3, 1, 2, xo, none);
	lm_table.attach (*wrapped (_ ("Select two channels below and connect them using a cable.")), 0, 3, 2, 3, xo,
			 none);
	Gtk::Alignment* a = Gtk::manage (new Gtk::Alignment (0, 0.5, 1, 1));
	a->add (lm_output_channel_combo);
	lm_table.attach (*Gtk::manage (new Gtk::Label (_ ("Output channel:"))), 0, 1, 3, 4, xo, none);
	lm_table.attach (*a, 1, 3, 3, 4, xo, none);
	a = Gtk::manage (new Gtk::Alignment (0, 0.5, 1, 1));
	a->add (lm_input_channel_combo);
	lm_table.attach (*Gtk::manage (new Gtk::Label (_ ("Input channel:"))), 0, 1, 4, 5, xo, none);
	lm_table.attach (*a, 1, 3, 4, 5, Gtk::FILL, none);
	lm_table.attach (*wrapped (_ ("Once the channels are connected, click the \"Measure\" button.")), 0, 3, 5, 6,
			 xo, none);
	lm_table.attach (*wrapped (_ ("When satisfied with the results, click the \"Use results\" button.")), 0, 3, 6,
			 7, xo, none);
	set_results_text (_ ("No measurement results yet"));
	lm_table.attach (lm_results, 0, 3, 8, 9, xo, none);
	lm_table.attach (lm_measure_button, 0, 1, 10, 11, xo, none);
	lm_table.attach (lm_use_button, 1, 2, 10, 11, xo, none);
	lm_table.attach (lm_back_button, 2, 3, 10, 11, xo, none);
	lm_vbox.set_border_width (12);
	lm_vbox.pack_start (lm_table, false, false);

	midi_back_button.signal_clicked ().connect ([this] () { notebook.set_current_page (0); });

	// The order gives the page numbers used elsewhere as plain numbers: 0 is the settings, 1 the
	// latency measurement, 2 the MIDI devices. The tabs are hidden, so the user changes pages
	// through buttons only; a page put in between would send those buttons to the wrong place.
	notebook.append_page (settings_vbox, _ ("Audio"));
	notebook.append_page (lm_vbox, _ ("Latency"));
	notebook.append_page (midi_vbox, _ ("MIDI"));
	notebook.set_border_width (12);
	notebook.set_show_tabs (false);
	notebook.show_all ();
	notebook.set_name ("SettingsNotebook");
	get_vbox ()->set_border_width (12);
	get_vbox ()->pack_start (notebook, true, true);

	input_channels.signal_output ().connect (
		sigc::bind (sigc::mem_fun (*this, &EngineControl::print_channel_count), &input_channels));
	output_channels.signal_output ().connect (
		sigc::bind (sigc::mem_fun (*this, &EngineControl::print_channel_count), &output_channels));

	midi_devices_button.signal_clicked.connect (sigc::mem_fun (*this, &EngineControl::configure_midi_devices));
	midi_devices_button.set_name ("generic button");
	midi_devices_button.set_can_focus (true);
	control_app_button.signal_clicked.connect (sigc::mem_fun (*this, &EngineControl::control_app_button_clicked));
	control_app_button.set_name ("generic button");
	control_app_button.set_can_focus (true);
	manage_control_app_sensitivity ();
	start_stop_button.signal_clicked.connect (sigc::mem_fun (*this, &EngineControl::start_stop_button_clicked));
	start_stop_button.set_sensitive (false);
	start_stop_button.set_name ("generic button");
	start_stop_button.set_can_focus (true);
	start_stop_button.set_can_default (true);
	update_devices_button.signal_clicked.connect (
		sigc::mem_fun (*this, &EngineControl::update_devices_button_clicked));
	update_devices_button.set_sensitive (false);
	update_devices_button.set_name ("generic button");
	update_devices_button.set_can_focus (true);
	use_buffered_io_button.signal_clicked.connect (
		sigc::mem_fun (*this, &EngineControl::use_buffered_io_button_clicked));
	use_buffered_io_button.set_sensitive (false);
	use_buffered_io_button.set_name ("generic button");
	use_buffered_io_button.set_can_focus (true);
	try_autostart_button.signal_clicked.connect (
		sigc::mem_fun (*this, &EngineControl::try_autostart_button_clicked));
	try_autostart_button.set_name ("generic button");
	try_autostart_button.set_can_focus (true);

	// The LED starts from the stored preference; config_parameter_changed keeps it in step
	// afterwards.
	set_led_active (try_autostart_button, SORREL::Config->get_try_autostart_engine ());
	try_autostart_button.set_tooltip_text (string_compose (
		_ ("Always try these settings when starting %1, if the same device is available"), PROGRAM_NAME));

	SORREL::Config->ParameterChanged.connect (
		*this, invalidator (*this), [this] (std::string k) { config_parameter_changed (k); },
		Guikit::UI::instance ());

	XMLNode* node = SORREL::Config->extra_xml ("AudioMIDISetup");

	AudioEngine* e = AudioEngine::instance ();
	e->Running.connect (
		running_connection, invalidator (*this), [this] () { engine_running (); }, Guikit::UI::instance ());
	e->Stopped.connect (
		stopped_connection, invalidator (*this), [this] () { engine_stopped (); }, Guikit::UI::instance ());
	e->Halted.connect (
		stopped_connection, invalidator (*this), [this] (const char*) { engine_stopped (); },
		Guikit::UI::instance ());
	e->DeviceListChanged.connect (
		devicelist_connection, invalidator (*this), [this] () { device_list_changed (); },
		Guikit::UI::instance ());

	// With no stored node, or one that set_state refuses, the defaults are used. The combos'
	// change handlers are connected only after this, so what the first state puts into the combos
	// does not run them.
	if (!node || !set_state (*node)) {
		set_default_state ();
	}
	update_sensitivity ();
	connect_changed_signals ();

	notebook.signal_switch_page ().connect (sigc::mem_fun (*this, &EngineControl::on_switch_page));
	connect_disconnect_button.signal_clicked ().connect (
		sigc::mem_fun (*this, &EngineControl::connect_disconnect_click));
	// build_notebook calls show_all on the settings box at each rebuild. Without this flag that
	// would bring back these two buttons when they had been hidden; they are shown by an explicit
	// show instead.
	connect_disconnect_button.set_no_show_all ();
	start_stop_button.set_no_show_all ();
}

EngineControl::~EngineControl ()
{
	/* the handlers that fire while the widgets go look nothing up */
	suppress_changes = 1;
	// The poll is stopped before the detection it watches, so it cannot fire into a dialog that is
	// being destroyed. The engine outlives the dialog, so a measurement still running has to be
	// ended here.
	measurement_poll.disconnect ();
	if (measurement_running) {
		AudioEngine::instance ()->stop_latency_detection ();
	}
}

/* ---- pages ---- */

void
EngineControl::build_notebook ()
{
	boost::shared_ptr<AudioBackend> be = AudioEngine::instance ()->current_backend ();
	// A GTK widget has one parent at a time, so everything is taken out of the box and the table
	// before rows are attached again. The combos and buttons are members of the dialog and keep
	// their contents through this.
	for (Gtk::Widget* w : settings_vbox.get_children ()) {
		settings_vbox.remove (*w);
	}
	for (Gtk::Widget* w : settings_table.get_children ()) {
		settings_table.remove (*w);
	}
	// A Gtk::Table grows when something is attached past its last row but does not shrink by
	// itself. Cutting it back to one row, once it is empty, keeps rows of a longer earlier page
	// from leaving gaps.
	settings_table.resize (1, 4);
	if (control_app_button.get_parent ()) {
		static_cast<Gtk::Container*> (control_app_button.get_parent ())->remove (control_app_button);
	}

	Gtk::AttachOptions const xo = Gtk::EXPAND | Gtk::FILL;
	settings_table.attach (*left_aligned_label (_ ("Audio System:")), 0, 1, 0, 1, xo, Gtk::AttachOptions (0));
	settings_table.attach (backend_combo, 1, 2, 0, 1, xo, Gtk::AttachOptions (0));
	settings_table.attach (engine_status, 2, 3, 0, 1, xo, Gtk::AttachOptions (0));
	engine_status.show ();
	settings_table.attach (start_stop_button, 3, 4, 0, 1, xo, xo);

	// This method runs at each change of back end while the button lives on. Connecting again each
	// time would make one click start the calibration several times.
	if (!calibrate_connection.connected ()) {
		calibrate_connection = lm_calibrate_button.signal_clicked.connect (
			sigc::mem_fun (*this, &EngineControl::calibrate_audio_latency));
	}
	lm_calibrate_button.set_name ("generic button");
	lm_calibrate_button.set_can_focus (true);

	// With no back end yet the page has just its first row, where one can be chosen. Otherwise
	// backend_setup_required picks between all the settings and the short page for a server that
	// is already running.
	if (be) {
		if (backend_setup_required) {
			build_full_control_notebook ();
		} else {
			build_no_control_notebook ();
		}
	}
	settings_vbox.pack_start (settings_hbox, false, false);

	++suppress_changes;
	settings_vbox.show_all ();
	--suppress_changes;
}

// Lays out the page for a back end that the program starts itself. Labels and values go in columns
// 0 and 1 and are counted by row; the buttons at the top of column 3 are counted apart by btn, so
// an optional button does not leave a hole between the others.
void
EngineControl::build_full_control_notebook ()
{
	boost::shared_ptr<AudioBackend> be = AudioEngine::instance ()->current_backend ();
	Gtk::AttachOptions const xo = Gtk::EXPAND | Gtk::FILL;
	Gtk::AttachOptions const none = Gtk::AttachOptions (0);
	uint32_t row = 1;
	uint32_t btn = 1;
	auto add_row = [&] (const char* label, Gtk::Widget& w) {
		settings_table.attach (*left_aligned_label (label), 0, 1, row, row + 1, xo, none);
		settings_table.attach (w, 1, 2, row, row + 1, xo, none);
	};

	if (be->requires_driver_selection ()) {
		add_row (_ ("Driver:"), driver_combo);
		++row;
	}
	if (be->use_separate_input_and_output_devices ()) {
		add_row (_ ("Input Device:"), input_device_combo);
		++row;
		add_row (_ ("Output Device:"), output_device_combo);
		++row;
		// The combo that has no row loses its selection, so its getter returns an empty text and
		// not a device left from another back end.
		device_combo.set_active (-1);
	} else {
		add_row (_ ("Device:"), device_combo);
		++row;
		input_device_combo.set_active (-1);
		output_device_combo.set_active (-1);
	}

	if (be->can_use_buffered_io ()) {
		settings_table.attach (use_buffered_io_button, 3, 4, btn, btn + 1, xo, xo);
		++btn;
	}
	if (be->can_request_update_devices ()) {
		settings_table.attach (update_devices_button, 3, 4, btn, btn + 1, xo, xo);
		++btn;
	}
	settings_table.attach (try_autostart_button, 3, 4, btn, btn + 1, xo, xo);

	// d and p mark the rows that the two tall buttons span. With one device row, no driver and no
	// periods, the device is on row 1, the sample rate on 2 and the buffer size on 3, so d is 2
	// and p is 4: the control panel button covers rows 2 and 3, the calibrate button the two
	// latency rows 4 and 5.
	uint32_t const d = row;
	add_row (_ ("Sample rate:"), sample_rate_combo);
	++row;
	add_row (_ ("Buffer size:"), buffer_size_combo);
	buffer_size_duration_label.set_alignment (0.0, 0.5);
	settings_table.attach (buffer_size_duration_label, 2, 3, row, row + 1, Gtk::SHRINK, none);
	++row;
	if (be->can_set_period_size ()) {
		add_row (_ ("Periods:"), nperiods_combo);
		++row;
	}
	uint32_t const p = row;
	settings_table.attach (control_app_button, 3, 4, d, p, xo, xo);

	input_channels.set_name ("InputChannels");
	output_channels.set_name ("OutputChannels");
	for (Gtk::SpinButton* s : { &input_channels, &output_channels, &input_latency, &output_latency }) {
		s->set_can_focus (true);
		s->set_digits (0);
		s->set_wrap (false);
		s->set_editable (true);
	}
	input_latency.set_name ("InputLatency");
	output_latency.set_name ("OutputLatency");

	add_row (_ ("Hardware input latency:"), input_latency);
	settings_table.attach (*left_aligned_label (_ ("samples")), 2, 3, row, row + 1, Gtk::SHRINK, none);
	++row;
	add_row (_ ("Hardware output latency:"), output_latency);
	settings_table.attach (*left_aligned_label (_ ("samples")), 2, 3, row, row + 1, Gtk::SHRINK, none);
	++row;
	settings_table.attach (lm_calibrate_button, 3, 4, p, p + 2, xo, xo);

	settings_table.attach (*left_aligned_label (_ ("MIDI System:")), 0, 1, row, row + 1, xo, none);
	settings_table.attach (midi_option_combo, 1, 2, row, row + 1, Gtk::SHRINK, none);
	settings_table.attach (midi_devices_button, 3, 4, row, row + 1, xo, xo);
}

// Lays out the page for a server that already runs with its own settings. A row is offered only
// for what the back end can change while running, and connect_disconnect_button is used in place
// of the start button, which update_sensitivity hides.
void
EngineControl::build_no_control_notebook ()
{
	boost::shared_ptr<AudioBackend> be = AudioEngine::instance ()->current_backend ();
	Gtk::AttachOptions const xo = Gtk::EXPAND | Gtk::FILL;
	Gtk::AttachOptions const none = Gtk::AttachOptions (0);
	uint32_t row = 1;

	string const notice =
		string_compose (_ ("%1 is already running. %2 will connect to it and use the existing settings."),
				be->name (), PROGRAM_NAME);
	Gtk::Label* l = Gtk::manage (new Gtk::Label);
	l->set_markup (string_compose ("<span weight=\"bold\" foreground=\"red\">%1</span>", notice));
	settings_table.attach (*l, 0, 2, row, row + 1, xo, none);
	++row;

	if (be->can_change_sample_rate_when_running ()) {
		settings_table.attach (*left_aligned_label (_ ("Sample rate:")), 0, 1, row, row + 1, xo, none);
		settings_table.attach (sample_rate_combo, 1, 2, row, row + 1, xo, none);
		++row;
	}
	if (be->can_change_buffer_size_when_running ()) {
		settings_table.attach (*left_aligned_label (_ ("Buffer size:")), 0, 1, row, row + 1, xo, none);
		settings_table.attach (buffer_size_combo, 1, 2, row, row + 1, xo, none);
		buffer_size_duration_label.set_alignment (0.0, 0.5);
		settings_table.attach (buffer_size_duration_label, 2, 3, row, row + 1, xo, none);
		++row;
	}
	settings_table.attach (connect_disconnect_button, 0, 2, row, row + 1, Gtk::FILL, none);
}

void
EngineControl::on_show ()
{
	SorrelDialog::on_show ();
	AudioEngine* e = AudioEngine::instance ();
	// A running engine keeps its back end: backend_changed would set it anew and rebuild the page.
	// The device step below runs in both cases, so the lists are current whenever the dialog
	// appears; it returns at once if there is still no back end.
	if (!e->current_backend () || !e->running ()) {
		backend_changed ();
	}
	device_changed ();
	start_stop_button.grab_focus ();
}

void
EngineControl::on_map ()
{
	// Window managers read the type hint when a window is mapped, so it is set before the base
	// class maps this one. With neither a session nor an editor the dialog stands alone and is
	// shown as a normal window.
	if (!ApplicationHooks::instance ()->current_session () && !PublicEditor::instance ()) {
		set_type_hint (Gdk::WINDOW_TYPE_HINT_NORMAL);
	} else if (UIConfiguration::instance ().get_all_floating_windows_are_dialogs ()) {
		set_type_hint (Gdk::WINDOW_TYPE_HINT_DIALOG);
	} else {
		set_type_hint (Gdk::WINDOW_TYPE_HINT_UTILITY);
	}
	SorrelDialog::on_map ();
}

bool
EngineControl::on_delete_event (GdkEventAny* ev)
{
	if (measurement_running || notebook.get_current_page () == 2) {
		end_latency_detection ();
	}
	return SorrelDialog::on_delete_event (ev);
}

void
EngineControl::on_response (int r)
{
	pop_splash ();
	Gtk::Dialog::on_response (r);
}

// The preference can change from outside this dialog, so the LED follows the configuration and not
// the click.
void
EngineControl::config_parameter_changed (std::string const& k)
{
	if (k == "try-autostart-engine") {
		set_led_active (try_autostart_button, SORREL::Config->get_try_autostart_engine ());
	}
}

void
EngineControl::configure_midi_devices ()
{
	notebook.set_current_page (2);
}

bool
EngineControl::print_channel_count (Gtk::SpinButton*)
{
	return true;
}

/* ---- back end, driver and device ---- */

void
EngineControl::connect_changed_signals ()
{
	change_connections.clear ();
	// Each connection is kept so that block_changed_signals can silence the whole set. A handler
	// for one of these widgets connected without being added here would still run inside a
	// SignalBlocker scope.
	change_connections.push_back (
		backend_combo.signal_changed ().connect (sigc::mem_fun (*this, &EngineControl::backend_changed)));
	change_connections.push_back (
		driver_combo.signal_changed ().connect (sigc::mem_fun (*this, &EngineControl::driver_changed)));
	change_connections.push_back (sample_rate_combo.signal_changed ().connect (
		sigc::mem_fun (*this, &EngineControl::sample_rate_changed)));
	change_connections.push_back (buffer_size_combo.signal_changed ().connect (
		sigc::mem_fun (*this, &EngineControl::buffer_size_changed)));
	change_connections.push_back (
		nperiods_combo.signal_changed ().connect (sigc::mem_fun (*this, &EngineControl::nperiods_changed)));
	change_connections.push_back (
		device_combo.signal_changed ().connect (sigc::mem_fun (*this, &EngineControl::device_changed)));
	change_connections.push_back (midi_option_combo.signal_changed ().connect (
		sigc::mem_fun (*this, &EngineControl::midi_option_changed)));
	change_connections.push_back (input_device_combo.signal_changed ().connect (
		sigc::mem_fun (*this, &EngineControl::input_device_changed)));
	change_connections.push_back (output_device_combo.signal_changed ().connect (
		sigc::mem_fun (*this, &EngineControl::output_device_changed)));
	for (Gtk::SpinButton* s : { &input_latency, &output_latency, &input_channels, &output_channels }) {
		change_connections.push_back (
			s->signal_changed ().connect (sigc::mem_fun (*this, &EngineControl::parameter_changed)));
	}
}

// Blocks nest, and only the outermost one touches the connections. Choosing a back end with
// drivers goes from backend_changed to driver_changed to device_changed, which takes the depth
// from 1 to 3.
void
EngineControl::block_changed_signals ()
{
	if (signal_block_depth++ == 0) {
		for (sigc::connection& c : change_connections) {
			c.block ();
		}
	}
}

// Each call must pair with one block. Coming back from depth 3 to 2 and 1 leaves the handlers
// silent; they wake at 0, when the outermost step is done.
void
EngineControl::unblock_changed_signals ()
{
	if (--signal_block_depth == 0) {
		for (sigc::connection& c : change_connections) {
			c.unblock ();
		}
	}
}

// Makes the chosen back end current, rebuilds the page for it and fills the lists. The page is
// built before the lists because get_driver, used for the period sizes, returns the driver only
// while its combo has a row. The combos' handlers are blocked throughout, so each dependent step
// is called by hand.
void
EngineControl::backend_changed ()
{
	SignalBlocker blocker (*this, "backend_changed");
	string const name = backend_combo.get_active_text ();
	AudioEngine* e = AudioEngine::instance ();
	boost::shared_ptr<AudioBackend> be = e->set_backend (name, downcase (PROGRAM_NAME), "");
	// If the back end cannot be set, the page and its lists stay as they were.
	if (!be) {
		return;
	}
	// Read before the page is built: it decides which page that is, and also whether the rates and
	// sizes come from the devices or from the fixed lists.
	backend_setup_required = e->setup_required ();

	build_notebook ();
	setup_midi_tab_for_backend ();
	midi_devices.clear ();

	// The devices are listed for a driver, so where drivers exist one has to be set first;
	// driver_changed does that and then lists the devices itself. With no driver found, no devices
	// are listed.
	if (be->requires_driver_selection ()) {
		if (set_driver_popdown_strings ()) {
			driver_changed ();
		}
	} else {
		list_devices ();
	}

	update_midi_options ();
	connect_disconnect_button.hide ();
	midi_option_changed ();

	engine_started_once = false;
	engine_stopped ();

	// list_devices gets as far as the buffer sizes only when it finds a device. A server that is
	// already running may show none, so the sizes are filled here in any case and the server's own
	// size is selected if it is in the list.
	if (!backend_setup_required) {
		set_buffersize_popdown_strings ();
		set_active_text_if_present (buffer_size_combo, bufsize_as_string (be->buffer_size ()));
		/* the handlers are blocked: the duration follows the size by hand */
		show_buffer_duration ();
	}

	// A state saved for this back end is put back at once. The counter is raised meanwhile, so
	// that steps set off by it do not look up a saved state of their own.
	if (backend_setup_required && suppress_changes == 0) {
		if (State s = get_matching_state (backend_combo.get_active_text ())) {
			++suppress_changes;
			set_current_state (s);
			--suppress_changes;
		}
	}
	if (suppress_changes == 0) {
		maybe_display_saved_state ();
	}
}

// Hands the driver to the back end before the devices are listed, since the list is asked of the
// back end. Reached from the combo and, with the handlers blocked, from backend_changed.
void
EngineControl::driver_changed ()
{
	SignalBlocker blocker (*this, "driver_changed");
	boost::shared_ptr<AudioBackend> be = AudioEngine::instance ()->current_backend ();
	if (!be) {
		return;
	}
	be->set_driver (driver_combo.get_active_text ());
	list_devices ();
	if (suppress_changes == 0) {
		maybe_display_saved_state ();
	}
}

// Refills the device lists for the current back end and driver. If there is a device,
// device_changed carries on with the rates, sizes and periods; if there is none, the device combos
// are emptied and those lists are not refilled.
void
EngineControl::list_devices ()
{
	boost::shared_ptr<AudioBackend> be = AudioEngine::instance ()->current_backend ();
	if (!be) {
		return;
	}
	bool devices_available;
	if (be->use_separate_input_and_output_devices ()) {
		// Both results are stored before they are combined. Written as one expression with ||, a
		// filled input list would keep the output list from being filled at all.
		bool const in = set_input_device_popdown_strings ();
		bool const out = set_output_device_popdown_strings ();
		devices_available = in || out;
	} else {
		devices_available = set_device_popdown_strings ();
	}
	if (devices_available) {
		device_changed ();
	} else {
		device_combo.clear_items ();
		input_device_combo.clear_items ();
		output_device_combo.clear_items ();
	}
	update_sensitivity ();
}

bool
EngineControl::set_driver_popdown_strings ()
{
	boost::shared_ptr<AudioBackend> be = AudioEngine::instance ()->current_backend ();
	vector<string> drivers = be->enumerate_drivers ();
	if (drivers.empty ()) {
		return false;
	}
	// The back end's own driver is kept if it is still offered, otherwise the first of the list is
	// taken. The list is not empty here.
	string current = be->driver_name ();
	if (!contains_value (drivers, current)) {
		current = drivers.front ();
	}
	set_popdown_strings (driver_combo, drivers);
	driver_combo.set_active_text (current);
	return true;
}

namespace {
vector<string>
device_names (vector<AudioBackend::DeviceStatus> const& all)
{
	vector<string> names;
	for (auto const& d : all) {
		names.push_back (d.name);
	}
	return names;
}
} // namespace

bool
EngineControl::set_device_popdown_strings ()
{
	boost::shared_ptr<AudioBackend> be = AudioEngine::instance ()->current_backend ();
	vector<string> names = device_names (be->enumerate_devices ());
	// An empty list is reported and the combo left alone; list_devices decides what to clear. This
	// also keeps get_default_device from being called with no names.
	if (names.empty ()) {
		return false;
	}
	set_popdown_strings (device_combo, names);
	device_combo.set_active_text (get_default_device (be->device_name (), names));
	return true;
}

bool
EngineControl::set_input_device_popdown_strings ()
{
	boost::shared_ptr<AudioBackend> be = AudioEngine::instance ()->current_backend ();
	vector<string> names = device_names (be->enumerate_input_devices ());
	if (names.empty ()) {
		return false;
	}
	set_popdown_strings (input_device_combo, names);
	input_device_combo.set_active_text (get_default_device (be->input_device_name (), names));
	return true;
}

bool
EngineControl::set_output_device_popdown_strings ()
{
	boost::shared_ptr<AudioBackend> be = AudioEngine::instance ()->current_backend ();
	vector<string> names = device_names (be->enumerate_output_devices ());
	if (names.empty ()) {
		return false;
	}
	set_popdown_strings (output_device_combo, names);
	output_device_combo.set_active_text (get_default_device (be->output_device_name (), names));
	return true;
}

// Picks the device to show: the current one if it is listed, then the standard default entry, then
// the first that is not the standard "none" entry. For a list of "none" and one card, with an
// unknown current device and no default entry, the card is chosen. The list must not be empty.
string
EngineControl::get_default_device (string const& current, vector<string> const& names)
{
	if (contains_value (names, current)) {
		return current;
	}
	string const none = AudioBackend::get_standard_device_name (AudioBackend::DeviceNone);
	string const dflt = AudioBackend::get_standard_device_name (AudioBackend::DeviceDefault);
	for (string const& n : names) {
		if (n == dflt) {
			return n;
		}
	}
	for (string const& n : names) {
		if (n != none) {
			return n;
		}
	}
	// Reached when the list holds nothing but the "none" entry.
	return names.front ();
}

// Passes the device or the pair of devices to the back end, then refills what depends on it. It is
// called by hand from list_devices, on_show and set_desired_sample_rate as well as from the combo,
// so the device may well be the same as before.
void
EngineControl::device_changed ()
{
	SignalBlocker blocker (*this, "device_changed");
	boost::shared_ptr<AudioBackend> be = AudioEngine::instance ()->current_backend ();
	if (!be) {
		return;
	}
	if (be->use_separate_input_and_output_devices ()) {
		string const in = get_input_device_name ();
		string const out = get_output_device_name ();
		// Compared before the names are set below; afterwards the back end would hold the new
		// names and no change would be seen.
		if (in != be->input_device_name () || out != be->output_device_name ()) {
			device_change_pending = true;
		}
		be->set_input_device_name (in);
		be->set_output_device_name (out);
	} else {
		string const dev = get_device_name ();
		if (dev != be->device_name ()) {
			device_change_pending = true;
		}
		be->set_device_name (dev);
	}

	// The order counts: set_buffersize_popdown_strings also shows the duration, which it works out
	// from the rate selected in the combo, so the rates have to be filled first.
	++suppress_changes;
	set_samplerate_popdown_strings ();
	set_buffersize_popdown_strings ();
	set_nperiods_popdown_strings ();
	manage_control_app_sensitivity ();
	--suppress_changes;

	if (suppress_changes == 0) {
		maybe_display_saved_state ();
	}
}

// Some back ends need the same device on both sides, or none on one of them. The side the user has
// just changed wins: with input A and output B, the output becomes A if it is listed there and
// "none" if not. A pair that already has "none" on one side is left as it is.
void
EngineControl::input_device_changed ()
{
	boost::shared_ptr<AudioBackend> be = AudioEngine::instance ()->current_backend ();
	string const none = AudioBackend::get_standard_device_name (AudioBackend::DeviceNone);
	string const in = get_input_device_name ();
	string const out = get_output_device_name ();
	if (be && be->match_input_output_devices_or_none () && in != none && out != none && in != out) {
		// Without the block, setting the output would run output_device_changed in turn. The scope
		// ends before device_changed below, which then handles both devices in one go.
		SignalBlocker blocker (*this, "input_device_changed");
		if (!set_active_text_if_present (output_device_combo, in)) {
			set_active_text_if_present (output_device_combo, none);
		}
	}
	device_changed ();
}

// The mirror of input_device_changed: here the output wins and the input follows it or goes to
// "none".
void
EngineControl::output_device_changed ()
{
	boost::shared_ptr<AudioBackend> be = AudioEngine::instance ()->current_backend ();
	string const none = AudioBackend::get_standard_device_name (AudioBackend::DeviceNone);
	string const in = get_input_device_name ();
	string const out = get_output_device_name ();
	if (be && be->match_input_output_devices_or_none () && in != none && out != none && in != out) {
		SignalBlocker blocker (*this, "output_device_changed");
		if (!set_active_text_if_present (input_device_combo, out)) {
			set_active_text_if_present (input_device_combo, none);
		}
	}
	device_changed ();
}

// Offered when the back end needs no setup, where the rates are not asked of a device.
vector<float>
EngineControl::get_default_sample_rates ()
{
	return vector<float> { 8000.f, 16000.f, 32000.f, 44100.f, 48000.f, 88200.f, 96000.f, 192000.f, 384000.f };
}

vector<uint32_t>
EngineControl::get_default_buffer_sizes ()
{
	return vector<uint32_t> { 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192 };
}

vector<float>
EngineControl::get_sample_rates_for_all_devices ()
{
	boost::shared_ptr<AudioBackend> be = AudioEngine::instance ()->current_backend ();
	// With separate devices the back end is asked about the pair, as the rate has to suit the
	// input and the output together.
	if (be->use_separate_input_and_output_devices ()) {
		return be->available_sample_rates2 (get_input_device_name (), get_output_device_name ());
	}
	return be->available_sample_rates (get_device_name ());
}

vector<uint32_t>
EngineControl::get_buffer_sizes_for_all_devices ()
{
	boost::shared_ptr<AudioBackend> be = AudioEngine::instance ()->current_backend ();
	if (be->use_separate_input_and_output_devices ()) {
		return be->available_buffer_sizes2 (get_input_device_name (), get_output_device_name ());
	}
	return be->available_buffer_sizes (get_device_name ());
}

// Refills the rates and selects one. A running engine's rate comes first, then the session's, then
// the desired one, then the back end's default; where the session's or the default rate is not
// listed, the first entry is taken.
void
EngineControl::set_samplerate_popdown_strings ()
{
	AudioEngine* e = AudioEngine::instance ();
	boost::shared_ptr<AudioBackend> be = e->current_backend ();
	vector<float> const rates =
		backend_setup_required ? get_sample_rates_for_all_devices () : get_default_sample_rates ();
	vector<string> texts;
	string desired;
	for (float r : rates) {
		texts.push_back (SORREL_UI_UTILS::rate_as_string (r));
		// An exact comparison works here: whole numbers up to 16777216 fit a float without
		// rounding, far above any usual rate. If nothing matches, desired stays empty and the
		// default is used.
		if (r == (float) desired_sample_rate) {
			desired = texts.back ();
		}
	}
	set_popdown_strings (sample_rate_combo, texts);
	if (!texts.empty ()) {
		Session* s = ApplicationHooks::instance ()->current_session ();
		if (e->running ()) {
			sample_rate_combo.set_active_text (SORREL_UI_UTILS::rate_as_string (be->sample_rate ()));
		} else if (s) {
			string const t = SORREL_UI_UTILS::rate_as_string (s->nominal_sample_rate ());
			if (!set_active_text_if_present (sample_rate_combo, t)) {
				sample_rate_combo.set_active (0);
			}
		} else if (desired.empty ()) {
			if (!set_active_text_if_present (
				    sample_rate_combo, SORREL_UI_UTILS::rate_as_string (be->default_sample_rate ()))) {
				sample_rate_combo.set_active (0);
			}
		} else {
			sample_rate_combo.set_active_text (desired);
		}
	}
	update_sensitivity ();
}

// Refills the buffer sizes and keeps the user's size if the new device offers it, otherwise falls
// back on the back end's.
void
EngineControl::set_buffersize_popdown_strings ()
{
	boost::shared_ptr<AudioBackend> be = AudioEngine::instance ()->current_backend ();
	vector<uint32_t> sizes;
	// A running server that cannot change its size leaves the list empty; update_sensitivity then
	// turns the combo off.
	if (backend_setup_required) {
		sizes = get_buffer_sizes_for_all_devices ();
	} else if (be->can_change_buffer_size_when_running ()) {
		sizes = get_default_buffer_sizes ();
	}
	vector<string> texts;
	for (uint32_t n : sizes) {
		texts.push_back (bufsize_as_string (n));
	}
	// Taken before the list is replaced, because the combo's text is the only record of the user's
	// choice. The test for an empty text also spares get_buffer_size its message on standard error
	// when nothing was chosen yet.
	uint32_t previous = be->buffer_size ();
	if (!buffer_size_combo.get_active_text ().empty ()) {
		previous = get_buffer_size ();
	}
	set_popdown_strings (buffer_size_combo, texts);
	if (!texts.empty ()) {
		if (contains_value (sizes, previous)) {
			buffer_size_combo.set_active_text (bufsize_as_string (previous));
		} else {
			// The first entry is selected beforehand, so something stays chosen if the size found
			// below is not in the list. With 2048 chosen before, sizes 64 to 512 now on offer and
			// 256 reported by the back end, the result is 256; had it reported 4096, it would be
			// 64.
			buffer_size_combo.set_active (0);
			uint32_t n = be->buffer_size ();
			// A size of 0 means the back end has none set, so the device's default is asked for.
			// With separate devices the input is asked first and the output only if that gives 0
			// too.
			if (n == 0) {
				if (be->use_separate_input_and_output_devices ()) {
					n = be->default_buffer_size (get_input_device_name ());
					if (n == 0) {
						n = be->default_buffer_size (get_output_device_name ());
					}
				} else {
					n = be->default_buffer_size (get_device_name ());
				}
			}
			set_active_text_if_present (buffer_size_combo, bufsize_as_string (n));
		}
		show_buffer_duration ();
	}
	update_sensitivity ();
}

// The list stays empty for a back end without settable periods, and update_sensitivity then turns
// the combo off.
void
EngineControl::set_nperiods_popdown_strings ()
{
	boost::shared_ptr<AudioBackend> be = AudioEngine::instance ()->current_backend ();
	vector<string> texts;
	if (be->can_set_period_size ()) {
		for (uint32_t n : be->available_period_sizes (get_driver ())) {
			texts.push_back (std::to_string (n));
		}
	}
	set_popdown_strings (nperiods_combo, texts);
	if (!texts.empty ()) {
		set_active_text_if_present (nperiods_combo, std::to_string (be->period_size ()));
	}
	update_sensitivity ();
}

// Makes the text that get_buffer_size and show_buffer_duration later read back from its leading
// digits, so a translation has to keep the number in front. 1 gives "1 sample" and 64 gives "64
// samples".
string
EngineControl::bufsize_as_string (uint32_t sz)
{
	/* the GUI's catalogue, not the process's default one */
	return string_compose (g_dngettext (GETTEXT_PACKAGE, "%1 sample", "%1 samples", sz), std::to_string (sz));
}

// Works from the texts of the two combos, not from the back end, so it shows what is chosen even
// when that is not in effect yet.
void
EngineControl::show_buffer_duration ()
{
	// atoi stops at the first character that is not a digit, so "1024 samples" gives 1024; an
	// empty combo gives 0 without a message.
	uint32_t const samples = (uint32_t) atoi (buffer_size_combo.get_active_text ().c_str ());
	uint32_t const rate = (uint32_t) get_rate ();
	if (rate == 0) {
		/* no rate chosen: no duration to tell */
		buffer_size_duration_label.set_text (string ());
		return;
	}
	// The rate times 0.001 is the number of samples in a millisecond. 1024 samples at 48000 Hz
	// give 1024 / 48 = 21.33, shown as (21.3 ms).
	float const ms = samples / (rate * 0.001f);
	char buf[32];
	snprintf (buf, sizeof (buf), _ ("(%.1f ms)"), ms);
	buffer_size_duration_label.set_text (buf);
}

void
EngineControl::sample_rate_changed ()
{
	show_buffer_duration ();
}

// A new size goes straight to the back end only while the engine runs and the back end allows it.
// Otherwise just the shown duration changes here, and the size waits in the combo.
void
EngineControl::buffer_size_changed ()
{
	AudioEngine* e = AudioEngine::instance ();
	boost::shared_ptr<AudioBackend> be = e->current_backend ();
	if (e->running () && be && be->can_change_buffer_size_when_running ()) {
		be->set_buffer_size (get_buffer_size ());
	}
	show_buffer_duration ();
}

void
EngineControl::nperiods_changed ()
{
	show_buffer_duration ();
}

// Sets what can be used from the engine's state, the kind of back end and the lengths of the
// lists. It reads the lists as they stand, so the methods that refill them call it when they have
// finished.
void
EngineControl::update_sensitivity ()
{
	AudioEngine* e = AudioEngine::instance ();
	boost::shared_ptr<AudioBackend> be = e->current_backend ();
	if (!be) {
		start_stop_button.set_sensitive (false);
		return;
	}
	bool const running = e->running ();
	bool const control = backend_setup_required;
	// With separate devices one entry in either list is enough, as the two counts are added before
	// the comparison.
	bool const devices = be->use_separate_input_and_output_devices ()
				     ? get_popdown_string_count (input_device_combo) +
						       get_popdown_string_count (output_device_combo) >
					       0
				     : get_popdown_string_count (device_combo) > 0;

	if (!devices) {
		input_latency.set_sensitive (false);
		output_latency.set_sensitive (false);
		input_channels.set_sensitive (false);
		output_channels.set_sensitive (false);
	} else {
		// The latencies can be edited while the engine runs; the channel counts only while it is
		// stopped.
		input_latency.set_sensitive (true);
		output_latency.set_sensitive (true);
		input_channels.set_sensitive (!running);
		output_channels.set_sensitive (!running);
	}

	if (get_popdown_string_count (buffer_size_combo) == 0) {
		buffer_size_combo.set_sensitive (false);
	} else if (!running) {
		buffer_size_combo.set_sensitive (devices);
	} else if (be->can_change_buffer_size_when_running ()) {
		// While running, a back end we control still needs a device in the list. One that was
		// already running does not, because its device is not chosen here.
		buffer_size_combo.set_sensitive (devices || !control);
	} else {
		buffer_size_combo.set_sensitive (false);
	}

	// The rate is fixed while the engine runs. When it is stopped and no session is loaded, any
	// listed rate may be chosen.
	if (get_popdown_string_count (sample_rate_combo) == 0 || running) {
		sample_rate_combo.set_sensitive (false);
	} else if (!ApplicationHooks::instance ()->current_session ()) {
		sample_rate_combo.set_sensitive (true);
	} else {
		// With a session the rate is open only if a desired rate is set and the combo shows
		// another. With 48000 desired and 44100 shown it can be changed; once it shows 48000 it is
		// locked.
		sample_rate_combo.set_sensitive (desired_sample_rate != 0 &&
						 get_rate () != (float) desired_sample_rate);
	}

	nperiods_combo.set_sensitive (get_popdown_string_count (nperiods_combo) > 0 && !running);

	// Only a back end that the program sets up can be started and stopped here. The update and
	// buffered I/O buttons also need the engine stopped and a back end that supports them.
	if (control) {
		start_stop_button.set_sensitive (true);
		start_stop_button.show ();
		if (running) {
			start_stop_button.set_text ("Stop");
			update_devices_button.set_sensitive (false);
			use_buffered_io_button.set_sensitive (false);
		} else {
			start_stop_button.set_text ("Start");
			update_devices_button.set_sensitive (be->can_request_update_devices ());
			use_buffered_io_button.set_sensitive (be->can_use_buffered_io ());
		}
	} else {
		start_stop_button.set_sensitive (false);
		start_stop_button.hide ();
	}

	// The driver and the devices are locked only when the running engine is one we control. For
	// one set up elsewhere they stay sensitive, though its page gives them no row.
	if (running && control) {
		input_device_combo.set_sensitive (false);
		output_device_combo.set_sensitive (false);
		device_combo.set_sensitive (false);
		driver_combo.set_sensitive (false);
	} else {
		input_device_combo.set_sensitive (true);
		output_device_combo.set_sensitive (true);
		device_combo.set_sensitive (true);
		driver_combo.set_sensitive (be->requires_driver_selection () &&
					    get_popdown_string_count (driver_combo) > 0);
	}

	midi_option_combo.set_sensitive (!running);
}

// Nothing is refilled while push_in_progress is set, so the lists cannot change under settings
// that are being applied.
void
EngineControl::device_list_changed ()
{
	if (push_in_progress) {
		return;
	}
	// Raised for the whole refresh: list_devices leads to device_changed, which would otherwise
	// recall a saved state just because a device was plugged in. While the engine runs the lists
	// are left alone.
	++suppress_changes;
	if (!AudioEngine::instance ()->running ()) {
		list_devices ();
	}
	midi_option_changed ();
	// If the user is on the MIDI page and no MIDI devices are left, the page would be empty, so
	// the dialog goes back to the settings.
	if (notebook.get_current_page () == 2) {
		if (midi_devices.empty ()) {
			notebook.set_current_page (0);
		} else {
			refresh_midi_display (string ());
		}
	}
	--suppress_changes;
}

void
EngineControl::update_devices_button_clicked ()
{
	boost::shared_ptr<AudioBackend> be = AudioEngine::instance ()->current_backend ();
	if (!ui_sensitive () || !be) {
		return;
	}
	// The lists are refreshed only if the back end reports that its update worked.
	if (be->update_devices ()) {
		device_list_changed ();
	}
}

// Sets the rate to prefer when no engine or session decides it; 0 stands for no wish, as
// update_sensitivity reads it.
void
EngineControl::set_desired_sample_rate (uint32_t rate)
{
	desired_sample_rate = rate;
	AudioEngine* e = AudioEngine::instance ();
	// Stopped before the lists are refilled, because a running engine's rate takes precedence in
	// set_samplerate_popdown_strings and the desired one would not be selected.
	if (e->running () && e->sample_rate () != (float) rate) {
		stop_engine (false);
	}
	device_changed ();
}

string
EngineControl::get_backend () const
{
	return const_cast<Gtk::ComboBoxText&> (backend_combo).get_active_text ();
}

// The combo keeps its text after its row is gone, so the text alone could name a driver of an
// earlier back end. Having a parent shows that the current page has a driver row; without one the
// result is empty.
string
EngineControl::get_driver () const
{
	if (driver_combo.get_parent ()) {
		return const_cast<Gtk::ComboBoxText&> (driver_combo).get_active_text ();
	}
	return string ();
}

string
EngineControl::get_device_name () const
{
	return const_cast<Gtk::ComboBoxText&> (device_combo).get_active_text ();
}

string
EngineControl::get_input_device_name () const
{
	return const_cast<Gtk::ComboBoxText&> (input_device_combo).get_active_text ();
}

string
EngineControl::get_output_device_name () const
{
	return const_cast<Gtk::ComboBoxText&> (output_device_combo).get_active_text ();
}

string
EngineControl::get_midi_option () const
{
	return const_cast<Gtk::ComboBoxText&> (midi_option_combo).get_active_text ();
}

// Reads the rate in Hz from the combo's text. "44.1" is below 1000 and becomes 44100, while a
// number from 1000 up is taken as Hz already. An empty text gives 0, which show_buffer_duration
// takes as no rate chosen.
float
EngineControl::get_rate () const
{
	double r = atof (const_cast<Gtk::ComboBoxText&> (sample_rate_combo).get_active_text ().c_str ());
	/* the texts are in kHz */
	if (r < 1000.0) {
		r *= 1000.0;
	}
	return (float) r;
}

// Reads the leading number of the combo's text, so "256 samples" gives 256. Callers must be ready
// for 0, which is returned with a message when the text has no number.
uint32_t
EngineControl::get_buffer_size () const
{
	string const t = const_cast<Gtk::ComboBoxText&> (buffer_size_combo).get_active_text ();
	uint32_t samples;
	if (sscanf (t.c_str (), "%u", &samples) != 1) {
		/* no size offered (a server that cannot change it): none, said once here */
		std::cerr << string_compose (_ ("No buffer size in the text \"%1\""), t) << "\n"
			  << _ ("The buffer size is taken as 0") << std::endl;
		return 0;
	}
	return samples;
}

// 0 means that no period count is chosen, as with a back end that has no list of them.
uint32_t
EngineControl::get_nperiods () const
{
	string const t = const_cast<Gtk::ComboBoxText&> (nperiods_combo).get_active_text ();
	return t.empty () ? 0 : (uint32_t) atoi (t.c_str ());
}

// Comes from the back end and not from the spin button; 0 when there is no back end.
uint32_t
EngineControl::get_input_channels () const
{
	boost::shared_ptr<AudioBackend> be = AudioEngine::instance ()->current_backend ();
	return be ? be->input_channels () : 0;
}

uint32_t
EngineControl::get_output_channels () const
{
	boost::shared_ptr<AudioBackend> be = AudioEngine::instance ()->current_backend ();
	return be ? be->output_channels () : 0;
}

// Read from the adjustment, whose range of 0 to 99999 keeps the conversion to an unsigned number
// from meeting a negative value.
uint32_t
EngineControl::get_input_latency () const
{
	return (uint32_t) input_latency_adjustment.get_value ();
}

uint32_t
EngineControl::get_output_latency () const
{
	return (uint32_t) output_latency_adjustment.get_value ();
}

bool
EngineControl::get_use_buffered_io () const
{
	return use_buffered_io_button.get_active ();
}
