/* AsyncMidiPort: a MIDI output that other threads write to. What is
 * written goes into a queue without waiting on the process thread, which
 * puts it into the port's buffer at the start of its next cycle, in the
 * order written. What does not fit into one cycle's buffer waits for the
 * next; nothing is dropped once write() took it.
 *
 * write() from any non-audio thread (writers are serialised among
 * themselves, never against the process thread); cycle_start() and
 * rt_put() from the process thread only (no allocation, no lock).
 *
 * The port also parses what it sends with a parser of its own, in the
 * process thread, stamped with the samples of the cycles it has seen
 * plus the message's offset: a tracer listens to it without lending the
 * port a parser. */
#pragma once

#include <atomic>
#include <mutex>

#include <kiln/ringbuffer.h>
#include <notewire/parser.h>

#include "sorrel/midi_port.h"

namespace SORREL {

class AsyncMidiPort : public MidiPort
{
public:
	/* the longest system exclusive message a port takes */
	static constexpr size_t max_sysex = 16;

	/* room for at least that many messages waiting at once; with sysex,
	 * whole system exclusive messages (0xF0 ... 0xF7) of up to max_sysex
	 * bytes are taken as well */
	explicit AsyncMidiPort (std::string const& name, uint32_t queue_size = 1024, bool sysex = false);
	~AsyncMidiPort () override;

	/* One channel or system message of 1 to 3 bytes, a status byte
	 * first (or a whole system exclusive message on a port that takes
	 * them), at that sample offset into the next cycle (clamped to the
	 * cycle, and never before what was written earlier). The bytes
	 * written: size, or 0 for what is no such message or when the queue
	 * is full. */
	int write (uint8_t const* msg, size_t size, pframes_t timestamp);

	/* process thread: the port's buffer is emptied and takes what waits */
	void cycle_start (pframes_t nframes);
	/* process thread, after cycle_start in the same cycle: one message
	 * straight into this cycle's buffer, never before what is there
	 * already. False when the port has no buffer or the buffer is full. */
	bool rt_put (uint8_t const* msg, size_t size, pframes_t timestamp);

	/* what the port sends, message by message (process thread) */
	MIDI::Parser& self_parser () { return _self_parser; }

	/* served by the engine (set_served): cycle_start each cycle */
	void rt_serve (pframes_t nframes) override { cycle_start (nframes); }

private:
	struct Event {
		pframes_t time;
		uint8_t size;
		uint8_t bytes[max_sysex];
	};
	bool acceptable (uint8_t const* msg, size_t size) const;

	Kiln::RingBuffer<Event> _queue;
	std::mutex _write_lock;
	bool const _sysex;
	/* this cycle's, for rt_put */
	void* _rt_buf = nullptr;
	pframes_t _rt_frames = 0;
	pframes_t _rt_last = 0;
	MIDI::Parser _self_parser;
	samplepos_t _parsed_clock = 0;
};

/* AsyncMidiInput: a MIDI input that a non-audio thread reads, served by
 * the engine (set_served) whether a session runs or not. Each cycle the
 * process thread copies the messages that reached the port into a queue,
 * in order, and calls the wake function when it took any; the reader
 * takes them one by one. Messages that do not fit (a device flooding the
 * port faster than the reader takes them) are dropped and counted, and
 * system exclusive messages longer than max_size are left out: the
 * process thread never waits.
 *
 * set_wake before the service starts; read() and take_dropped() from
 * the one reading thread; rt_serve from the process thread only. */
class AsyncMidiInput : public MidiPort
{
public:
	static constexpr size_t max_size = 16;
	typedef void (*WakeFunction) (void*);

	/* room for at least queue_size messages waiting at once */
	explicit AsyncMidiInput (std::string const& name, uint32_t queue_size = 1024);
	~AsyncMidiInput () override;

	void set_wake (WakeFunction, void* arg);

	/* the oldest message that waits into buf (max_size bytes); its size,
	 * 0 when none waits */
	size_t read (uint8_t* buf);
	/* messages dropped since the last call */
	uint64_t take_dropped () { return _dropped.exchange (0); }

	void rt_serve (pframes_t nframes) override;

private:
	struct Event {
		uint8_t size;
		uint8_t bytes[max_size];
	};
	Kiln::RingBuffer<Event> _queue;
	std::atomic<uint64_t> _dropped { 0 };
	WakeFunction _wake = nullptr;
	void* _wake_arg = nullptr;
};

} // namespace SORREL
