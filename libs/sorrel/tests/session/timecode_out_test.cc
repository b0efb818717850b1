/* Timecode and machine control out, on the dummy back end in real time:
 * the MMC port carries locate, deferred play and stop as the transport
 * does them; the MTC port a full frame on a locate and quarter frames
 * while rolling that decode to the transport's time; a suspension pauses
 * the quarter frames only; the ports' connections stay with the session. */
#include <notewire/parser.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "sorrel/async_midi_port.h"
#include "sorrel/filename_extensions.h"
#include "sorrel/ltc_file_reader.h"
#include "sorrel/midi_track.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session_ports.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/session_transport.h"
#include "sorrel/tempo.h"

#include "horolog/timecode.h"
#include "ltc_read_back.h"
#include "seen_midi.h"
#include "session_fixture.h"
#include "sorrel/session_configuration.h"

using namespace SORREL;

namespace {

using SorrelTest::Bytes;
typedef SorrelTest::SeenMidi Seen;

/* one decoded quarter-frame sequence: its frame count and its first
 * piece's time */
struct Sequence {
	int64_t frames;
	int64_t at;
	uint8_t rate_code;
};

/* whole sequences of pieces 0..7 in order; false when a piece came out
 * of order */
bool
decode (std::vector<std::pair<Bytes, int64_t>> const& msgs, int whole_rate, std::vector<Sequence>& out)
{
	// Minus one means that no sequence has been joined yet. After the first piece 0, a gap or a
	// repeat fails the whole decode; a sequence still unfinished when the messages end is dropped
	// without an error.
	int next = -1;
	uint8_t d[8] = {};
	int64_t at = 0;
	for (auto const& m : msgs) {
		if (m.first.size () != 2 || m.first[0] != 0xf1) {
			continue;
		}
		const int piece = m.first[1] >> 4;
		if (next < 0 && piece != 0) {
			continue; // joined mid-sequence
		}
		if (next >= 0 && piece != next) {
			return false;
		}
		if (piece == 0) {
			at = m.second;
		}
		d[piece] = m.first[1] & 0x0f;
		next = (piece + 1) % 8;
		if (piece == 7) {
			// Each piece holds four bits, the low half of a value before the high one: frame 19
			// comes as 3 and 1, and 3 | (1 << 4) is 19 again.
			const int64_t fr = d[0] | (d[1] << 4);
			const int64_t sc = d[2] | (d[3] << 4);
			const int64_t mn = d[4] | (d[5] << 4);
			// Piece 7 shares its bits: bit 0 is the fifth bit of the hours, bits 1 and 2 are the
			// rate code. Hour 1 at 25 frames comes as d[6] = 1 and d[7] = 2, which gives hour 1,
			// rate code 1 and 90000 frames.
			const int64_t hr = d[6] | ((d[7] & 1) << 4);
			out.push_back (
				{ ((hr * 60 + mn) * 60 + sc) * whole_rate + fr, at, (uint8_t) ((d[7] >> 1) & 3) });
		}
	}
	return true;
}

// The ports get bare pointers to the parsers, so a test that replaces the session has to call
// unwatch before and watch after.
class TimecodeOutTest : public SorrelTest::SessionTest
{
protected:
	void SetUp () override
	{
		SessionTest::SetUp ();
		session = make_session ("Sync");
		mmc.reset (new Seen);
		mtc.reset (new Seen);
		clock.reset (new Seen);
		watch ();
	}
	// The traces go before the parsers they point to, and the session before the base class
	// destroys its engine. Config outlives the test, so the settings changed here are put back for
	// the next one.
	void TearDown () override
	{
		unwatch ();
		Config->set_send_mmc (false);
		Config->set_send_mtc (false);
		Config->set_mmc_send_device_id (0);
		Config->set_mtc_qf_speed_tolerance (5);
		Config->set_send_ltc (false);
		Config->set_ltc_output_volume (0.125893f);
		Config->set_send_midi_clock (false);
		session.reset ();
		mmc.reset ();
		mtc.reset ();
		clock.reset ();
		SessionTest::TearDown ();
	}
	void watch ()
	{
		session->ports ().mmc_output_port ()->set_trace (&mmc->parser);
		session->ports ().mtc_output_port ()->set_trace (&mtc->parser);
		session->ports ().midi_clock_output_port ()->set_trace (&clock->parser);
	}
	void unwatch ()
	{
		session->ports ().mmc_output_port ()->set_trace (nullptr);
		session->ports ().mtc_output_port ()->set_trace (nullptr);
		session->ports ().midi_clock_output_port ()->set_trace (nullptr);
	}
	/* some cycles of the process thread later */
	void cycles (int n = 8)
	{
		// The wait is for more than n further cycles, so one already running at the call does not
		// count among the n.
		const uint64_t until = engine->processed_cycles () + n;
		ASSERT_TRUE (SorrelTest::eventually ([&] { return engine->processed_cycles () > until; }));
	}

