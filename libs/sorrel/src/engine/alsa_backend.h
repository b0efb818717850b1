/* AlsaBackend: the back end "ALSA": a capture and a playback PCM (either
 * may be "None"), hw or plughw devices of the sound cards and the PCMs the
 * ALSA configuration names, run by a process thread of its own that reads
 * a period, runs the engine and writes a period. An xrun restarts both
 * devices and is told to the engine.
 *
 * Set-up from one non-audio thread; start() opens and negotiates the
 * devices and returns once the thread runs, stop() joins it. */
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "alsa_pcm.h"
#include "alsa_seq_midi.h"
#include "process_thread_backend.h"

namespace SORREL {

class AlsaBackend : public ProcessThreadBackend
{
public:
	AlsaBackend (Client& client, std::string const& client_name);
	~AlsaBackend () override;

	static const char* backend_name () { return "ALSA"; }
	std::string name () const override { return backend_name (); }
	bool is_realtime () const override { return true; }

	/* (shown name, ALSA PCM name) of the cards' hw and plughw devices and
	 * of the PCMs the configuration announces, for one direction */
	static std::vector<std::pair<std::string, std::string>> device_list (bool capture);
	/* the ALSA PCM name behind a shown name (a PCM name stays itself) */
	static std::string pcm_name (std::string const& shown);
	/* a PCM that ends in the "null" plug-in, which takes and gives every
	 * period at once: nothing that runs on it is paced */
	static bool never_blocks (std::string const& pcm);

	bool use_separate_input_and_output_devices () const override { return true; }
	std::vector<DeviceStatus> enumerate_devices () const override;
	std::vector<DeviceStatus> enumerate_input_devices () const override;
	std::vector<DeviceStatus> enumerate_output_devices () const override;
	std::string device_name () const override;
	std::string input_device_name () const override { return _input_device; }
	std::string output_device_name () const override { return _output_device; }
	int set_device_name (std::string const&) override;
	int set_input_device_name (std::string const&) override;
	int set_output_device_name (std::string const&) override;
	bool can_request_update_devices () const override { return true; }
	bool update_devices () override;

	std::vector<float> available_sample_rates (std::string const& device) const override;
	std::vector<uint32_t> available_buffer_sizes (std::string const& device) const override;
	float default_sample_rate () const override { return 48000.f; }
	uint32_t default_buffer_size (std::string const&) const override { return 1024; }
	bool can_set_period_size () const override { return true; }
	std::vector<uint32_t> available_period_sizes (std::string const&) const override { return { 2, 3, 4 }; }
	int set_period_size (uint32_t) override;
	uint32_t period_size () const override { return _nperiods; }
	bool can_change_systemic_latency_when_running () const override { return true; }
	/* as a sound card's driver gives them: a period on the way in, the
	 * periods queued ahead of the one being written on the way out */
	uint32_t device_capture_latency () const override { return _block + systemic_input_latency (); }
	uint32_t device_playback_latency () const override
	{
		return (_nperiods > 1 ? _nperiods - 1 : 1) * _block + systemic_output_latency ();
	}
	uint32_t systemic_hw_input_latency () const override { return 0; }
	uint32_t systemic_hw_output_latency () const override { return 0; }

	int set_input_channels (uint32_t) override;
	int set_output_channels (uint32_t) override;
	uint32_t input_channels () const override { return _n_inputs; }
	uint32_t output_channels () const override { return _n_outputs; }

	/* MIDI devices through the ALSA sequencer */
	static const char* sequencer_option () { return "ALSA Sequencer"; }
	std::vector<std::string> enumerate_midi_options () const override;
	std::vector<DeviceStatus> enumerate_midi_devices () const override;
	int set_midi_device_enabled (std::string const&, bool) override;
	bool midi_device_enabled (std::string const&) const override;
	bool can_set_systemic_midi_latencies () const override { return true; }
	int set_systemic_midi_input_latency (std::string const&, uint32_t) override;
	int set_systemic_midi_output_latency (std::string const&, uint32_t) override;
	uint32_t systemic_midi_input_latency (std::string const&) const override;
	uint32_t systemic_midi_output_latency (std::string const&) const override;

	int start (bool for_latency_measurement) override;
	int stop () override;

private:
	void main_loop () override;
	bool device_is_none (std::string const& d) const
	{
		return d.empty () || d == get_standard_device_name (DeviceNone);
	}

	std::string _input_device;
	std::string _output_device;
	uint32_t _nperiods = 2;
	/* channel counts asked for (0: all the device has) and run with */
	uint32_t _want_inputs = 0;
	uint32_t _want_outputs = 0;
	uint32_t _n_inputs = 0;
	uint32_t _n_outputs = 0;
	size_t _devices_seen = 0;

	struct MidiDeviceSettings {
		bool enabled = false;
		uint32_t input_latency = 0;
		uint32_t output_latency = 0;
	};
	std::map<std::string, MidiDeviceSettings> _midi_settings;
	AlsaSeqMidi _midi;
	std::vector<GraphPort*> _midi_in_ports;
	std::vector<GraphPort*> _midi_out_ports;
	int start_midi ();
	void stop_midi ();

	AlsaPcm _capture;
	AlsaPcm _playback;
	std::vector<std::vector<float>> _silence;
};

} // namespace SORREL
