/* A MIDI device as a JACK server shows one, for the surfaces' tests: a
 * client of the test's own with a MIDI output that sends what it is given
 * (from the test's thread, in its next cycle) and a MIDI input that keeps
 * what it gets. */
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include <jack/jack.h>

#include "jack_test_server.h"
#include <jack/midiport.h>

#include <kiln/ringbuffer.h>

class JackMidiDevice
{
public:
	typedef std::vector<uint8_t> Bytes;

	explicit JackMidiDevice (char const* name)
		: _queue (256)
	{
		client = SorrelTest::open_test_client (name);
		if (!client) {
			return;
		}
		out = jack_port_register (client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
		in = jack_port_register (client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
		jack_set_process_callback (client, &JackMidiDevice::process, this);
		jack_activate (client);
	}
	~JackMidiDevice ()
	{
		if (client) {
			jack_deactivate (client);
			jack_client_close (client);
		}
	}
	JackMidiDevice (JackMidiDevice const&) = delete;
	JackMidiDevice& operator= (JackMidiDevice const&) = delete;

	std::string port_name (jack_port_t* p) const { return jack_port_name (p); }

	/* a message of up to four bytes */
	void send (Bytes const& b)
	{
		Msg m;
		m.size = (uint8_t) std::min<size_t> (b.size (), sizeof m.bytes);
		std::copy (b.begin (), b.begin () + m.size, m.bytes);
		_queue.write (&m, 1);
	}
	/* what came so far is not looked at any more */
	void forget () { _from = _n.load (std::memory_order_acquire); }
	bool has_received (Bytes const& b) const
	{
		size_t const n = _n.load (std::memory_order_acquire);
		for (size_t i = _from; i < n; ++i) {
			if (Bytes (_got[i].bytes, _got[i].bytes + _got[i].size) == b) {
				return true;
			}
		}
		return false;
	}

	/* A server leaves a client that misses its cycle (a slow one, under a
	 * sanitizer or a loaded machine) out of it, and the messages with it:
	 * m is sent again every tenth of a second until done () holds. pause
	 * (milliseconds) lets the caller's own loop run meanwhile. */
	template <class Done, class Pause>
	bool send_until (Bytes const& m, Done done, Pause pause, int tries = 300)
	{
		for (int i = 0; i < tries; ++i) {
			send (m);
			for (int k = 0; k < 10; ++k) {
				if (done ()) {
					return true;
				}
				pause (10);
			}
		}
		return done ();
	}
	/* the same for what the program tells the device: change (round) makes
	 * a change whose feedback is expected, again each second until it came
	 * (what came before is not looked at) */
	template <class Change, class Pause>
	bool told (Bytes const& expected, Change change, Pause pause, int tries = 30)
	{
		forget ();
		for (int i = 0; i < tries; ++i) {
			change (i);
			for (int k = 0; k < 100; ++k) {
				if (has_received (expected)) {
					return true;
				}
				pause (10);
			}
		}
		return false;
	}

	jack_client_t* client = nullptr;
	jack_port_t* out = nullptr;
	jack_port_t* in = nullptr;

private:
	struct Msg {
		uint8_t size = 0;
		uint8_t bytes[4] = {};
	};
	/* the buffers are handed over by the server, which the thread checker does not see */
	__attribute__ ((no_sanitize ("thread"))) static int process (jack_nframes_t n, void* arg)
	{
		JackMidiDevice* self = static_cast<JackMidiDevice*> (arg);
		void* ob = jack_port_get_buffer (self->out, n);
		jack_midi_clear_buffer (ob);
		Msg m;
		while (self->_queue.read (&m, 1) == 1) {
			jack_midi_event_write (ob, 0, m.bytes, m.size);
		}
		void* ib = jack_port_get_buffer (self->in, n);
		uint32_t const count = jack_midi_get_event_count (ib);
		size_t k = self->_n.load (std::memory_order_relaxed);
		for (uint32_t i = 0; i < count && k < max_got; ++i) {
			jack_midi_event_t ev;
			if (jack_midi_event_get (&ev, ib, i) != 0 || ev.size > sizeof (Msg::bytes)) {
				continue;
			}
			for (size_t b = 0; b < ev.size; ++b) {
				self->_got[k].bytes[b] = ev.buffer[b];
			}
			self->_got[k].size = (uint8_t) ev.size;
			++k;
		}
		self->_n.store (k, std::memory_order_release);
		return 0;
	}
	static constexpr size_t max_got = 4096;
	Kiln::RingBuffer<Msg> _queue;
	Msg _got[max_got];
	std::atomic<size_t> _n { 0 };
	size_t _from = 0;
};
