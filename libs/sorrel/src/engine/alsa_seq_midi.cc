/*
 * Carries MIDI between sequencer ports and the audio cycle, using timestamps on one monotonic
 * clock. Incoming events go from reader() through a ring to read_input(), which turns arrival
 * times into sample offsets; outgoing ones go from write_output() through a ring to writer(),
 * which sends them when due. Each ring has one thread writing and one reading, and the endpoint
 * lists stay fixed while the threads run, so no locks are needed. cycle() has to come first in
 * each process cycle, as both conversions use the times it records.
 */
#include "alsa_seq_midi.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cstring>

#include "sorrel/port_engine.h"

namespace SORREL {

namespace {

// The same clock as the writer's absolute sleep, so its times can be used there directly, and
// setting the wall clock does not disturb them.
int64_t
now_ns ()
{
	struct timespec t;
	clock_gettime (CLOCK_MONOTONIC, &t);
	return (int64_t) t.tv_sec * 1000000000LL + t.tv_nsec;
}

// Non-blocking mode lets the reader empty the input queue and get an error at its end instead of
// hanging there.
snd_seq_t*
open_seq (const char* client_name)
{
	snd_seq_t* s = nullptr;
	if (snd_seq_open (&s, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) {
		return nullptr;
	}
	if (client_name) {
		snd_seq_set_client_name (s, client_name);
	}
	return s;
}

} // namespace

AlsaSeqMidi::Endpoint::~Endpoint ()
{
	if (codec) {
		snd_midi_event_free (codec);
	}
}

std::vector<AlsaSeqMidi::Device>
AlsaSeqMidi::list ()
{
	std::vector<Device> devices;
	snd_seq_t* s = open_seq (nullptr);
	if (!s) {
		return devices;
	}
	const int me = snd_seq_client_id (s);
	snd_seq_client_info_t* ci;
	snd_seq_port_info_t* pi;
	snd_seq_client_info_alloca (&ci);
	snd_seq_port_info_alloca (&pi);
	// -1 starts the query before the first client; the port query below begins the same way for
	// each client.
	snd_seq_client_info_set_client (ci, -1);
	while (snd_seq_query_next_client (s, ci) >= 0) {
		const int client = snd_seq_client_info_get_client (ci);
		if (client == SND_SEQ_CLIENT_SYSTEM || client == me) {
			continue;
		}
		snd_seq_port_info_set_client (pi, client);
		snd_seq_port_info_set_port (pi, -1);
		while (snd_seq_query_next_port (s, pi) >= 0) {
			const unsigned caps = snd_seq_port_info_get_capability (pi);
			const unsigned type = snd_seq_port_info_get_type (pi);
			if (!(type & SND_SEQ_PORT_TYPE_MIDI_GENERIC) || (caps & SND_SEQ_PORT_CAP_NO_EXPORT)) {
				continue;
			}
			Device d;
			d.client = client;
			d.port = snd_seq_port_info_get_port (pi);
			// Being readable is not enough: the port must also accept subscriptions, since start()
			// connects by subscribing.
			d.sends = (caps & SND_SEQ_PORT_CAP_READ) && (caps & SND_SEQ_PORT_CAP_SUBS_READ);
			d.takes = (caps & SND_SEQ_PORT_CAP_WRITE) && (caps & SND_SEQ_PORT_CAP_SUBS_WRITE);
			if (!d.sends && !d.takes) {
				continue;
			}
			d.name = std::string (snd_seq_client_info_get_name (ci)) + " - " +
				 snd_seq_port_info_get_name (pi);
			devices.push_back (d);
		}
	}
	snd_seq_close (s);
	return devices;
}

int
AlsaSeqMidi::start (std::string const& client_name, std::vector<Device> const& devices, float rate, uint32_t block)
{
	stop ();
	_seq = open_seq (client_name.c_str ());
	if (!_seq) {
		return -1;
	}
	_rate = rate;
	// 1024 frames at 48000 Hz give 21333333 ns.
	_period_ns = (int64_t) (1e9 * block / rate);
	for (Device const& d : devices) {
		for (bool in : { true, false }) {
			if (in ? !d.sends : !d.takes) {
				continue;
			}
			std::unique_ptr<Endpoint> e (new Endpoint);
			e->name = d.name;
			e->peer_client = d.client;
			e->peer_port = d.port;
			// The directions look reversed because they are seen from outside: a device that sends
			// has to write into our port.
			const unsigned caps = in ? (SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE)
						 : (SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ);
			e->port = snd_seq_create_simple_port (_seq, d.name.c_str (), caps,
							      SND_SEQ_PORT_TYPE_MIDI_GENERIC |
								      SND_SEQ_PORT_TYPE_APPLICATION);
			if (e->port < 0 || snd_midi_event_new (max_event, &e->codec) < 0) {
				stop ();
				return -1;
			}
			const int c = in ? snd_seq_connect_from (_seq, e->port, d.client, d.port)
					 : snd_seq_connect_to (_seq, e->port, d.client, d.port);
			if (c < 0) {
				stop ();
				return -1;
			}
			// Turns off running status, so every decoded message carries its own status byte and
			// can stand alone in the ring.
			snd_midi_event_no_status (e->codec, 1);
			e->ring.reset (new Kiln::RingBuffer<uint8_t> (32768));
			(in ? _inputs : _outputs).push_back (std::move (e));
		}
	}
	// The threads start last, as they walk the endpoint lists without a lock.
	_stop = false;
	_cycle_ns = _last_cycle_ns = now_ns ();
	_reader = std::thread (&AlsaSeqMidi::reader, this);
	_writer = std::thread (&AlsaSeqMidi::writer, this);
	return 0;
}

// The threads are joined before the endpoints and the sequencer they use are released. This also
// cleans up a half-finished start(). The wait can last about 100 ms, the reader's poll timeout.
void
AlsaSeqMidi::stop ()
{
	_stop = true;
	if (_reader.joinable ()) {
		_reader.join ();
	}
	if (_writer.joinable ()) {
		_writer.join ();
	}
	_inputs.clear ();
	_outputs.clear ();
	if (_seq) {
		snd_seq_close (_seq);
		_seq = nullptr;
	}
}

// An event that is empty, longer than max_event or too big for the free space is refused whole, so
// the records already queued stay intact.
bool
AlsaSeqMidi::push (Kiln::RingBuffer<uint8_t>& r, int64_t time_ns, uint8_t const* data, size_t size)
{
	if (size == 0 || size > max_event || r.write_space () < sizeof (Header) + size) {
		return false;
	}
	/* one write, so the reader sees a record whole or not at all */
	uint8_t rec[sizeof (Header) + max_event];
	Header h { time_ns, (uint32_t) size };
	memcpy (rec, &h, sizeof (h));
	memcpy (rec + sizeof (h), data, size);
	r.write (rec, (uint32_t) (sizeof (h) + size));
	return true;
}

// Copies the header without consuming it, so an event that is not yet due can stay queued. The
// header may wrap around the end of the ring, hence the two-part copy.
bool
AlsaSeqMidi::peek_header (Kiln::RingBuffer<uint8_t>& r, Header& h)
{
	if (r.read_space () < sizeof (Header)) {
		return false;
	}
	Kiln::RingBuffer<uint8_t>::rw_vector v;
	r.get_read_vector (&v);
	uint8_t* to = reinterpret_cast<uint8_t*> (&h);
	const size_t first = std::min<size_t> (v.len[0], sizeof (Header));
	memcpy (to, v.buf[0], first);
	memcpy (to + first, v.buf[1], sizeof (Header) - first);
	return true;
}

void
AlsaSeqMidi::reader ()
{
	const int n = snd_seq_poll_descriptors_count (_seq, POLLIN);
	std::vector<struct pollfd> fds (std::max (n, 1));
	snd_seq_poll_descriptors (_seq, fds.data (), n, POLLIN);
	while (!_stop.load ()) {
		// The timeout lets the loop notice _stop even when no events arrive.
		if (poll (fds.data (), n, 100) <= 0) {
			continue;
		}
		snd_seq_event_t* ev = nullptr;
		while (snd_seq_event_input (_seq, &ev) >= 0 && ev) {
			const int64_t t = now_ns ();
			for (auto& e : _inputs) {
				if (ev->source.client != e->peer_client || ev->source.port != e->peer_port) {
					continue;
				}
				uint8_t bytes[max_event];
				// Events with no MIDI byte form, or too long for the buffer, give no positive
				// length and are dropped.
				const long len = snd_midi_event_decode (e->codec, bytes, sizeof (bytes), ev);
				if (len > 0) {
					push (*e->ring, t, bytes, (size_t) len);
				}
				break;
			}
		}
	}
}

void
AlsaSeqMidi::writer ()
{
	while (!_stop.load ()) {
		const int64_t now = now_ns ();
		// Nothing wakes this thread when an event is queued, so it looks at the rings at least
		// every millisecond, sooner if an event falls due.
		int64_t next = now + 1000000;
		for (auto& e : _outputs) {
			Header h;
			while (peek_header (*e->ring, h)) {
				// Events that are late or due now go out at once; the first one still ahead ends
				// the search of this ring.
				if (h.time_ns > now) {
					next = std::min (next, h.time_ns);
					break;
				}
				uint8_t rec[sizeof (Header) + max_event];
				e->ring->read (rec, (uint32_t) (sizeof (Header) + h.size));
				snd_seq_event_t ev;
				snd_seq_ev_clear (&ev);
				// Clears any partial message left in the encoder, so it cannot run into this one.
				snd_midi_event_reset_encode (e->codec);
				if (snd_midi_event_encode (e->codec, rec + sizeof (Header), h.size, &ev) > 0 &&
				    ev.type != SND_SEQ_EVENT_NONE) {
					snd_seq_ev_set_source (&ev, e->port);
					// Addressed to the port's subscribers and sent without a queue, since the
					// timing has already been done here.
					snd_seq_ev_set_subs (&ev);
					snd_seq_ev_set_direct (&ev);
					snd_seq_event_output_direct (_seq, &ev);
				}
			}
		}
		struct timespec until;
		until.tv_sec = next / 1000000000LL;
		until.tv_nsec = next % 1000000000LL;
		clock_nanosleep (CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
	}
}

void
AlsaSeqMidi::cycle ()
{
	_last_cycle_ns = _cycle_ns;
	_cycle_ns = now_ns ();
}

void
AlsaSeqMidi::read_input (size_t i, PortEngine& pe, void* buffer, pframes_t nframes)
{
	Endpoint& e = *_inputs[i];
	pframes_t last = 0;
	Header h;
	/* what came during the last cycle, where in it it came */
	while (peek_header (*e.ring, h) && h.time_ns <= _cycle_ns) {
		uint8_t rec[sizeof (Header) + max_event];
		e.ring->read (rec, (uint32_t) (sizeof (Header) + h.size));
		// An event 5 ms after the last cycle began lands on frame 240 at 48000 Hz. Older ones go
		// to frame 0, and offsets never run backwards or past the buffer's end.
		const double at = (double) (h.time_ns - _last_cycle_ns) * _rate * 1e-9;
		pframes_t t = at <= 0 ? 0 : (pframes_t) std::min<double> (at, nframes - 1);
		t = std::max (t, last);
		if (pe.midi_event_put (buffer, t, rec + sizeof (Header), h.size) == 0) {
			last = t;
		}
	}
}

// At 48000 Hz with 1024 frames, an event at frame 480 is stamped 21.33 + 10 = 31.33 ms after the
// cycle's start. If the ring is full, the event is dropped rather than holding up the process
// thread.
void
AlsaSeqMidi::write_output (size_t i, PortEngine& pe, void* buffer)
{
	Endpoint& e = *_outputs[i];
	const uint32_t n = pe.get_midi_event_count (buffer);
	for (uint32_t k = 0; k < n; ++k) {
		pframes_t t;
		size_t size;
		uint8_t const* d;
		if (pe.midi_event_get (t, size, &d, buffer, k) == 0) {
			/* heard one period later, as the cycle's audio is */
			push (*e.ring, _cycle_ns + _period_ns + (int64_t) (t * 1e9 / _rate), d, size);
		}
	}
}

} // namespace SORREL