	std::unique_ptr<Session> session;
	std::unique_ptr<Seen> mmc, mtc, clock;
};

TEST_F (TimecodeOutTest, MmcCarriesTheTransportsLocatePlayAndStop)
{
	Config->set_send_mmc (true);
	Config->set_mmc_send_device_id (0x11);
	const int64_t r = rate;
	// The hours byte holds the rate code from bit 5 up: 0x61 is code 3 with hour 1. In the first
	// case 3723 seconds are 1 h 2 min 3 s, 7 frames of 1600 samples follow, and 800 samples more
	// make the 50 hundredths.
	struct Case {
		Timecode::TimecodeFormat format;
		samplepos_t at;
		Bytes time; // hours with the rate code, minutes, seconds, frames, hundredths
	} const cases[] = {
		/* 01:02:03:07 and half a frame at 30 */
		{ Timecode::timecode_30, r * 3723 + r / 30 * 7 + r / 60, { 0x61, 2, 3, 7, 50 } },
		{ Timecode::timecode_25, r * 10 + r / 25 * 3, { 0x20, 0, 10, 3, 0 } },
		{ Timecode::timecode_24, 0, { 0x00, 0, 0, 0, 0 } },
		/* 60 frames count as 30 in MTC's terms */
		{ Timecode::timecode_60, r * 2 + r / 60 * 10, { 0x60, 0, 2, 5, 0 } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.at);
		session->config.set_timecode_format (c.format);
		mmc->clear ();
		session->transport ().request_locate (c.at, false);
		Bytes locate = { 0xf0, 0x7f, 0x11, 0x06, 0x44, 0x06, 0x01 };
		locate.insert (locate.end (), c.time.begin (), c.time.end ());
		locate.push_back (0xf7);
		EXPECT_TRUE (SorrelTest::eventually ([&] { return mmc->has (locate); }));
		/* the GUI's own locate is the same message */
		mmc->clear ();
		session->ports ().send_mmc_locate (c.at);
		EXPECT_TRUE (SorrelTest::eventually ([&] { return mmc->has (locate); }));
	}
	session->transport ().request_transport_speed (1.0);
	EXPECT_TRUE (SorrelTest::eventually ([&] { return mmc->has ({ 0xf0, 0x7f, 0x11, 0x06, 0x03, 0xf7 }); }));
	session->transport ().request_stop ();
	EXPECT_TRUE (SorrelTest::eventually ([&] { return mmc->has ({ 0xf0, 0x7f, 0x11, 0x06, 0x01, 0xf7 }); }));

	/* switched off, nothing goes out */
	Config->set_send_mmc (false);
	// Messages already on their way when the switch goes off get these cycles to arrive, so that
	// the clear removes them and the check at the end sees only later ones.
	cycles ();
	mmc->clear ();
	session->transport ().request_locate (rate, true);
	session->ports ().send_mmc_locate (rate);
	cycles ();
	session->transport ().request_stop ();
	cycles ();
	EXPECT_TRUE (mmc->all ().empty ());
	EXPECT_TRUE (mtc->all ().empty ()) << "nor MTC while it is off";
}

TEST_F (TimecodeOutTest, QuarterFramesWhileRollingDecodeToTheTransportsTime)
{
	Config->set_send_mtc (true);
	session->config.set_timecode_format (Timecode::timecode_25);
	const double frame = rate / 25.0;
	const samplepos_t from = rate * 3600 + 777; // 01:00:00:00 and a bit
	session->transport ().request_locate (from, false);
	// The 777 samples are less than a frame of 1920, so the full frame tells 01:00:00:00; its
	// hours byte 0x21 is rate code 1 with hour 1.
	const Bytes full = { 0xf0, 0x7f, 0x7f, 0x01, 0x01, 0x21, 0, 0, 0, 0xf7 };
	ASSERT_TRUE (SorrelTest::eventually ([&] { return mtc->has (full); })) << "a full frame on the locate";
	EXPECT_EQ (mtc->count (0xf1), 0u) << "no quarter frames while stopped";

	mtc->clear ();
	session->transport ().request_transport_speed (1.0);
	// 160 quarter frames are 20 sequences. Were the first ones to fall mid-sequence, decode would
	// skip at most 7, and the 153 left still hold the 19 whole sequences asked for below.
	ASSERT_TRUE (SorrelTest::eventually ([&] { return mtc->count (0xf1) >= 8 * 20; }));
	session->transport ().request_stop ();
	cycles ();
	auto const msgs = mtc->all ();
	EXPECT_TRUE (mtc->has (full)) << "and one where the roll starts";
	std::vector<Sequence> seqs;
	ASSERT_TRUE (decode (msgs, 25, seqs)) << "pieces in order";
	ASSERT_GE (seqs.size (), 19u);
	/* the first sequence starts on the first frame from where the roll did */
	EXPECT_EQ (seqs[0].frames, (int64_t) std::ceil (from / frame));
	// The roll starts 0.4 of a frame past 90000, which rounds up, so the sequences tell 90001,
	// 90003 and so on, 3840 samples apart. Times are compared as distances from the first
	// sequence, so the origin of the stamps does not matter.
	for (size_t i = 0; i < seqs.size (); ++i) {
		SCOPED_TRACE (i);
		EXPECT_EQ (seqs[i].rate_code, 1);
		EXPECT_EQ (seqs[i].frames, seqs[0].frames + 2 * (int64_t) i) << "two frames a sequence";
		/* each goes out when the transport is at the frame it tells */
		EXPECT_NEAR ((double) (seqs[i].at - seqs[0].at), (seqs[i].frames - seqs[0].frames) * frame, 1.0);
	}
	/* and the pieces within a sequence a quarter frame apart */
	std::vector<int64_t> stamps;
	for (auto const& m : msgs) {
		if (m.first[0] == 0xf1) {
			stamps.push_back (m.second);
		}
	}
	for (size_t i = 1; i < 8; ++i) {
		EXPECT_NEAR ((double) (stamps[i] - stamps[i - 1]), frame / 4.0, 1.0);
	}
}

TEST_F (TimecodeOutTest, OnlyAtAboutNormalSpeedAndNotWhileSuspended)
{
	Config->set_send_mtc (true);
	Config->set_mtc_qf_speed_tolerance (5);
	struct Case {
		double speed;
		bool quarter_frames;
	} const cases[] = { { 1.04, true }, { 1.5, false }, { 0.5, false }, { -1.0, false } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.speed);
		session->transport ().request_locate (rate * 10, false);
		session->transport ().request_transport_speed (c.speed);
		// The first wait lets the locate and the new speed take hold, and the clear drops what
		// they sent. The second covers at least 4096 samples, several quarter frames even at 24
		// frames a second (500 samples each).
		cycles (16);
		mtc->clear ();
		cycles (16);
		EXPECT_EQ (mtc->count (0xf1) > 0, c.quarter_frames);
		session->transport ().request_stop ();
		cycles ();
	}

