/* A JACK client of a test's own with one MIDI output that sends what it
 * is given once, in its next cycle. */
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include <jack/jack.h>
#include <jack/midiport.h>

#include "jack_test_server.h"

namespace {

struct JackSender {
	typedef std::vector<uint8_t> Bytes;

	jack_client_t* client = nullptr;
	jack_port_t* out = nullptr;
	std::atomic<bool> armed { false };
	std::atomic<int> sent { 0 };
	std::atomic<uint64_t> cycles { 0 };
	Bytes msg;

	static int process (jack_nframes_t n, void* arg)
	{
		JackSender* s = static_cast<JackSender*> (arg);
		void* buf = jack_port_get_buffer (s->out, n);
		jack_midi_clear_buffer (buf);
		if (s->armed.load (std::memory_order_acquire)) {
			jack_midi_event_write (buf, 0, s->msg.data (), s->msg.size ());
			s->armed.store (false, std::memory_order_release);
			s->sent.fetch_add (1);
		}
		s->cycles.fetch_add (1);
		return 0;
	}

	bool open (std::string const& name)
	{
		client = SorrelTest::open_test_client (name);
		if (!client) {
			return false;
		}
		out = jack_port_register (client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
		jack_set_process_callback (client, &JackSender::process, this);
		return out && jack_activate (client) == 0;
	}

	void close ()
	{
		if (client) {
			jack_deactivate (client);
			jack_client_close (client);
			client = nullptr;
		}
	}

	/* msg must not change while armed */
	void send (Bytes const& m)
	{
		msg = m;
		armed.store (true, std::memory_order_release);
	}
	bool done () const { return !armed.load (std::memory_order_acquire); }
};

} // namespace
