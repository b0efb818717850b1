/*
 * Carries MIDI messages between other threads and the process cycle through ring buffers, with one
 * class for each direction. On the output side write() queues messages, cycle_start() moves them
 * into the port's buffer, and rt_put() appends to that same buffer, so it works only after
 * cycle_start() has found one. On the input side rt_serve() queues what arrived and wakes the
 * reader, which fetches one message at a time with read().
 */
#include "sorrel/async_midi_port.h"

#include <algorithm>

#include "sorrel/port_manager.h"

namespace SORREL {

AsyncMidiPort::AsyncMidiPort (std::string const& name, uint32_t queue_size, bool sysex)
	: MidiPort (name, true)
	, _queue (queue_size + 1)
	, _sysex (sysex)
{
}

AsyncMidiPort::~AsyncMidiPort ()
{
	/* no cycle may reach the derived part once it is gone */
	set_served (false);
}

bool
AsyncMidiPort::acceptable (uint8_t const* msg, size_t size) const
{
	if (!msg || size < 1 || !(msg[0] & 0x80)) {
		return false;
	}
	if (size <= 3) {
		return true;
	}
	return _sysex && size <= max_sysex && msg[0] == 0xf0 && msg[size - 1] == 0xf7;
}

int
AsyncMidiPort::write (uint8_t const* msg, size_t size, pframes_t timestamp)
{
	if (!acceptable (msg, size)) {
		return 0;
	}
	Event ev = { timestamp, (uint8_t) size, {} };
	std::copy (msg, msg + size, ev.bytes);
	// Writers take turns here; cycle_start() reads the queue without this lock, so the cycle never
	// waits for a writer.
	std::lock_guard<std::mutex> lm (_write_lock);
	// A full queue gives 0, just as a refused message does.
	return _queue.write (&ev, 1) == 1 ? (int) size : 0;
}

void
AsyncMidiPort::cycle_start (pframes_t nframes)
{
	PortEngine::PortHandle h = port_handle ();
	PortEngine* pe = h && _manager ? _manager->port_engine () : nullptr;
	void* buf = pe ? pe->get_buffer (h, nframes) : nullptr;
	// Cleared before the early return, so that rt_put() refuses in a cycle without a buffer and
	// cannot write into the last one.
	_rt_buf = nullptr;
	_rt_last = 0;
	if (!buf || nframes == 0) {
		/* not registered: what waits goes out once it is */
		return;
	}
	pe->midi_clear (buf);
	_rt_buf = buf;
	_rt_frames = nframes;
	// The position of this block's first sample; from the next line on _parsed_clock stands at the
	// block's end.
	const samplepos_t clock = _parsed_clock;
	_parsed_clock += nframes;
	Kiln::RingBuffer<Event>::rw_vector v;
	_queue.get_read_vector (&v);
	pframes_t last = 0;
	uint32_t taken = 0;
	for (int part = 0; part < 2; ++part) {
		for (uint32_t i = 0; i < v.len[part]; ++i) {
			Event const& ev = v.buf[part][i];
			// Times are held inside the block and never run backwards: with 256 frames, events at
			// 300 and then 10 both go out at 255.
			const pframes_t t = std::max (last, std::min (ev.time, nframes - 1));
			if (pe->midi_event_put (buf, t, ev.bytes, ev.size) != 0) {
				/* the buffer is full: the rest goes next cycle */
				_queue.increment_read_idx (taken);
				_rt_last = last;
				return;
			}
			_self_parser.feed (ev.bytes, ev.size, clock + t);
			last = t;
			++taken;
		}
	}
	_queue.increment_read_idx (taken);
	_rt_last = last;
}

bool
AsyncMidiPort::rt_put (uint8_t const* msg, size_t size, pframes_t timestamp)
{
	PortEngine::PortHandle h = port_handle ();
	PortEngine* pe = h && _manager ? _manager->port_engine () : nullptr;
	if (!_rt_buf || !pe || !acceptable (msg, size)) {
		return false;
	}
	const pframes_t t = std::max (_rt_last, std::min (timestamp, _rt_frames - 1));
	if (pe->midi_event_put (_rt_buf, t, msg, size) != 0) {
		return false;
	}
	// Counts back from the block's end: with _parsed_clock at 512, 256 frames and t at 10, the
	// parser is told 266.
	_self_parser.feed (msg, size, _parsed_clock - _rt_frames + t);
	_rt_last = t;
	return true;
}

AsyncMidiInput::AsyncMidiInput (std::string const& name, uint32_t queue_size)
	: MidiPort (name, false)
	, _queue (queue_size + 1)
{
}

AsyncMidiInput::~AsyncMidiInput ()
{
	set_served (false);
}

void
AsyncMidiInput::set_wake (WakeFunction f, void* arg)
{
	_wake = f;
	_wake_arg = arg;
}

size_t
AsyncMidiInput::read (uint8_t* buf)
{
	Event ev;
	if (_queue.read (&ev, 1) != 1) {
		return 0;
	}
	std::copy (ev.bytes, ev.bytes + ev.size, buf);
	return ev.size;
}

void
AsyncMidiInput::rt_serve (pframes_t nframes)
{
	PortEngine::PortHandle h = port_handle ();
	PortEngine* pe = h && _manager ? _manager->port_engine () : nullptr;
	void* buf = pe ? pe->get_buffer (h, nframes) : nullptr;
	if (!buf) {
		return;
	}
	const uint32_t n = pe->get_midi_event_count (buf);
	uint32_t taken = 0;
	for (uint32_t i = 0; i < n; ++i) {
		pframes_t t;
		size_t size;
		uint8_t const* data;
		// Events skipped here are not counted in _dropped, which counts those the full queue
		// refused.
		if (pe->midi_event_get (t, size, &data, buf, i) != 0 || size == 0 || size > max_size) {
			continue;
		}
		Event ev;
		ev.size = (uint8_t) size;
		std::copy (data, data + size, ev.bytes);
		if (_queue.write (&ev, 1) == 1) {
			++taken;
		} else {
			_dropped.fetch_add (1, std::memory_order_relaxed);
		}
	}
	// One wake-up covers the whole block, so the reader has to call read() until it returns 0.
	if (taken && _wake) {
		_wake (_wake_arg);
	}
}

} // namespace SORREL