	session->transport ().request_transport_speed (1.0);
	ASSERT_TRUE (SorrelTest::eventually ([&] { return mtc->count (0xf1) > 0; }));
	session->ports ().request_suspend_timecode_transmission ();
	// The request is carried out later, so the flag is waited for, and two more cycles let a
	// quarter frame written before it arrive ahead of the clear.
	ASSERT_TRUE (SorrelTest::eventually ([&] { return session->ports ().timecode_transmission_suspended (); }));
	cycles (2);
	mtc->clear ();
	cycles (16);
	EXPECT_EQ (mtc->count (0xf1), 0u) << "paused";
	session->ports ().request_full_timecode ();
	EXPECT_TRUE (SorrelTest::eventually ([&] { return mtc->count (0xf0) == 1; })) << "a full frame still goes";

	// Emptied before the request: the first message after resuming is looked at below, and a later
	// clear could take it away.
	mtc->clear ();
	session->ports ().request_resume_timecode_transmission ();
	ASSERT_TRUE (SorrelTest::eventually ([&] { return !session->ports ().timecode_transmission_suspended (); }));
	ASSERT_TRUE (SorrelTest::eventually ([&] { return mtc->count (0xf1) >= 8; }));
	auto const msgs = mtc->all ();
	EXPECT_EQ (msgs.front ().first.size (), 10u) << "where the transport is, before the quarter frames";
	session->transport ().request_stop ();
}

