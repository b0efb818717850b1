#include "dummy_backend.h"
#include "sorrel/denormals.h"

#include <time.h>

#include <algorithm>
#include <cmath>

namespace SORREL {

namespace {

void
sleep_until_ns (int64_t t)
{
	struct timespec ts;
	ts.tv_sec = t / 1000000000;
	ts.tv_nsec = t % 1000000000;
	while (clock_nanosleep (CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
	}
}

} // namespace

DummyBackend::DummyBackend (Client& client, std::string const& client_name)
	: ProcessThreadBackend (client, client_name)
	, _device (get_standard_device_name (DeviceDefault))
{
	make_physical_ports (_n_inputs, _n_outputs, std::string (), std::string (), _block);
}

DummyBackend::~DummyBackend ()
{
	stop ();
}

std::vector<AudioBackend::DeviceStatus>
DummyBackend::enumerate_devices () const
{
	return std::vector<DeviceStatus> (1, DeviceStatus (get_standard_device_name (DeviceDefault), true));
}

int
DummyBackend::set_device_name (std::string const& d)
{
	if (d != get_standard_device_name (DeviceDefault)) {
		return -1;
	}
	_device = d;
	return 0;
}

std::vector<float>
DummyBackend::available_sample_rates (std::string const&) const
{
	return { 8000.f, 16000.f, 22050.f, 24000.f, 32000.f, 44100.f, 48000.f, 88200.f, 96000.f, 176400.f, 192000.f };
}

std::vector<uint32_t>
DummyBackend::available_buffer_sizes (std::string const&) const
{
	std::vector<uint32_t> sizes;
	for (uint32_t n = min_buffer_size; n <= max_buffer_size; n *= 2) {
		sizes.push_back (n);
	}
	return sizes;
}

int
DummyBackend::set_input_channels (uint32_t n)
{
	if (running () || n > 1024) {
		return -1;
	}
	_n_inputs = n;
	make_physical_ports (_n_inputs, _n_outputs, std::string (), std::string (), _block);
	return 0;
}

int
DummyBackend::set_output_channels (uint32_t n)
{
	if (running () || n > 1024) {
		return -1;
	}
	_n_outputs = n;
	make_physical_ports (_n_inputs, _n_outputs, std::string (), std::string (), _block);
	return 0;
}

int
DummyBackend::start (bool)
{
	if (running ()) {
		return 0;
	}
	return start_process_thread ();
}

int
DummyBackend::stop ()
{
	stop_process_thread ();
	return 0;
}

void
DummyBackend::main_loop ()
{
	wait_until_started ();
	const int64_t period_ns = (int64_t) llrint (1e9 * _block / _rate);
	int64_t next = now_ns ();
	samplepos_t done = 0;

	while (!stop_requested ()) {
		const int64_t before = now_ns ();
		/* while the ports are being changed the block runs without the engine.
		 * The capture ports stay as silent as they were made (nothing but a
		 * device writes them), and no device takes the playback ports. */
		if (cycle_begin ()) {
			apply_denormal_model ();
			const int rv = _client.process_callback (_block);
			cycle_end ();
			if (rv != 0) {
				halted ("the engine's process callback failed");
				return;
			}
		}
		done += _block;
		const int64_t after = now_ns ();
		publish (done, std::min (100.f, 100.f * (float) (after - before) / (float) period_ns));

		if (freewheeling ()) {
			_client.freewheel_idle ();
			next = now_ns ();
			continue;
		}
		if (after - before > period_ns) {
			_client.xrun_callback ();
		}
		/* pace against the start time so rounding does not drift; after a
		 * stall longer than a block, start counting again from now */
		next += period_ns;
		if (after > next + period_ns) {
			next = after;
		}
		sleep_until_ns (next);
	}
}

} // namespace SORREL
