#include "dummy_backend.h"
#include "sorrel/denormals.h"

#include <time.h>

#include <algorithm>
#include <cmath>

namespace SORREL {

namespace {

int64_t
now_ns ()
{
	struct timespec ts;
	clock_gettime (CLOCK_MONOTONIC, &ts);
	return (int64_t) ts.tv_sec * 1000000000 + ts.tv_nsec;
}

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
	: PortGraphBackend (client, client_name)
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
	/* a thread that halted by itself is still to be joined */
	release_thread ();
	_sample_time = 0;
	_stop_requested = false;
	_running = true;
	_thread_set = false;
	try {
		_thread = std::thread (&DummyBackend::main_loop, this);
	} catch (...) {
		_running = false;
		return -1;
	}
	_thread_set = true;
	return 0;
}

int
DummyBackend::stop ()
{
	_stop_requested = true;
	release_thread ();
	_running = false;
	return 0;
}

void
DummyBackend::release_thread ()
{
	if (!_thread.joinable ()) {
		return;
	}
	if (_thread.get_id () == std::this_thread::get_id ()) {
		/* called from the process thread itself (its halt notice or a
		 * block): it returns once the call is done */
		_thread.detach ();
	} else {
		_thread.join ();
	}
}

int
DummyBackend::freewheel (bool onoff)
{
	_freewheel = onoff;
	return 0;
}

void
DummyBackend::main_loop ()
{
	/* not before start() holds this thread: a halt notice may start again */
	while (!_thread_set.load ()) {
		std::this_thread::yield ();
	}
	const int64_t period_ns = (int64_t) llrint (1e9 * _block / _rate);
	int64_t next = now_ns ();
	samplepos_t done = 0;

	while (!_stop_requested.load ()) {
		const int64_t before = now_ns ();
		/* while the ports are being changed the block runs without the engine.
		 * The capture ports stay as silent as they were made (nothing but a
		 * device writes them), and no device takes the playback ports. */
		if (cycle_begin ()) {
			apply_denormal_model ();
			const int rv = _client.process_callback (_block);
			cycle_end ();
			if (rv != 0) {
				_running = false;
				_client.halted_callback ("the engine's process callback failed");
				return;
			}
		}
		done += _block;
		_sample_time.store (done);
		const int64_t after = now_ns ();
		_dsp_load.store (std::min (100.f, 100.f * (float) (after - before) / (float) period_ns));

		if (_freewheel.load ()) {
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
