/* Timecode and machine control out on a JACK server the test starts
 * itself: a client of the test's own reads the engine's "MMC out" and
 * "MTC out" as another device would, and notes where the session's
 * transport was when each message came. */
#include <atomic>
#include <cmath>

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>

#include "sorrel/async_midi_port.h"
#include "sorrel/rc_configuration.h"

#include "jack_session_fixture.h"

using namespace SORREL;

namespace {

class TimecodeJackTest : public SorrelTest::JackSessionTest
{
protected:
	TimecodeJackTest ()
		: JackSessionTest ({ "-r", "48000", "-p", "256" })
	{
	}
	void TearDown () override
	{
		Config->set_send_mmc (false);
		Config->set_send_mtc (false);
		JackSessionTest::TearDown ();
	}
};

/* "<name>:in" keeps what reaches it, each message with the transport's
 * position at its time in the cycle */
class MidiReader
{
public:
	struct Message {
		uint8_t bytes[16];
		size_t size;
		samplepos_t transport;
	};

	MidiReader (char const* name, Session& s)
		: _session (s)
	{
		jack_status_t st;
		client = jack_client_open (name, JackNoStartServer, &st);
		if (!client) {
			return;
		}
		in = jack_port_register (client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
		jack_set_process_callback (client, &MidiReader::process, this);
		jack_activate (client);
	}
	~MidiReader ()
	{
		if (client) {
			jack_deactivate (client);
			jack_client_close (client);
		}
	}
	MidiReader (MidiReader const&) = delete;
	MidiReader& operator= (MidiReader const&) = delete;

	size_t size () const { return _n.load (std::memory_order_acquire); }
	Message const& operator[] (size_t i) const { return _got[i]; }
	bool has (std::vector<uint8_t> const& b) const
	{
		for (size_t i = 0; i < size (); ++i) {
			if (std::vector<uint8_t> (_got[i].bytes, _got[i].bytes + _got[i].size) == b) {
				return true;
			}
		}
		return false;
	}

	jack_client_t* client = nullptr;
	jack_port_t* in = nullptr;

private:
	__attribute__ ((no_sanitize ("thread"))) static int process (jack_nframes_t n, void* arg)
	{
		MidiReader* self = static_cast<MidiReader*> (arg);
		void* buf = jack_port_get_buffer (self->in, n);
		const samplepos_t at = self->_session.transport_sample ();
		const uint32_t count = jack_midi_get_event_count (buf);
		size_t k = self->_n.load (std::memory_order_relaxed);
		for (uint32_t i = 0; i < count && k < self->_got.size (); ++i) {
			jack_midi_event_t ev;
			if (jack_midi_event_get (&ev, buf, i) != 0 || ev.size > 16) {
				continue;
			}
			Message& m = self->_got[k++];
			/* byte by byte: a library copy would be checked all the same */
			for (size_t b = 0; b < ev.size; ++b) {
				m.bytes[b] = ev.buffer[b];
			}
			m.size = ev.size;
			m.transport = at + ev.time;
		}
		self->_n.store (k, std::memory_order_release);
		return 0;
	}
	Session& _session;
	std::vector<Message> _got = std::vector<Message> (20000);
	std::atomic<size_t> _n { 0 };
};

} // namespace

TEST_F (TimecodeJackTest, AnotherClientHearsTheLocateAndQuarterFramesOfTheTransportsTime)
{
	auto s = make_session ("sync");
	Config->set_send_mmc (true);
	Config->set_send_mtc (true);
	s->config.set_timecode_format (Timecode::timecode_25);
	MidiReader mmc ("mmc-reader", *s);
	MidiReader mtc ("mtc-reader", *s);
	ASSERT_TRUE (mmc.client && mtc.client);
	ASSERT_EQ (engine->connect ("Unit-Test:MMC out", "mmc-reader:in"), 0);
	ASSERT_EQ (engine->connect ("Unit-Test:MTC out", "mtc-reader:in"), 0);

	/* 00:01:02:03 */
	const samplepos_t at = rate * 62 + 1920 * 3;
	s->request_locate (at, false);
	EXPECT_TRUE (SorrelTest::eventually ([&] {
		return mmc.has ({ 0xf0, 0x7f, 0x00, 0x06, 0x44, 0x06, 0x01, 0x20, 1, 2, 3, 0, 0xf7 });
	}));
	EXPECT_TRUE (SorrelTest::eventually ([&] {
		return mtc.has ({ 0xf0, 0x7f, 0x7f, 0x01, 0x01, 0x20, 1, 2, 3, 0xf7 });
	}));

	s->request_transport_speed (1.0);
	ASSERT_TRUE (SorrelTest::eventually ([&] { return mtc.size () > 8 * 30; }));
	EXPECT_TRUE (mmc.has ({ 0xf0, 0x7f, 0x00, 0x06, 0x03, 0xf7 }));
	s->request_stop ();
	EXPECT_TRUE (SorrelTest::eventually ([&] { return mmc.has ({ 0xf0, 0x7f, 0x00, 0x06, 0x01, 0xf7 }); }));

	/* each sequence tells the frame where the transport was at its first piece */
	int sequences = 0;
	int next = -1;
	uint8_t d[8] = {};
	samplepos_t first = 0;
	for (size_t i = 0; i < mtc.size (); ++i) {
		MidiReader::Message const& m = mtc[i];
		if (m.size != 2 || m.bytes[0] != 0xf1) {
			continue;
		}
		const int piece = m.bytes[1] >> 4;
		if (next < 0 && piece != 0) {
			continue;
		}
		ASSERT_TRUE (next < 0 || piece == next) << "piece " << piece << " after " << next - 1;
		if (piece == 0) {
			first = m.transport;
		}
		d[piece] = m.bytes[1] & 0x0f;
		next = (piece + 1) % 8;
		if (piece == 7) {
			const int64_t frames = ((((d[6] | ((d[7] & 1) << 4)) * 60 + (d[4] | (d[5] << 4))) * 60 +
						 (d[2] | (d[3] << 4))) *
							25 +
						(d[0] | (d[1] << 4)));
			/* the client reads the transport once a cycle, before or after the engine's */
			EXPECT_NEAR ((double) frames * 1920.0, (double) first, 2 * 256.0) << "sequence " << sequences;
			++sequences;
		}
	}
	EXPECT_GE (sequences, 25);
}
