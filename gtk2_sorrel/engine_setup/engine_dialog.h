/* EngineControl: the audio/MIDI engine set-up dialog ("Audio/MIDI Setup"),
 * behind the "audio-midi-setup" window proxy. Three pages in a notebook
 * without tabs: the settings ("Audio": back end, driver, devices, rate,
 * buffer size, periods, hardware latencies, MIDI system; or, for a server
 * that runs already, only what can be changed while it runs and a
 * connect button), the latency measurement ("Latency") and the MIDI
 * devices ("MIDI"). It pushes the choice to the back end, starts, stops
 * or connects the engine, and keeps every configuration that started
 * without error, per back end, driver and device, in the "AudioMIDISetup"
 * node of the engine configuration. Building it restores and pushes the
 * last active state, so that the start-up can start the engine without
 * showing it.
 *
 * GUI thread only; starting the engine blocks until its process thread
 * runs. The drop-downs' change handlers are blocked while the dialog
 * refills them (SignalBlocker), so every step calls the next itself.
 * Files: engine_dialog.cc (pages, back end and device choice),
 * engine_dialog_states.cc (saved states, pushing and running),
 * engine_dialog_latency.cc (MIDI devices, latency measurement).
 */
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/alignment.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/combobox.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/notebook.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/table.h>

#include "controls/sorrel_button.h"
#include "kiln/scoped_connections.h"

#include "config/sorrel_dialog.h"

class XMLNode;

class EngineControl : public SorrelDialog, public Kiln::ScopedConnectionList
{
public:
	EngineControl ();
	~EngineControl ();

	struct MidiDeviceSetting {
		MidiDeviceSetting (std::string n, bool en, uint32_t inl, uint32_t outl)
			: name (n)
			, enabled (en)
			, input_latency (inl)
			, output_latency (outl)
		{
		}
		std::string name;
		bool enabled;
		uint32_t input_latency;
		uint32_t output_latency;
	};
	typedef std::shared_ptr<MidiDeviceSetting> MidiDeviceSettings;

	struct StateStruct {
		std::string backend;
		std::string driver;
		std::string device;
		std::string input_device;
		std::string output_device;
		float sample_rate = 48000.f;
		uint32_t buffer_size = 1024;
		uint32_t n_periods = 0;
		uint32_t input_latency = 0;
		uint32_t output_latency = 0;
		uint32_t input_channels = 0;
		uint32_t output_channels = 0;
		bool active = false;
		bool use_buffered_io = false;
		std::string midi_option;
		std::vector<MidiDeviceSettings> midi_devices;
		int64_t lru = 0;
	};
	typedef std::shared_ptr<StateStruct> State;

	/* stores the rate the dialog prefers; stops an engine running at
	 * another rate and shows the device's settings again */
	void set_desired_sample_rate (uint32_t rate);

	/* the saved states as the "AudioMIDISetup" node (the caller owns it) */
	XMLNode& get_state ();
	/* reads saved states; true when the active one was shown and pushed */
	bool set_state (XMLNode const&);

	/* pushes the shown settings to the back end; 0 done, 1 a change the
	 * running server cannot make, -1 failure (told on the error stream) */
	int push_state_to_backend (bool start);

	static bool state_sort_cmp (State const& a, State const& b);
	static bool equivalent_states (State const& a, State const& b);

