#include "dummy_backend.h"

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

DummyBackend::DummyBackend (Client& client)
	: _client (client)
{
}

DummyBackend::~DummyBackend ()
{
	stop ();
}

int
DummyBackend::set_sample_rate (float r)
{
	if (running () || !(r >= 8000.f && r <= 768000.f)) {
		return -1;
	}
	_rate = r;
	return 0;
}

int
DummyBackend::set_buffer_size (uint32_t n)
{
	if (running () || n < 8 || n > 8192) {
		return -1;
	}
	_block = n;
	return 0;
}

int
DummyBackend::set_input_channels (uint32_t n)
{
	if (running () || n > 1024) {
		return -1;
	}
	_n_inputs = n;
	return 0;
}

int
DummyBackend::set_output_channels (uint32_t n)
{
	if (running () || n > 1024) {
		return -1;
	}
	_n_outputs = n;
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
	_in_bufs.assign (_n_inputs, std::vector<Sample> (_block, 0.f));
	_out_bufs.assign (_n_outputs, std::vector<Sample> (_block, 0.f));
	_outs_used = 0;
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

Sample*
DummyBackend::output_buffer (uint32_t chn)
{
	if (chn >= _out_bufs.size ()) {
		return nullptr;
	}
	uint32_t used = _outs_used.load (std::memory_order_relaxed);
	while (used <= chn && !_outs_used.compare_exchange_weak (used, chn + 1, std::memory_order_relaxed)) {
	}
	return _out_bufs[chn].data ();
}

Sample const*
DummyBackend::input_buffer (uint32_t chn)
{
	return chn < _in_bufs.size () ? _in_bufs[chn].data () : nullptr;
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
		const uint32_t used = _outs_used.load (std::memory_order_relaxed);
		for (uint32_t c = 0; c < used; ++c) {
			std::fill (_out_bufs[c].begin (), _out_bufs[c].end (), 0.f);
		}
		const int64_t before = now_ns ();
		if (_client.process_callback (_block) != 0) {
			_running = false;
			_client.halted_callback ("the engine's process callback failed");
			return;
		}
		done += _block;
		_sample_time.store (done);
		const int64_t after = now_ns ();
		_dsp_load.store (std::min (100.f, 100.f * (float) (after - before) / (float) period_ns));

		if (_freewheel.load ()) {
			next = after;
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
