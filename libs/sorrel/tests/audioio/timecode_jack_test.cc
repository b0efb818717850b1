/* Timecode, clock and machine control on a JACK server the test starts
 * itself: clients of the test's own read the engine's "MMC out", "MTC
 * out", "LTC out" and "MIDI clock out" as other devices would, noting
 * where the session's transport was when each message or sample came,
 * and one sends MMC commands to "MMC in". */
#include <atomic>
#include <cmath>

#include <gtest/gtest.h>
#include <jack/jack.h>

#include "jack_test_server.h"
#include <jack/midiport.h>
#include <ltc.h>

#include "sorrel/async_midi_port.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session_transport.h"

#include "horolog/timecode.h"
#include "jack_session_fixture.h"
#include "sorrel/session_configuration.h"

using namespace SORREL;

namespace {

class TimecodeJackTest : public SorrelTest::JackSessionTest
{
protected:
	/* in step with its clients: a server that went on without a late
	 * engine would hand the readers a block the engine never wrote */
	TimecodeJackTest ()
		: JackSessionTest ({ "-r", "48000", "-p", "256" }, { "--sync", "-t", "10000" })
	{
	}
	void TearDown () override
	{
		Config->set_send_mmc (false);
		Config->set_send_mtc (false);
		Config->set_send_ltc (false);
		Config->set_send_midi_clock (false);
		Config->set_mmc_control (true);
		Config->set_mmc_receive_device_id (0x7f);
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
		/* the client missed a cycle before this message: a loaded
		 * machine's server may leave a client out of one */
		bool after_gap;
	};

	MidiReader (char const* name, Session& s)
		: _session (s)
	{
		jack_status_t st;
		client = SorrelTest::open_test_client (name, JackNullOption, &st);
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
		const samplepos_t at = self->_session.transport ().transport_sample ();
		const jack_nframes_t cycle = jack_last_frame_time (self->client);
		self->_gap = self->_gap || (self->_seen && cycle != self->_last_cycle + n);
		self->_seen = true;
		self->_last_cycle = cycle;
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
			m.after_gap = self->_gap;
			self->_gap = false;
		}
		self->_n.store (k, std::memory_order_release);
		return 0;
	}
	Session& _session;
	std::vector<Message> _got = std::vector<Message> (20000);
	jack_nframes_t _last_cycle = 0;
	bool _seen = false;
	bool _gap = false;
	std::atomic<size_t> _n { 0 };
};

/* "<name>:in" keeps the samples that reach it, with the transport's
 * position at the start of each cycle */
