/* DummyBackend: the back end "None (Dummy)". A process thread paced in
 * real time by the monotonic clock at the chosen rate and block size,
 * with silent capture ports and discarded playback ports; freewheeling
 * drops the pacing.
 *
 * Set-up from one non-audio thread; start() and stop() block until the
 * thread runs or has ended. */
#pragma once

#include <string>
#include <vector>

#include "process_thread_backend.h"

namespace SORREL {

class DummyBackend : public ProcessThreadBackend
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

private:
	void main_loop () override;

	std::string _device;
	uint32_t _n_inputs = 2;
	uint32_t _n_outputs = 2;
};

} // namespace SORREL
