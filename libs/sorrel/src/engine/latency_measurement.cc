/*
 * Measures a round trip by sending a test signal out of one port and reading it back on another,
 * as audio or as MIDI. prepare () has to succeed before start (), which connects the chosen pair
 * and hands it to run () through the _rt_ fields. Those fields change only under the process lock,
 * which the cycle calling run () holds. stop () drops the ports, so another measurement begins
 * with prepare () again.
 */
#include "sorrel/latency_measurement.h"

#include <kiln/tsan_lock.h>

#include "sorrel/midi_port.h"
#include "sorrel/port.h"
#include "sorrel/port_manager.h"

namespace SORREL {

LatencyMeasurement::LatencyMeasurement (PortManager& m, Glib::Threads::Mutex& process_lock)
	: _manager (m)
	, _process_lock (process_lock)
	, _mtdm (new MTDM)
	, _mididm (new MIDIDM)
{
}

LatencyMeasurement::~LatencyMeasurement ()
{
	stop ();
}

int
LatencyMeasurement::prepare ()
{
	// The four ports are made and reset together, so testing one is enough. Later calls only
	// re-establish them.
	if (!_out) {
		_out = make_port<AudioPort> ("latency_out", true);
		_in = make_port<AudioPort> ("latency_in", false);
		_midi_out = make_port<MidiPort> ("latency_midi_out", true);
		_midi_in = make_port<MidiPort> ("latency_midi_in", false);
	}
	for (Port* p : { (Port*) _out.get (), (Port*) _in.get (), (Port*) _midi_out.get (), (Port*) _midi_in.get () }) {
		p->reestablish ();
	}
	_ports_ready =
		_out->port_handle () && _in->port_handle () && _midi_out->port_handle () && _midi_in->port_handle ();
	_prepared_once = _prepared_once || _ports_ready;
	return _ports_ready ? 0 : -1;
}

int
LatencyMeasurement::start (bool midi)
{
	if (!_ports_ready) {
		return -1;
	}
	Port* out = midi ? _midi_out.get () : (Port*) _out.get ();
	Port* in = midi ? _midi_in.get () : (Port*) _in.get ();
	if (!out->port_handle () || !in->port_handle ()) {
		return -1;
	}
	{
		// run () is made idle before any connection changes. The lock is then released, so cycles
		// go on while the ports are reconnected, and a failed connect leaves the measurement
		// inactive.
		Kiln::TsanLock lm (_process_lock);
		_active.store (false);
	}
	for (Port* p : { (Port*) _out.get (), (Port*) _in.get (), (Port*) _midi_out.get (), (Port*) _midi_in.get () }) {
		p->disconnect_all ();
	}
	if (_output_name.empty () || _input_name.empty () || out->connect (_output_name) || in->connect (_input_name)) {
		return -1;
	}
	Kiln::TsanLock lm (_process_lock);
	if (midi) {
		_mididm->reset ();
	} else {
		_mtdm->reset ();
	}
	_rt_out = out;
	_rt_in = in;
	_rt_midi = midi;
	_active.store (true);
	return 0;
}

void
LatencyMeasurement::stop ()
{
	{
		Kiln::TsanLock lm (_process_lock);
		_active.store (false);
		_rt_out = nullptr;
		_rt_in = nullptr;
	}
	// Taken while the ports still exist, since the latency ranges are read through their handles.
	// _rt_midi is kept so that the right pair is asked.
	_last_signal_delay = signal_delay ();
	_ports_ready = false;
	/* the ports go with their connections (unregistered by the manager) */
	_out.reset ();
	_in.reset ();
	_midi_out.reset ();
	_midi_in.reset ();
}

uint32_t
LatencyMeasurement::signal_delay () const
{
	Port* out = _rt_midi ? _midi_out.get () : (Port*) _out.get ();
	Port* in = _rt_midi ? _midi_in.get () : (Port*) _in.get ();
	if (!out || !in) {
		return _last_signal_delay;
	}
	PortEngine* pe = _manager.port_engine ();
	PortEngine::PortHandle ho = out->port_handle ();
	PortEngine::PortHandle hi = in->port_handle ();
	if (!pe || !ho || !hi) {
		return _last_signal_delay;
	}
	// The upper bounds of both ranges add up: 256 and 512 samples give 768.
	return pe->get_latency_range (ho, true).max + pe->get_latency_range (hi, false).max;
}

void
LatencyMeasurement::run (pframes_t nframes)
{
	/* set under the process lock, which this cycle holds */
	if (!_active.load (std::memory_order_acquire) || !_rt_out || !_rt_in) {
		return;
	}
	PortEngine* pe = _manager.port_engine ();
	PortEngine::PortHandle ho = _rt_out->port_handle ();
	PortEngine::PortHandle hi = _rt_in->port_handle ();
	if (!pe || !ho || !hi) {
		return;
	}
	void* o = pe->get_buffer (ho, nframes);
	void* i = pe->get_buffer (hi, nframes);
	if (_rt_midi) {
		_mididm->process (nframes, *pe, i, o);
	} else {
		_mtdm->process (nframes, static_cast<float const*> (i), static_cast<float*> (o));
	}
}

} // namespace SORREL
