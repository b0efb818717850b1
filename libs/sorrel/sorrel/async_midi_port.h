/* AsyncMidiPort: a MIDI output that other threads write to. What is
 * written goes into a queue without waiting on the process thread, which
 * puts it into the port's buffer at the start of its next cycle, in the
 * order written. What does not fit into one cycle's buffer waits for the
 * next; nothing is dropped once write() took it.
 *
 * write() from any non-audio thread (writers are serialised among
 * themselves, never against the process thread); cycle_start() from the
 * process thread only (no allocation, no lock). */
#pragma once

#include <mutex>

#include <kiln/ringbuffer.h>

#include "sorrel/midi_port.h"

namespace SORREL {

class AsyncMidiPort : public MidiPort
{
public:
	/* room for at least that many messages waiting at once */
	explicit AsyncMidiPort (std::string const& name, uint32_t queue_size = 1024);

	/* One channel or system message of 1 to 3 bytes, a status byte
	 * first, at that sample offset into the next cycle (clamped to the
	 * cycle, and never before what was written earlier). The bytes
	 * written: size, or 0 for what is no such message or when the queue
	 * is full. */
	int write (uint8_t const* msg, size_t size, pframes_t timestamp);

	/* process thread: the port's buffer is emptied and takes what waits */
	void cycle_start (pframes_t nframes);

private:
	struct Event {
		pframes_t time;
		uint8_t size;
		uint8_t bytes[3];
	};
	Kiln::RingBuffer<Event> _queue;
	std::mutex _write_lock;
};

} // namespace SORREL