	/* for tests */
	Gtk::Notebook& notebook_ref () { return notebook; }
	Gtk::Table& settings_table_ref () { return settings_table; }
	Gtk::ComboBoxText& backend_combo_ref () { return backend_combo; }
	Gtk::ComboBoxText& driver_combo_ref () { return driver_combo; }
	Gtk::ComboBoxText& sample_rate_combo_ref () { return sample_rate_combo; }
	Gtk::ComboBoxText& buffer_size_combo_ref () { return buffer_size_combo; }
	Gtk::Label& buffer_duration_label_ref () { return buffer_size_duration_label; }
	Gtk::ComboBoxText& nperiods_combo_ref () { return nperiods_combo; }
	Gtk::ComboBoxText& device_combo_ref () { return device_combo; }
	Gtk::ComboBoxText& midi_option_combo_ref () { return midi_option_combo; }
	SorrelWidgets::SorrelButton& midi_devices_button_ref () { return midi_devices_button; }
	Gtk::Table& midi_device_table_ref () { return midi_device_table; }
	std::vector<MidiDeviceSettings>& midi_devices_ref () { return midi_devices; }
	Gtk::SpinButton& input_latency_ref () { return input_latency; }
	Gtk::SpinButton& output_latency_ref () { return output_latency; }
	SorrelWidgets::SorrelButton& start_button_ref () { return start_stop_button; }
	SorrelWidgets::SorrelButton& autostart_button_ref () { return try_autostart_button; }
	SorrelWidgets::SorrelButton& calibrate_button_ref () { return lm_calibrate_button; }
	Gtk::Button& connect_button_ref () { return connect_disconnect_button; }
	Gtk::Button& measure_button_ref () { return lm_measure_button; }
	Gtk::Button& use_results_button_ref () { return lm_use_button; }
	Gtk::Label& measure_label_ref () { return lm_measure_label; }
	Gtk::Label& results_label_ref () { return lm_results; }
	Gtk::ComboBox& lm_output_channel_ref () { return lm_output_channel_combo; }
	Gtk::ComboBox& lm_input_channel_ref () { return lm_input_channel_combo; }
	Gtk::Label& status_label_ref () { return engine_status; }
	std::list<State> const& saved_states () const { return states; }
	std::string get_backend () const;
	float get_rate () const;
	uint32_t get_buffer_size () const;
	static std::string bufsize_as_string (uint32_t);

protected:
	void on_show ();
	void on_map ();
	bool on_delete_event (GdkEventAny*);
	void on_response (int);

private:
	struct ChannelNameCols : public Gtk::TreeModelColumnRecord {
		ChannelNameCols ()
		{
			add (pretty_name);
			add (port_name);
		}
		virtual ~ChannelNameCols () {}
		Gtk::TreeModelColumn<std::string> pretty_name;
		Gtk::TreeModelColumn<std::string> port_name;
	};

	Gtk::Notebook notebook;
	Gtk::Label engine_status;
	Gtk::Table settings_table;
	Gtk::HBox settings_hbox;
	Gtk::VBox settings_vbox;

	Gtk::ComboBoxText backend_combo;
	Gtk::ComboBoxText driver_combo;
	Gtk::ComboBoxText device_combo;
	Gtk::ComboBoxText input_device_combo;
	Gtk::ComboBoxText output_device_combo;
	Gtk::ComboBoxText sample_rate_combo;
	Gtk::ComboBoxText midi_option_combo;
	Gtk::ComboBoxText buffer_size_combo;
	Gtk::Label buffer_size_duration_label;
	Gtk::ComboBoxText nperiods_combo;
	Gtk::Adjustment input_latency_adjustment;
	Gtk::SpinButton input_latency;
	Gtk::Adjustment output_latency_adjustment;
	Gtk::SpinButton output_latency;
	Gtk::Adjustment input_channels_adjustment;
	Gtk::SpinButton input_channels;
	Gtk::Adjustment output_channels_adjustment;
	Gtk::SpinButton output_channels;

	SorrelWidgets::SorrelButton control_app_button;
	SorrelWidgets::SorrelButton midi_devices_button;
	SorrelWidgets::SorrelButton start_stop_button;
	SorrelWidgets::SorrelButton update_devices_button;
	SorrelWidgets::SorrelButton use_buffered_io_button;
	SorrelWidgets::SorrelButton try_autostart_button;
	Gtk::Button connect_disconnect_button;

	ChannelNameCols lm_output_channel_cols;
	Glib::RefPtr<Gtk::ListStore> lm_output_channel_list;
	Gtk::ComboBox lm_output_channel_combo;
	ChannelNameCols lm_input_channel_cols;
	Glib::RefPtr<Gtk::ListStore> lm_input_channel_list;
	Gtk::ComboBox lm_input_channel_combo;
	Gtk::Label lm_measure_label;
	Gtk::Button lm_measure_button;
	Gtk::Button lm_use_button;
	Gtk::Button lm_back_button;
	SorrelWidgets::SorrelButton lm_calibrate_button;
	Gtk::Label lm_title;
	Gtk::Label lm_preamble;
	Gtk::Label lm_results;
	Gtk::Table lm_table;
	Gtk::VBox lm_vbox;
	bool measurement_result_ready;
	bool measurement_running;

	Gtk::VBox midi_vbox;
	Gtk::Button midi_back_button;
	Gtk::Table midi_device_table;