TEST_F (TimecodeOutTest, ThePortsConnectionsAreSavedWithTheSession)
{
	ASSERT_EQ (session->state ().save_state (""), 0);
	EXPECT_EQ (SorrelTest::read_file (folder ("Sync") + "/Sync" + statefile_suffix).find ("<TimecodePorts"),
		   std::string::npos)
		<< "ports that go nowhere are not saved";
	auto track = session->routes ().new_midi_track (1, "Slave").front ();
	const std::string in = track->midi_input ()->full_name ();
	EXPECT_EQ (session->ports ().mmc_output_port ()->name (), "MMC out");
	EXPECT_EQ (session->ports ().mtc_output_port ()->name (), "MTC out");
	ASSERT_EQ (session->ports ().mtc_output_port ()->connect (in), 0);
	ASSERT_EQ (session->ports ().midi_clock_output_port ()->connect (in), 0);
	// This local name hides the parser member mtc for the rest of the test; unwatch and watch
	// still use the member.
	const std::string mtc = session->ports ().mtc_output_port ()->full_name ();
	ASSERT_EQ (session->ports ().mmc_input_port ()->connect (mtc), 0);
	ASSERT_EQ (session->state ().save_state (""), 0);
	// The track's pointer goes before its session. The old session is then destroyed by hand,
	// because assigning the loaded one would open the same folder while the old one still lives.
	track.reset ();
	unwatch ();
	session.reset ();
	session = load_session ("Sync");
	watch ();
	EXPECT_TRUE (session->ports ().mtc_output_port ()->connected_to (in));
	EXPECT_TRUE (session->ports ().midi_clock_output_port ()->connected_to (in));
	EXPECT_TRUE (session->ports ().mmc_input_port ()->connected_to (mtc));
	EXPECT_FALSE (session->ports ().mmc_output_port ()->connected ());
	EXPECT_FALSE (session->ports ().ltc_output_port ()->connected ());
}