class AudioReader
{
public:
	AudioReader (char const* name, Session& s)
		: _session (s)
	{
		jack_status_t st;
		client = SorrelTest::open_test_client (name, JackNullOption, &st);
		if (!client) {
			return;
		}
		in = jack_port_register (client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
		jack_set_process_callback (client, &AudioReader::process, this);
		jack_activate (client);
	}
	~AudioReader ()
	{
		if (client) {
			jack_deactivate (client);
			jack_client_close (client);
		}
	}
	AudioReader (AudioReader const&) = delete;
	AudioReader& operator= (AudioReader const&) = delete;

	void start () { _on.store (true, std::memory_order_release); }
	void stop () { _on.store (false, std::memory_order_release); }
	size_t cycles () const { return _n.load (std::memory_order_acquire); }
	/* one cycle: its samples and where the transport was */
	float const* samples (size_t i) const { return &_samples[i * block]; }
	samplepos_t transport (size_t i) const { return _transport[i]; }
	/* the client missed cycles before this one */
	bool after_gap (size_t i) const { return _after_gap[i]; }

	static constexpr size_t block = 256;
	jack_client_t* client = nullptr;
	jack_port_t* in = nullptr;

private:
	__attribute__ ((no_sanitize ("thread"))) static int process (jack_nframes_t n, void* arg)
	{
		AudioReader* self = static_cast<AudioReader*> (arg);
		const size_t k = self->_n.load (std::memory_order_relaxed);
		if (!self->_on.load (std::memory_order_acquire) || n != block || k >= self->_transport.size ()) {
			return 0;
		}
		float const* b = static_cast<float const*> (jack_port_get_buffer (self->in, n));
		const jack_nframes_t cycle = jack_last_frame_time (self->client);
		self->_after_gap[k] = k > 0 && cycle != self->_last_cycle + n;
		self->_last_cycle = cycle;
		for (size_t i = 0; i < n; ++i) {
			self->_samples[k * block + i] = b[i];
		}
		self->_transport[k] = self->_session.transport ().transport_sample ();
		self->_n.store (k + 1, std::memory_order_release);
		return 0;
	}
	Session& _session;
	std::vector<float> _samples = std::vector<float> (block * 2000);
	std::vector<samplepos_t> _transport = std::vector<samplepos_t> (2000);
	std::vector<char> _after_gap = std::vector<char> (2000);
	jack_nframes_t _last_cycle = 0;
	std::atomic<size_t> _n { 0 };
	std::atomic<bool> _on { false };
};

/* "<name>:out" sends a message in its next cycle */
class MidiWriter
{
public:
	explicit MidiWriter (char const* name)
	{
		jack_status_t st;
		client = SorrelTest::open_test_client (name, JackNullOption, &st);
		if (!client) {
			return;
		}
		out = jack_port_register (client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
		jack_set_process_callback (client, &MidiWriter::process, this);
		jack_activate (client);
	}
	~MidiWriter ()
	{
		if (client) {
			jack_deactivate (client);
			jack_client_close (client);
		}
	}
	MidiWriter (MidiWriter const&) = delete;
	MidiWriter& operator= (MidiWriter const&) = delete;

	/* false while the one before has not gone out yet */
	bool send (std::vector<uint8_t> const& m)
	{
		if (_ready.load (std::memory_order_acquire) || m.size () > sizeof (_msg)) {
			return false;
		}
		std::copy (m.begin (), m.end (), _msg);
		_size = m.size ();
		_ready.store (true, std::memory_order_release);
		return true;
	}
	bool sent () const { return !_ready.load (std::memory_order_acquire); }

	jack_client_t* client = nullptr;
	jack_port_t* out = nullptr;

private:
	__attribute__ ((no_sanitize ("thread"))) static int process (jack_nframes_t n, void* arg)
	{
		MidiWriter* self = static_cast<MidiWriter*> (arg);
		void* buf = jack_port_get_buffer (self->out, n);
		jack_midi_clear_buffer (buf);
		if (self->_ready.load (std::memory_order_acquire)) {
			jack_midi_event_write (buf, 0, self->_msg, self->_size);
			self->_ready.store (false, std::memory_order_release);
		}
		return 0;
	}
	uint8_t _msg[16] = {};
	size_t _size = 0;
	std::atomic<bool> _ready { false };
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
	s->transport ().request_locate (at, false);
	EXPECT_TRUE (SorrelTest::eventually ([&] {
		return mmc.has ({ 0xf0, 0x7f, 0x00, 0x06, 0x44, 0x06, 0x01, 0x20, 1, 2, 3, 0, 0xf7 });
	}));
	EXPECT_TRUE (SorrelTest::eventually ([&] {
		return mtc.has ({ 0xf0, 0x7f, 0x7f, 0x01, 0x01, 0x20, 1, 2, 3, 0xf7 });
	}));

	s->transport ().request_transport_speed (1.0);
	ASSERT_TRUE (SorrelTest::eventually ([&] { return mtc.size () > 8 * 30; }));
	EXPECT_TRUE (mmc.has ({ 0xf0, 0x7f, 0x00, 0x06, 0x03, 0xf7 }));
	s->transport ().request_stop ();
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
		if (m.after_gap) {
			next = -1;
		}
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

TEST_F (TimecodeJackTest, AnotherClientDecodesTheTransportsTimeFromTheLtcOutput)
{
	auto s = make_session ("ltc");
	s->config.set_timecode_format (Timecode::timecode_25);
	Config->set_ltc_output_volume (0.5f);
	Config->set_send_ltc (true);
	AudioReader ltc ("ltc-reader", *s);
	ASSERT_TRUE (ltc.client);
	ASSERT_EQ (engine->connect ("Unit-Test:LTC out", "ltc-reader:in"), 0);
	/* two offsets: none, and one hour less two seconds (a negative
	 * time is not sent) */
	struct Case {
		char const* offset;
		int64_t frames; // of 25 a second
	} const cases[] = { { " 00:00:00:00", 0 }, { "-00:00:02:00", -50 }, { " 01:00:00:00", 90000 } };
	/* by way of zero: the last case's stop is past the place waited
	 * for, and a locate is made in the engine's next cycle */
	auto roll_from = [&] (samplepos_t from) {
		s->transport ().request_locate (0, false);
		ASSERT_TRUE (SorrelTest::eventually ([&] { return s->transport ().transport_sample () == 0; }));
		s->transport ().request_locate (from, true);
		ASSERT_TRUE (
			SorrelTest::eventually ([&] { return s->transport ().transport_sample () > from + rate / 4; }));
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.offset);
		s->config.set_timecode_generator_offset (c.offset);
		const samplepos_t from = rate * 60 + 300;
		roll_from (from);
		const size_t first = ltc.cycles ();
		ltc.start ();
		ASSERT_TRUE (SorrelTest::eventually ([&] { return ltc.cycles () > first + rate / 256; }));
		ltc.stop ();
		s->transport ().request_stop ();
		ASSERT_TRUE (SorrelTest::eventually ([&] { return s->transport ().transport_stopped (); }));

		LTCDecoder* d = ltc_decoder_create (1920, 32);
		ASSERT_TRUE (d);
		int frames = 0;
		float peak = 0.f;
		for (size_t i = first; i < ltc.cycles (); ++i) {
			float* b = const_cast<float*> (ltc.samples (i));
			for (size_t k = 0; k < AudioReader::block; ++k) {
				peak = std::max (peak, std::fabs (b[k]));
			}
			if (ltc.after_gap (i)) {
				/* a frame cut short is no frame */
				ltc_decoder_free (d);
				d = ltc_decoder_create (1920, 32);
			}
			ltc_decoder_write_float (d, b, AudioReader::block, ltc.transport (i));
			LTCFrameExt f;
			while (ltc_decoder_read (d, &f)) {
				SMPTETimecode t;
				ltc_frame_to_time (&t, &f.ltc, 0);
				const int64_t label = ((t.hours * 60 + t.mins) * 60 + t.secs) * 25 + t.frame;
				/* the frame starts where the transport was at that label
				 * less the offset; the client reads the transport once
				 * a cycle, before or after the engine's */
				EXPECT_NEAR ((double) (label - c.frames) * 1920.0, (double) f.off_start, 2 * 256.0)
					<< "frame " << label;
				++frames;
			}
		}
		ltc_decoder_free (d);
		EXPECT_GE (frames, 20);
		EXPECT_NEAR (peak, 0.5f, 0.02f) << "at the level asked for";
	}

	/* the whole time below zero: silence */
	s->config.set_timecode_generator_offset ("-00:05:00:00");
	roll_from (rate * 60);
	const size_t first = ltc.cycles ();
	ltc.start ();
	ASSERT_TRUE (SorrelTest::eventually ([&] { return ltc.cycles () > first + 20; }));
	ltc.stop ();
	s->transport ().request_stop ();
	for (size_t i = first; i < ltc.cycles (); ++i) {
		for (size_t k = 0; k < AudioReader::block; ++k) {
			ASSERT_EQ (ltc.samples (i)[k], 0.f);
		}
	}
}

TEST_F (TimecodeJackTest, MmcFromAnotherClientLocatesPlaysAndStopsTheTransport)
{
	auto s = make_session ("mmc-in");
	s->config.set_timecode_format (Timecode::timecode_25);
	Config->set_mmc_receive_device_id (0x11);
	MidiWriter w ("mmc-writer");
	ASSERT_TRUE (w.client);
	ASSERT_EQ (engine->connect ("mmc-writer:out", "Unit-Test:MMC in"), 0);
	auto send = [&] (std::vector<uint8_t> const& m) {
		ASSERT_TRUE (SorrelTest::eventually ([&] { return w.send (m); }));
		ASSERT_TRUE (SorrelTest::eventually ([&] { return w.sent (); }));
	};
	/* 00:01:02:03 and half a frame */
	send ({ 0xf0, 0x7f, 0x11, 0x06, 0x44, 0x06, 0x01, 0x20, 1, 2, 3, 50, 0xf7 });
	const samplepos_t at = rate * 62 + 1920 * 3 + 960;
	EXPECT_TRUE (SorrelTest::eventually ([&] { return s->transport ().transport_sample () == at; }));
	send ({ 0xf0, 0x7f, 0x7f, 0x06, 0x02, 0xf7 }); // play, to all
	EXPECT_TRUE (SorrelTest::eventually ([&] { return s->transport ().transport_sample () > at + rate / 10; }));
	send ({ 0xf0, 0x7f, 0x11, 0x06, 0x01, 0xf7 }); // stop
	EXPECT_TRUE (SorrelTest::eventually ([&] { return s->transport ().transport_stopped (); }));

	/* another device's, and any while MMC is not obeyed, do nothing */
	const samplepos_t here = s->transport ().transport_sample ();
	send ({ 0xf0, 0x7f, 0x12, 0x06, 0x44, 0x06, 0x01, 0x20, 0, 0, 1, 0, 0xf7 });
	send ({ 0xf0, 0x7f, 0x12, 0x06, 0x03, 0xf7 });
	Config->set_mmc_control (false);
	send ({ 0xf0, 0x7f, 0x11, 0x06, 0x44, 0x06, 0x01, 0x20, 0, 0, 1, 0, 0xf7 });
	send ({ 0xf0, 0x7f, 0x11, 0x06, 0x03, 0xf7 });
	/* a few cycles for anything wrongly taken to show */
	send ({ 0xf8 });
	send ({ 0xf8 });
	EXPECT_EQ (s->transport ().transport_sample (), here);
	EXPECT_TRUE (s->transport ().transport_stopped ());
}

TEST_F (TimecodeJackTest, AnotherClientCountsTheMidiClocksOfTheTempo)
{
	auto s = make_session ("mclk");
	Config->set_send_midi_clock (true);
	MidiReader clk ("clock-reader", *s);
	ASSERT_TRUE (clk.client);
	ASSERT_EQ (engine->connect ("Unit-Test:MIDI clock out", "clock-reader:in"), 0);
	/* the map's 120 a minute: a quarter note is 24000 samples, a clock 1000 */
	s->transport ().request_transport_speed (1.0);
	ASSERT_TRUE (SorrelTest::eventually ([&] { return s->transport ().transport_sample () > rate; }));
	s->transport ().request_stop ();
	ASSERT_TRUE (SorrelTest::eventually ([&] { return clk.has ({ 0xfc }); }));
	ASSERT_GT (clk.size (), 0u);
	EXPECT_EQ (clk[0].size, 1u);
	EXPECT_EQ (clk[0].bytes[0], 0xfa) << "Start from zero";
	int ticks = 0;
	samplepos_t last = -1;
	for (size_t i = 0; i < clk.size (); ++i) {
		if (clk[i].after_gap) {
			last = -1;
		}
		if (clk[i].size == 1 && clk[i].bytes[0] == 0xf8) {
			if (last >= 0) {
				EXPECT_NEAR ((double) (clk[i].transport - last), 1000.0, 2 * 256.0)
					<< "clock " << ticks;
			}
			last = clk[i].transport;
			++ticks;
		}
	}
	EXPECT_GE (ticks, 48);

	/* from the second beat: its song position (4 sixteenths), Continue */
	const size_t before = clk.size ();
	s->transport ().request_locate (24000, true);
	ASSERT_TRUE (SorrelTest::eventually ([&] { return clk.has ({ 0xfb }); }));
	s->transport ().request_stop ();
	/* a locate may reach the process thread a cycle before the roll: its
	 * song position then comes twice */
	std::vector<std::vector<uint8_t>> got;
	for (size_t i = before; i < clk.size (); ++i) {
		got.emplace_back (clk[i].bytes, clk[i].bytes + clk[i].size);
		if (got.back () == std::vector<uint8_t> { 0xfb }) {
			break;
		}
	}
	ASSERT_GE (got.size (), 2u);
	EXPECT_EQ (got.back (), std::vector<uint8_t> { 0xfb });
	for (size_t i = 0; i + 1 < got.size (); ++i) {
		EXPECT_EQ (got[i], (std::vector<uint8_t> { 0xf2, 4, 0 })) << "message " << i;
	}
}