	int suppress_changes;
	uint32_t push_in_progress;
	uint32_t desired_sample_rate;
	bool engine_started_once;
	bool device_change_pending;
	bool midi_latencies_settable;
	std::vector<MidiDeviceSettings> midi_devices;
	std::list<State> states;
	bool backend_setup_required;
	uint32_t signal_block_depth;
	std::vector<sigc::connection> change_connections;
	sigc::connection measurement_poll;
	sigc::connection calibrate_connection;
	Kiln::ScopedConnection running_connection;
	Kiln::ScopedConnectionList stopped_connection;
	Kiln::ScopedConnection devicelist_connection;
	MidiDeviceSettings measured_midi_device;
	sigc::connection latency_back_connection;

	/* blocks the drop-downs' change handlers while it lives */
	struct SignalBlocker {
		SignalBlocker (EngineControl& e, const char* reason);
		~SignalBlocker ();
		EngineControl& ec;
	};

	/* pages (engine_dialog.cc) */
	void build_notebook ();
	void build_full_control_notebook ();
	void build_no_control_notebook ();
	void config_parameter_changed (std::string const&);
	void parameter_changed () {}
	void configure_midi_devices ();
	bool print_channel_count (Gtk::SpinButton*);

	/* back end, driver and device (engine_dialog.cc) */
	void connect_changed_signals ();
	void block_changed_signals ();
	void unblock_changed_signals ();
	void backend_changed ();
	void driver_changed ();
	void device_changed ();
	void input_device_changed ();
	void output_device_changed ();
	void list_devices ();
	void device_list_changed ();
	void update_devices_button_clicked ();
	bool set_driver_popdown_strings ();
	bool set_device_popdown_strings ();
	bool set_input_device_popdown_strings ();
	bool set_output_device_popdown_strings ();
	std::string get_default_device (std::string const& current, std::vector<std::string> const& names);
	void set_samplerate_popdown_strings ();
	void set_buffersize_popdown_strings ();
	void set_nperiods_popdown_strings ();
	std::vector<float> get_default_sample_rates ();
	std::vector<uint32_t> get_default_buffer_sizes ();
	std::vector<float> get_sample_rates_for_all_devices ();
	std::vector<uint32_t> get_buffer_sizes_for_all_devices ();
	void show_buffer_duration ();
	void sample_rate_changed ();
	void buffer_size_changed ();
	void nperiods_changed ();
	void update_sensitivity ();
	std::string get_driver () const;
	std::string get_device_name () const;
	std::string get_input_device_name () const;
	std::string get_output_device_name () const;
	std::string get_midi_option () const;
	uint32_t get_nperiods () const;
	uint32_t get_input_channels () const;
	uint32_t get_output_channels () const;
	uint32_t get_input_latency () const;
	uint32_t get_output_latency () const;
	bool get_use_buffered_io () const;

	/* saved states (engine_dialog_states.cc) */
	State get_matching_state (std::string const& backend);
	State get_matching_state (std::string const& backend, std::string const& driver, std::string const& device);
	State get_matching_state (std::string const& backend, std::string const& driver, std::string const& input,
				  std::string const& output);
	State get_saved_state_for_currently_displayed_backend_and_device ();
	State save_state ();
	void store_state (State);
	bool set_current_state (State const&);
	void set_default_state ();
	void maybe_display_saved_state ();

	/* running the engine (engine_dialog_states.cc) */
	void post_push ();
	bool start_engine ();
	bool stop_engine (bool for_latency);
	void start_stop_button_clicked ();
	void connect_disconnect_click ();
	void engine_running ();
	void engine_stopped ();
	void try_autostart_button_clicked ();
	void use_buffered_io_button_clicked ();
	void control_app_button_clicked ();
	void manage_control_app_sensitivity ();
	void show_backend_error ();

	/* MIDI devices (engine_dialog_latency.cc) */
	void update_midi_options ();
	void midi_option_changed ();
	void setup_midi_tab_for_backend ();
	void refresh_midi_display (std::string const& focus);
	void midi_device_enabled_toggled (SorrelWidgets::SorrelButton*, MidiDeviceSettings);
	void midi_latency_adjustment_changed (Gtk::Adjustment*, MidiDeviceSettings, bool for_input);

	/* latency measurement (engine_dialog_latency.cc) */
	void calibrate_audio_latency ();
	void calibrate_midi_latency (MidiDeviceSettings);
	void on_switch_page (GtkNotebookPage*, guint page_num);
	void enable_latency_tab ();
	void disable_latency_tab ();
	void latency_button_clicked ();
	void start_latency_detection ();
	void end_latency_detection ();
	bool check_audio_latency_measurement ();
	bool check_midi_latency_measurement ();
	void use_latency_button_clicked ();
	void latency_back_button_clicked ();
	void set_results_text (std::string const&);
};
