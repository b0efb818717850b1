/* DummyBackend: the back end "None (Dummy)". A process thread paced in
 * real time by the monotonic clock at the chosen rate and block size,
 * with silent capture ports and discarded playback ports; freewheeling
 * drops the pacing.
 *
 * Set-up from one non-audio thread; start() and stop() block until the
 * thread runs or has ended. */
#pragma once

#include <atomic>
#include <thread>
#include <vector>

#include "port_graph_backend.h"

namespace SORREL {

class DummyBackend : public PortGraphBackend
{
public:
	DummyBackend (Client& client, std::string const& client_name);
	~DummyBackend () override;

	static const char* backend_name () { return "None (Dummy)"; }

	std::string name () const override { return backend_name (); }

	std::vector<DeviceStatus> enumerate_devices () const override;
	std::string device_name () const override { return _device; }
	int set_device_name (std::string const&) override;
	std::vector<float> available_sample_rates (std::string const&) const override;
	std::vector<uint32_t> available_buffer_sizes (std::string const&) const override;
	bool can_change_systemic_latency_when_running () const override { return true; }

	int set_input_channels (uint32_t) override;
	int set_output_channels (uint32_t) override;
	uint32_t input_channels () const override { return _n_inputs; }
	uint32_t output_channels () const override { return _n_outputs; }

	int start (bool for_latency_measurement) override;
	int stop () override;
	bool running () const override { return _running.load (); }

	int freewheel (bool onoff) override;
	bool freewheeling () const override { return _freewheel.load (); }

	samplepos_t sample_time () const override { return _sample_time.load (); }
	float dsp_load () const override { return _dsp_load.load (); }

private:
	void main_loop ();
	void release_thread ();

	std::string _device;
	uint32_t _n_inputs = 2;
	uint32_t _n_outputs = 2;

	std::thread _thread;
	std::atomic<bool> _thread_set { false };
	std::atomic<bool> _running { false };
	std::atomic<bool> _stop_requested { false };
	std::atomic<bool> _freewheel { false };
	std::atomic<samplepos_t> _sample_time { 0 };
	std::atomic<float> _dsp_load { 0.f };
};

} // namespace SORREL
