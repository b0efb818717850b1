#include "sorrel/latency_measurement.h"

#include <kiln/tsan_lock.h>

#include "sorrel/port.h"
#include "sorrel/port_manager.h"

namespace SORREL {

LatencyMeasurement::LatencyMeasurement (PortManager& m, Glib::Threads::Mutex& process_lock)
	: _manager (m)
	, _process_lock (process_lock)
	, _mtdm (new MTDM)
{
}

LatencyMeasurement::~LatencyMeasurement ()
{
	stop ();
}

int
LatencyMeasurement::prepare ()
{
	if (!_out) {
		_out.reset (new AudioPort ("latency_out", true));
		_in.reset (new AudioPort ("latency_in", false));
	}
	_out->reestablish ();
	_in->reestablish ();
	_ports_ready = _out->port_handle () && _in->port_handle ();
	_prepared_once = _prepared_once || _ports_ready;
	return _ports_ready ? 0 : -1;
}

int
LatencyMeasurement::start ()
{
	if (!_ports_ready || !_out->port_handle () || !_in->port_handle ()) {
		return -1;
	}
	{
		Kiln::TsanLock lm (_process_lock);
		_active.store (false);
	}
	_out->disconnect_all ();
	_in->disconnect_all ();
	if (_output_name.empty () || _input_name.empty () || _out->connect (_output_name) ||
	    _in->connect (_input_name)) {
		return -1;
	}
	Kiln::TsanLock lm (_process_lock);
	_mtdm->reset ();
	_rt_out.store (_out.get ());
	_rt_in.store (_in.get ());
	_active.store (true);
	return 0;
}

void
LatencyMeasurement::stop ()
{
	{
		Kiln::TsanLock lm (_process_lock);
		_active.store (false);
		_rt_out.store (nullptr);
		_rt_in.store (nullptr);
	}
	_last_signal_delay = signal_delay ();
	_ports_ready = false;
	/* the ports go with their connections (unregistered by the manager) */
	_out.reset ();
	_in.reset ();
}

uint32_t
LatencyMeasurement::signal_delay () const
{
	if (!_out || !_in) {
		return _last_signal_delay;
	}
	PortEngine* pe = _manager.port_engine ();
	PortEngine::PortHandle ho = _out->port_handle ();
	PortEngine::PortHandle hi = _in->port_handle ();
	if (!pe || !ho || !hi) {
		return _last_signal_delay;
	}
	return pe->get_latency_range (ho, true).max + pe->get_latency_range (hi, false).max;
}

void
LatencyMeasurement::run (pframes_t nframes)
{
	if (!_active.load (std::memory_order_acquire)) {
		return;
	}
	AudioPort* out = _rt_out.load (std::memory_order_relaxed);
	AudioPort* in = _rt_in.load (std::memory_order_relaxed);
	PortEngine* pe = _manager.port_engine ();
	if (!out || !in || !pe) {
		return;
	}
	PortEngine::PortHandle ho = out->port_handle ();
	float* o = ho ? static_cast<float*> (pe->get_buffer (ho, nframes)) : nullptr;
	float const* i = in->backend_input (nframes);
	_mtdm->process (nframes, i, o);
}

} // namespace SORREL
