/* EngineControl: the audio/MIDI engine set-up dialog ("Audio/MIDI Setup"),
 * behind the "audio-midi-setup" window proxy. It lists the engine's back
 * ends, their drivers, devices, rates and buffer sizes, pushes the choice
 * to the back end and starts or stops the engine, and keeps every
 * configuration that started without error, per back end, driver and
 * device, in the "AudioMIDISetup" node of the engine configuration.
 * Building it restores and pushes the last active state, so that the
 * start-up can start the engine without showing it.
 *
 * GUI thread only; starting the engine blocks until its process thread
 * runs. The drop-downs' change handlers are blocked while the dialog
 * refills them (SignalBlocker), so every step calls the next itself.
 */
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/table.h>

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
		std::vector<std::shared_ptr<MidiDeviceSetting> > midi_devices;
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

	/* pushes the shown settings to the back end; 0 done, -1 failure (told
	 * on the error stream) */
	int push_state_to_backend (bool start);

	/* for tests */
	Gtk::ComboBoxText& backend_combo_ref () { return backend_combo; }
	Gtk::ComboBoxText& sample_rate_combo_ref () { return sample_rate_combo; }
	Gtk::ComboBoxText& buffer_size_combo_ref () { return buffer_size_combo; }
	Gtk::ComboBoxText& device_combo_ref () { return device_combo; }
	Gtk::Button& start_button_ref () { return start_stop_button; }
	Gtk::Label& status_label_ref () { return engine_status; }
	std::list<State> const& saved_states () const { return states; }

protected:
	void on_show ();
	bool on_delete_event (GdkEventAny*);

private:
	Gtk::Label engine_status;
	Gtk::Table settings_table;
	Gtk::VBox settings_page;
	Gtk::ComboBoxText backend_combo;
	Gtk::ComboBoxText driver_combo;
	Gtk::ComboBoxText device_combo;
	Gtk::ComboBoxText sample_rate_combo;
	Gtk::ComboBoxText midi_option_combo;
	Gtk::ComboBoxText buffer_size_combo;
	Gtk::Label buffer_size_duration_label;
	Gtk::Adjustment input_latency_adjustment;
	Gtk::SpinButton input_latency;
	Gtk::Adjustment output_latency_adjustment;
	Gtk::SpinButton output_latency;
	Gtk::Button start_stop_button;
	Gtk::Button update_devices_button;

	uint32_t desired_sample_rate;
	int suppress_changes;
	std::list<State> states;
	uint32_t signal_block_depth;
	std::vector<sigc::connection> change_connections;

	/* blocks the drop-downs' change handlers while it lives */
	struct SignalBlocker {
		SignalBlocker (EngineControl& e);
		~SignalBlocker ();
		EngineControl& ec;
	};

	void connect_changed_signals ();
	void block_changed_signals ();
	void unblock_changed_signals ();

	void set_default_state ();
	void backend_changed ();
	void driver_changed ();
	void device_changed ();
	void sample_rate_changed ();
	void buffer_size_changed ();
	void show_buffer_duration ();
	void update_sensitivity ();
	void update_devices_button_clicked ();
	void start_stop_button_clicked ();
	void engine_running ();
	void engine_stopped ();

	State get_matching_state (std::string const& backend, std::string const& driver, std::string const& device);
	State get_saved_state_for_currently_displayed_backend_and_device ();
	State save_state ();
	void store_state (State);
	bool set_current_state (State const&);
	float get_rate () const;
	uint32_t get_buffer_size () const;
};
