/*
 * Queues short MIDI messages from any number of writers and puts them into the port's backend
 * buffer when a cycle starts. Writers share a mutex that cycle_start does not take, so the cycle
 * never waits for them; the ring buffer alone links the two sides.
 */
#include "sorrel/async_midi_port.h"

#include <algorithm>

#include "sorrel/port_manager.h"

namespace SORREL {

AsyncMidiPort::AsyncMidiPort (std::string const& name, uint32_t queue_size)
	: MidiPort (name, true)
	, _queue (queue_size + 1)
{
}

int
AsyncMidiPort::write (uint8_t const* msg, size_t size, pframes_t timestamp)
{
	// The first byte must be a status byte: bare data bytes and messages over 3 bytes are refused
	// with 0, the same answer a full queue gives.
	if (!msg || size < 1 || size > 3 || !(msg[0] & 0x80)) {
		return 0;
	}
	Event ev = { timestamp, (uint8_t) size, { 0, 0, 0 } };
	std::copy (msg, msg + size, ev.bytes);
	std::lock_guard<std::mutex> lm (_write_lock);
	return _queue.write (&ev, 1) == 1 ? (int) size : 0;
}

void
AsyncMidiPort::cycle_start (pframes_t nframes)
{
	PortEngine::PortHandle h = port_handle ();
	PortEngine* pe = h && _manager ? _manager->port_engine () : nullptr;
	void* buf = pe ? pe->get_buffer (h, nframes) : nullptr;
	if (!buf || nframes == 0) {
		/* not registered: what waits goes out once it is */
		return;
	}
	pe->midi_clear (buf);
	Kiln::RingBuffer<Event>::rw_vector v;
	_queue.get_read_vector (&v);
	pframes_t last = 0;
	uint32_t taken = 0;
	for (int part = 0; part < 2; ++part) {
		for (uint32_t i = 0; i < v.len[part]; ++i) {
			Event const& ev = v.buf[part][i];
			// Times are kept inside the block and in rising order: with 64 frames, queued times
			// 10, 5 and 100 go out at 10, 10 and 63.
			const pframes_t t = std::max (last, std::min (ev.time, nframes - 1));
			if (pe->midi_event_put (buf, t, ev.bytes, ev.size) != 0) {
				/* the buffer is full: the rest goes next cycle */
				_queue.increment_read_idx (taken);
				return;
			}
			last = t;
			++taken;
		}
	}
	_queue.increment_read_idx (taken);
}

} // namespace SORREL