TEST_F (TimecodeOutTest, LtcOutCarriesTheTransportsTime)
{
	Config->set_send_ltc (true);
	Config->set_ltc_output_volume (0.5f);
	session->config.set_timecode_format (Timecode::timecode_25);
	/* an offset that is no timecode offsets nothing */
	session->config.set_timecode_generator_offset ("an hour");
	ASSERT_EQ (engine->stop (), 0); // the test runs the cycles
	const samplepos_t from = rate * 20 + 300;
	session->transport ().request_locate (from, false);
	session->transport ().request_transport_speed (1.0);
	std::vector<float> got;
	float peak = 0.f;
	// 187 cycles of 256 samples are 47872, just under a second or about 24.9 frames of 1920;
	// asking for 20 leaves room for those cut at either end.
	for (int i = 0; i < rate / block; ++i) {
		engine->process_callback (block);
		AudioBuffer const& b = session->ports ().ltc_output_port ()->buffer ();
		ASSERT_TRUE (b.data ());
		for (pframes_t k = 0; k < block; ++k) {
			got.push_back (b.data ()[k]);
			peak = std::max (peak, std::fabs (b.data ()[k]));
		}
	}
	EXPECT_NEAR (peak, 0.5f, 0.02f) << "at the level asked for";
	auto const frames = SorrelTest::ltc_read_back (folder ("ltc.wav"), got, rate, 25.0);
	EXPECT_GE (frames.size (), 20u);
	// The recording starts at 20.00625 s, in the middle of a frame. The next frame begins 1620
	// samples or 0.03375 s in and has to tell 20.04 s.
	for (auto const& f : frames) {
		EXPECT_NEAR (f.timecode_sec, (double) from / rate + f.framepos_sec, 0.001) << f.framepos_sec;
	}

	/* off, the port is silent */
	Config->set_send_ltc (false);
	engine->process_callback (block);
	AudioBuffer const& b = session->ports ().ltc_output_port ()->buffer ();
	EXPECT_EQ (*std::max_element (b.data (), b.data () + block), 0.f);
	session->transport ().request_stop ();
}

} // namespace

// The tempo changes at sample 96000, after four quarter notes of 24000. The locate goes to 85500,
// which is 14.25 sixteenths of 6000 samples, so the song position is 14.
TEST_F (TimecodeOutTest, MidiClockFollowsTheTempoMap)
{
	/* 120 a minute up to the fifth quarter note (a clock each 1000
	 * samples), 60 from there (each 2000) */
	ASSERT_TRUE (session->tempo_map ().add_tempo (4.0, 60.0, 4.0));
	Config->set_send_midi_clock (true);
	session->transport ().request_locate (rate * 2 - 10500, false);
	cycles ();
	EXPECT_EQ (clock->take (), (std::vector<Bytes> { { 0xf2, 14, 0 } })) << "the song position of a locate";
	session->transport ().request_transport_speed (1.0);
	ASSERT_TRUE (SorrelTest::eventually ([&] { return clock->count (0xf8) >= 20; }));
	session->transport ().request_stop ();
	cycles ();
	auto const msgs = clock->all ();
	ASSERT_GE (msgs.size (), 3u);
	EXPECT_EQ (msgs[0].first, (Bytes { 0xf2, 14, 0 })) << "where the roll starts, in sixteenths";
	EXPECT_EQ (msgs[1].first, (Bytes { 0xfb }));
	// Where the stop falls depends on timing, so the low byte of the last song position is left
	// open; only the kind of message, its length and its high byte are checked.
	EXPECT_EQ (msgs.back ().first, (Bytes { 0xf2, (uint8_t) (msgs.back ().first[1]), 0 }));
	EXPECT_EQ (msgs[msgs.size () - 2].first, (Bytes { 0xfc }));
	std::vector<int64_t> ticks;
	for (auto const& m : msgs) {
		if (m.first == Bytes { 0xf8 }) {
			ticks.push_back (m.second);
		}
	}
	/* the first at the next clock from 10500 samples before the change */
	for (size_t i = 1; i < ticks.size (); ++i) {
		// The clocks run from 86000 to 96000 in steps of 1000, which is eleven clocks and ten
		// distances; from the eleventh distance on the slower tempo holds.
		const double want = i <= 10 ? 1000.0 : 2000.0;
		EXPECT_NEAR ((double) (ticks[i] - ticks[i - 1]), want, 1.0) << "clock " << i;
	}
}
