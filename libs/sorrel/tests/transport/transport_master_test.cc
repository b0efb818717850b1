/* The transport follows an outside master: LTC made by libltc's encoder on
 * an audio input, MTC quarter frames and MIDI clock on a MIDI input, fed
 * through the dummy back end with the engine's cycles run by the test.
 * The added masters and the current one are kept with the session. */

#include <ltc.h>

#include <cmath>
#include <cstring>

#include <horolog/timecode.h>

#include "sorrel/port.h"
#include "sorrel/port_engine.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_state.h"
#include "sorrel/session_transport.h"
#include "sorrel/transport_master.h"

#include "session_fixture.h"

using namespace SORREL;

namespace {

// The fixture shared by the tests below. A test makes a session, calls follow to put a master in
// charge and to connect the feeder port to it, then writes into the feeder's buffer and runs
// cycles by hand. Time moves by one block a cycle, so positions can be worked out from the number
// of samples fed.
class TransportMasterTest : public SorrelTest::SessionTest
{
protected:
	void TearDown () override
	{
		// The feeder is taken from the engine's back end, so it has to go before the base class's
		// TearDown. A test that never called follow has none.
		if (feeder) {
			engine->port_engine ()->unregister_port (feeder);
		}
		/* the masters' ports go while the engine is there */
		TransportMasterManager::instance ().reset ();
		SessionTest::TearDown ();
	}

	/* adds a master, follows it and feeds it from a port of the test's own */
	boost::shared_ptr<TransportMaster> follow (Session& s, SyncSource kind, std::string const& name)
	{
		// The expectations on the way check the state between choosing a master and hearing from
		// it: external sync is on, but the transport isn't locked.
		TransportMasterManager& tmm = TransportMasterManager::instance ();
		EXPECT_EQ (tmm.add (kind, name), 0);
		boost::shared_ptr<TransportMaster> m = tmm.master_by_name (name);
		EXPECT_TRUE (m);
		int announced = 0;
		// The slot writes to a local variable by reference; the scoped connection ends it when
		// follow returns, before a later change of a parameter could reach it.
		Kiln::ScopedConnection c;
		Config->ParameterChanged.connect_same_thread (
			c, [&] (std::string const& k) { announced += k == "sync-source"; });
		s.transport ().request_sync_source (m);
		EXPECT_TRUE (s.config.get_external_sync ());
		EXPECT_EQ (tmm.current (), m);
		EXPECT_EQ (announced, 1) << "a new current master is announced as the sync source";
		EXPECT_TRUE (s.transport ().transport_master_is_external ());
		EXPECT_FALSE (s.transport ().synced_to_engine ());
		EXPECT_FALSE (s.transport ().transport_locked ()) << "nothing heard yet";
		// From here on a cycle runs when the test calls process_callback.
		EXPECT_EQ (engine->stop (), 0);
		PortEngine* pe = engine->port_engine ();
		// Taking the type from the master's own port lets one helper serve the audio master and
		// the MIDI ones.
		feeder = pe->register_port ("feeder", m->port ()->type (), IsOutput);
		EXPECT_TRUE (feeder);
		EXPECT_EQ (pe->connect (pe->get_port_name (feeder), m->port ()->full_name ()), 0);
		return m;
	}

	/* one cycle with these MIDI messages at their offsets */
	void midi_cycle (std::vector<std::pair<pframes_t, std::vector<uint8_t>>> const& events)
	{
		PortEngine* pe = engine->port_engine ();
		void* buf = pe->get_buffer (feeder, block);
		// Whatever the buffer still holds is cleared first, so the cycle carries just the events
		// given.
		pe->midi_clear (buf);
		for (auto const& e : events) {
			pe->midi_event_put (buf, e.first, e.second.data (), e.second.size ());
		}
		engine->process_callback (block);
		// Cleared again after the cycle, since a test may call process_callback directly next and
		// the same messages would be heard twice.
		pe->midi_clear (pe->get_buffer (feeder, block));
	}

