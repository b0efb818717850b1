#include "process_thread_backend.h"

#include <time.h>

namespace SORREL {

ProcessThreadBackend::ProcessThreadBackend (Client& client, std::string const& client_name)
	: PortGraphBackend (client, client_name)
{
}

/* a back end stops its thread in its own destructor, while its loop is still whole */
ProcessThreadBackend::~ProcessThreadBackend ()
{
	stop_process_thread ();
}

int
ProcessThreadBackend::freewheel (bool onoff)
{
	_freewheel = onoff;
	return 0;
}

int
ProcessThreadBackend::start_process_thread ()
{
	release_thread ();
	_sample_time = 0;
	_stop_requested = false;
	_running = true;
	_thread_set = false;
	try {
		_thread = std::thread (&ProcessThreadBackend::main_loop, this);
	} catch (...) {
		_running = false;
		return -1;
	}
	_thread_set = true;
	return 0;
}

void
ProcessThreadBackend::stop_process_thread ()
{
	_stop_requested = true;
	release_thread ();
	_running = false;
}

void
ProcessThreadBackend::release_thread ()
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

void
ProcessThreadBackend::wait_until_started () const
{
	while (!_thread_set.load ()) {
		std::this_thread::yield ();
	}
}

void
ProcessThreadBackend::halted (char const* why)
{
	_running = false;
	_client.halted_callback (why);
}

void
ProcessThreadBackend::publish (samplepos_t sample_time, float dsp_load)
{
	_sample_time.store (sample_time);
	_dsp_load.store (dsp_load);
}

int64_t
ProcessThreadBackend::now_ns ()
{
	struct timespec ts;
	clock_gettime (CLOCK_MONOTONIC, &ts);
	return (int64_t) ts.tv_sec * 1000000000 + ts.tv_nsec;
}

} // namespace SORREL