	// Null until follow registers it; TearDown goes by this.
	PortEngine::PortHandle feeder = nullptr;
};

// The expected positions, at a fixed 48000 samples per second. 00:10:20:05 at 30 fps is 620
// seconds and 5 frames of 1600 samples: 29768000.
samplepos_t
tc_samples (uint32_t h, uint32_t m, uint32_t s, uint32_t f, double fps)
{
	Timecode::Time t;
	t.hours = h;
	t.minutes = m;
	t.seconds = s;
	t.frames = f;
	t.rate = fps;
	return Timecode::timecode_to_sample (t, 48000.0);
}

TEST_F (TransportMasterTest, LtcOnAnAudioInputMakesTheTransportChaseIt)
{
	auto s = make_session ("ltc");
	follow (*s, LTC, "Tape");

	/* two seconds of LTC from 01:02:03:04 at 25 frames per second */
	LTCEncoder* enc = ltc_encoder_create (rate, 25, LTC_TV_625_50, 0);
	SMPTETimecode st;
	// Fields not set below, such as the date, must be zero, as the encoder puts them into the
	// frame.
	std::memset (&st, 0, sizeof (st));
	std::strcpy (st.timezone, "+0000");
	st.hours = 1;
	st.mins = 2;
	st.secs = 3;
	st.frame = 4;
	ltc_encoder_set_timecode (enc, &st);
	std::vector<float> signal;
	// 50 frames at 25 per second are the two seconds.
	for (int i = 0; i < 50; ++i) {
		ltc_encoder_encode_frame (enc);
		ltcsnd_sample_t* b;
		// The pointer leads into the encoder's own buffer, which the next frame reuses, so the
		// samples are copied out before going on.
		const int n = ltc_encoder_get_bufferptr (enc, &b, 1);
		for (int k = 0; k < n; ++k) {
			// The encoder gives unsigned bytes around 128: 128 becomes 0, 0 becomes -1 and 255
			// about 0.99.
			signal.push_back ((b[k] - 128.f) / 128.f);
		}
		// Stepped after encoding, so the first frame carries the start time itself.
		ltc_encoder_inc_timecode (enc);
	}
	ltc_encoder_free (enc);

	PortEngine* pe = engine->port_engine ();
	size_t at = 0;
	// Only whole blocks are fed. Afterwards at is the number of samples the master has heard,
	// which may be less than the signal's length.
	for (; at + block <= signal.size (); at += block) {
		float* out = static_cast<float*> (pe->get_buffer (feeder, block));
		std::memcpy (out, &signal[at], block * sizeof (float));
		engine->process_callback (block);
	}
	// The timecode at the first sample plus the samples played since; the transport may be off by
	// one frame, 1920 samples at 48000.
	const samplepos_t want = tc_samples (1, 2, 3, 4, 25.0) + (samplepos_t) at;
	const samplecnt_t frame = rate / 25;
	EXPECT_NEAR ((double) s->transport ().transport_sample (), (double) want, (double) frame);
	EXPECT_NEAR (s->transport ().transport_speed (), 1.0, 0.01);
	EXPECT_TRUE (TransportMasterManager::instance ().current ()->locked ());
	EXPECT_TRUE (s->transport ().transport_locked ());

	/* silence: the source is gone and the transport stops */
	for (int i = 0; i < 100; ++i) {
		// Zeros are written for each cycle, so that the last block of timecode isn't heard again.
		std::memset (pe->get_buffer (feeder, block), 0, block * sizeof (float));
		engine->process_callback (block);
	}
	EXPECT_EQ (s->transport ().transport_speed (), 0.0);
	EXPECT_FALSE (s->transport ().transport_locked ());

	/* the engine's own master under external sync: the engine's transport */
	s->transport ().request_sync_source (TransportMasterManager::instance ().masters ().front ());
	// Choosing the engine's own master switches external sync off. Switched on again with that
	// master still current, the transport counts as synced to the engine but not as following an
	// external master.
	EXPECT_FALSE (s->config.get_external_sync ());
	EXPECT_TRUE (s->transport ().transport_locked ());
	s->config.set_external_sync (true);
	EXPECT_TRUE (s->transport ().synced_to_engine ());
	EXPECT_FALSE (s->transport ().transport_master_is_external ());
	EXPECT_TRUE (s->transport ().transport_locked ());
}

TEST_F (TransportMasterTest, MtcLocatesTheTransport)
{
	auto s = make_session ("mtc");
	follow (*s, MTC, "Desk");

	/* a full frame locates, standing still: 00:10:20:05 at 30 fps */
	midi_cycle ({ { 3, { 0xf0, 0x7f, 0x7f, 0x01, 0x01, 0x60 | 0, 10, 20, 5, 0xf7 } } });
	// One more cycle, without messages, runs before the position is read.
	engine->process_callback (block);
	EXPECT_EQ (s->transport ().transport_sample (), tc_samples (0, 10, 20, 5, 30.0));
	EXPECT_EQ (s->transport ().transport_speed (), 0.0);

	/* one set of quarter frames for 02:00:00:10 at 25 fps, one each 480 samples */
	const int quarter = rate / 25 / 4;
	// One nibble a message, the low one of each field first: frames 10, seconds 0, minutes 0,
	// hours 2. The last piece holds the rate above the hours' top bit, and rate code 1 is 25 fps.
	const uint8_t pieces[8] = { 10, 0, 0, 0, 0, 0, 2, 1 << 1 };
	samplepos_t start = 0;
	// The outer loop steps through cycles, the inner one takes the pieces that fall into the
	// current cycle. Offsets count from the cycle's start, and a cycle without a piece is still
	// run.
	for (int i = 0; i < 8; start += block) {
		std::vector<std::pair<pframes_t, std::vector<uint8_t>>> ev;
		for (; i < 8 && i * quarter < start + block; ++i) {
			// The piece's number goes into the high nibble: piece 6 with value 2 is sent as 0x62.
			ev.push_back (
				{ (pframes_t) (i * quarter - start), { 0xf1, (uint8_t) ((i << 4) | pieces[i]) } });
		}
		midi_cycle (ev);
	}
	const samplepos_t want = tc_samples (2, 0, 0, 10, 25.0);
	// Eight quarter frames last two frames, so the full time is known late; two frames, 3840
	// samples, are allowed.
	EXPECT_NEAR ((double) s->transport ().transport_sample (), (double) want, (double) (rate / 25 * 2));
	EXPECT_GT (s->transport ().transport_speed (), 0.9);
	auto tm = boost::dynamic_pointer_cast<TimecodeTransportMaster> (TransportMasterManager::instance ().current ());
	ASSERT_TRUE (tm);
	EXPECT_EQ (tm->apparent_timecode_format (), Timecode::timecode_25);
}

TEST_F (TransportMasterTest, MidiClockGivesTheSpeedOfItsTempo)
{
	// The speed expected is the clock's tempo over 120: 90 / 120 is 0.75.
	struct Case {
		double bpm, speed;
	} const cases[] = { { 120.0, 1.0 }, { 90.0, 0.75 }, { 180.0, 1.5 } };
	auto s = make_session ("clock");
	boost::shared_ptr<TransportMaster> m = follow (*s, MIDIClock, "Drums");
	auto mc = boost::dynamic_pointer_cast<MIDIClock_TransportMaster> (m);
	ASSERT_TRUE (mc);
	for (Case const& c : cases) {
		/* start, then a second of clocks at 24 per quarter */
		const double tick = rate * 60.0 / (c.bpm * 24.0);
		midi_cycle ({ { 0, { 0xfa } } });
		// The start message had a cycle of its own, so the first clock falls at the beginning of
		// the next.
		double next = block;
		for (samplepos_t start = block; start < rate; start += block) {
			std::vector<std::pair<pframes_t, std::vector<uint8_t>>> ev;
			// next stays fractional and is rounded anew for each clock, so errors don't add up: at
			// 180 a tick is 666.67 samples, and clocks fall 667, 1333 and 2000 after the first.
			for (; std::llround (next) < start + block; next += tick) {
				ev.push_back ({ (pframes_t) (std::llround (next) - start), { 0xf8 } });
			}
			midi_cycle (ev);
		}
		EXPECT_NEAR (mc->bpm (), c.bpm, c.bpm * 0.01) << c.bpm;
		EXPECT_NEAR (s->transport ().transport_speed (), c.speed, 0.01) << c.bpm;
		/* stop stands still */
		midi_cycle ({ { 0, { 0xfc } } });
		// An empty cycle follows the stop before the speed is read.
		midi_cycle ({});
		EXPECT_EQ (s->transport ().transport_speed (), 0.0) << c.bpm;
	}
}

TEST_F (TransportMasterTest, MastersAreKeptWithTheSession)
{
	TransportMasterManager& tmm = TransportMasterManager::instance ();
	{
		// The inner scope lets go of the session before the masters are reset and it is loaded
		// again.
		auto s = make_session ("kept");
		ASSERT_EQ (tmm.add (LTC, "Tape"), 0);
		ASSERT_EQ (tmm.add (MIDIClock, "Drums"), 0);
		EXPECT_NE (tmm.add (MTC, "Tape"), 0) << "a taken name";
		EXPECT_NE (tmm.add (MTC, ""), 0) << "no name";
		EXPECT_NE (tmm.remove (tmm.masters ().front ()->name ()), 0) << "the engine's own master stays";
		// Two settings are changed here and looked for after loading, to show that a master's own
		// state is kept and not just its name and kind.
		tmm.master_by_name ("Tape")->set_collect (false);
		boost::dynamic_pointer_cast<TimecodeTransportMaster> (tmm.master_by_name ("Tape"))->set_fr2997 (true);
		s->transport ().request_sync_source (tmm.master_by_name ("Drums"));
		ASSERT_EQ (s->state ().save_state (), 0);
	}
	// Leaves the engine's own master alone in the list, so the other two found below can come only
	// from the saved session.
	tmm.reset ();
	ASSERT_EQ (tmm.masters ().size (), 1u);
	auto back = load_session ("kept");
	// A copy of the list as loaded, in the order the masters were added, with the engine's own in
	// front.
	TransportMasterManager::Masters ms = tmm.masters ();
	ASSERT_EQ (ms.size (), 3u);
	EXPECT_EQ (ms[0]->type (), Engine);
	EXPECT_EQ (ms[1]->name (), "Tape");
	EXPECT_EQ (ms[1]->type (), LTC);
	EXPECT_FALSE (ms[1]->collect ());
	EXPECT_TRUE (boost::dynamic_pointer_cast<TimecodeTransportMaster> (ms[1])->fr2997 ());
	EXPECT_EQ (ms[2]->type (), MIDIClock);
	EXPECT_TRUE (ms[2]->removable ());
	EXPECT_EQ (tmm.current (), ms[2]);
	EXPECT_TRUE (back->config.get_external_sync ());

	/* removing the current master goes back to the engine's own */
	EXPECT_EQ (tmm.remove ("Drums"), 0);
	EXPECT_EQ (tmm.current (), ms[0]);
	EXPECT_EQ (tmm.masters ().size (), 2u);
}

} // namespace
