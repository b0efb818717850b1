/*
 * Feeds generated tones, bursts, silence and bad samples to a PeakMeter block by block and
 * compares its readings in dB with worked-out levels. The first tests drive a meter standing alone
 * through Feeder, which keeps the signal's clock running from one feed to the next, so that a test
 * can build a sequence such as tone, silence, burst. The later ones render a session and read the
 * meter inside a track or the master, to see where in the chain it sits. The fixture makes a new
 * session for each test and puts back the shared fall-off setting, which some tests change.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "sorrel/audio_track.h"
#include "sorrel/meter.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route.h"
#include "sorrel/session_render.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

// Negated, this is the reading expected for silence, for a channel the meter does not have and for
// a ballistics type that is not running.
float const inf = std::numeric_limits<float>::infinity ();

/* Feeds a meter blocks of a signal given per sample, as a route would. */
struct Feeder {
	// Held by reference: the meter must live as long as the feeder.
	PeakMeter& m;
	uint32_t channels;
	pframes_t block;
	double rate;
	// Position in samples, never set back by feed, so a second feed goes on in phase where the
	// first stopped. A test may set it to line two feeders up.
	samplepos_t t = 0;
	std::vector<std::vector<Sample>> bufs;
	// Points into bufs, whose vectors must therefore not be resized after construction.
	std::vector<Sample*> ptrs;

	Feeder (PeakMeter& meter, uint32_t n, pframes_t b, double r)
		: m (meter)
		, channels (n)
		, block (b)
		, rate (r)
		, bufs (n, std::vector<Sample> (b))
		, ptrs (n)
	{
		for (uint32_t c = 0; c < n; ++c) {
			ptrs[c] = bufs[c].data ();
		}
	}
	/* seconds of signal; after each block f reads the meter */
	void feed (double seconds, std::function<float (double)> const& x,
		   std::function<void (double)> const& after = nullptr)
	{
		// Only whole blocks are run, so a feed may go past its end by less than a block: at 48000
		// Hz, 0.1 s is 4800 samples, and blocks of 256 make 19 of them, 4864 samples.
		samplepos_t const end = t + (samplepos_t) llround (seconds * rate);
		while (t < end) {
			for (uint32_t c = 0; c < channels; ++c) {
				for (pframes_t i = 0; i < block; ++i) {
					bufs[c][i] = x ((double) (t + i) / rate);
				}
			}
			BufferSet bs;
			bs.set (ptrs.data (), channels, block);
			m.run (bs, t, block);
			t += block;
			if (after) {
				// The time given is that of the block's end, so a reading is dated to within one
				// block. Tests that time something use short blocks.
				after ((double) t / rate);
			}
		}
	}
};

std::function<float (double)>
sine (double db, double freq = 1000.0)
{
	// The level is that of the sine's peak, not its RMS: -6 dB gives an amplitude of 0.501.
	double const a = pow (10.0, db / 20.0);
	return [a, freq] (double t) { return (float) (a * sin (2.0 * M_PI * freq * t)); };
}

float
silence (double)
{
	return 0.f;
}

// The types a meter can be set to here. MeterMaxPeak is not among them: it is read beside
// whichever type is set.
MeterType const all_types[] = { MeterPeak,    MeterKrms,    MeterK20, MeterK14, MeterIEC1DIN, MeterIEC1NOR,
				MeterIEC2BBC, MeterIEC2EBU, MeterVU,  MeterK12, MeterPeak0dB, MeterMCP };

class MeterTest : public SessionTest
{
protected:
	void SetUp () override
	{
		SessionTest::SetUp ();
		s = make_session ("meters");
		// Config is shared by all tests in the program, so a value left changed would reach the
		// next one. The tests may set it freely, as TearDown restores it.
		saved_falloff = Config->get_meter_falloff ();
	}
	void TearDown () override
	{
		Config->set_meter_falloff (saved_falloff);
		// The session goes before the base fixture is torn down; left to the member's own
		// destruction, it would go after.
		s.reset ();
		SessionTest::TearDown ();
	}
	std::unique_ptr<PeakMeter> meter (MeterType t, uint32_t audio = 2)
	{
		// Made for at most 3 audio channels, then configured for fewer. The channel test relies on
		// this 3 as the limit.
		std::unique_ptr<PeakMeter> m (new PeakMeter (*s, "meter", 3));
		m->configure (ChanCount (DataType::AUDIO, audio));
		EXPECT_TRUE (m->set_meter_type (t));
		return m;
	}
	std::unique_ptr<Session> s;
	float saved_falloff = 0;
};

} // namespace

TEST_F (MeterTest, ASteadySineReadsItsPeakOrItsRmsByType)
{
	// An RMS reading of a sine lies 20 log10 (1 / sqrt 2) = -3.01 dB from its peak, hence -6 -
	// 3.01 = -9.01.
	struct Case {
		MeterType type;
		float want; // dBFS of a -6 dBFS sine
		const char* why;
	};
	const Case cases[] = {
		{ MeterPeak, -6.0f, "peak" },
		{ MeterPeak0dB, -6.0f, "peak" },
		{ MeterKrms, -9.01f, "RMS: 3.01 dB under the peak" },
		{ MeterK20, -9.01f, "RMS" },
		{ MeterK14, -9.01f, "RMS" },
		{ MeterK12, -9.01f, "RMS" },
		{ MeterVU, -9.01f, "the rectified mean, calibrated to the RMS" },
		{ MeterIEC1DIN, -6.0f, "quasi-peak" },
		{ MeterIEC1NOR, -6.0f, "quasi-peak" },
		{ MeterIEC2BBC, -6.0f, "quasi-peak" },
		{ MeterIEC2EBU, -6.0f, "quasi-peak" },
	};
	for (auto const& c : cases) {
		auto m = meter (c.type);
		Feeder f (*m, 2, 256, rate);
		// Three seconds let the slowest ballistics here settle: the RMS types need about 0.6 s to
		// come within 1 %.
		f.feed (3.0, sine (-6.0));
		for (uint32_t n = 0; n < 2; ++n) {
			EXPECT_NEAR (m->meter_level (n, c.type), c.want, 0.1)
				<< c.why << " type " << c.type << " channel " << n;
			EXPECT_NEAR (m->meter_level (n, MeterPeak), -6.0, 0.1) << "the peak beside type " << c.type;
			EXPECT_NEAR (m->meter_level (n, MeterMaxPeak), -6.0, 0.1)
				<< "the maximum beside type " << c.type;
		}
		/* only the meter's own ballistics run */
		MeterType const other = c.type == MeterVU ? MeterK20 : MeterVU;
		EXPECT_EQ (m->meter_level (0, other), -inf) << c.type;
	}
}

TEST_F (MeterTest, RiseTimesFollowTheirStandards)
{
	/* the time a tone switched on takes to first read 99 % of its steady
	 * reading (RMS and VU), and the VU needle's overshoot */
	struct Case {
		MeterType type;
		double rise;
		double tolerance;
		const char* why;
	};
	const Case cases[] = {
		{ MeterK20, 0.6, 0.06, "the K-system's 600 ms integration" },
		{ MeterK14, 0.6, 0.06, "the K-system's 600 ms integration" },
		{ MeterKrms, 0.6, 0.06, "the same RMS" },
		{ MeterVU, 0.3, 0.03, "IEC 60268-17: 99 % after 300 ms +/- 10 %" },
	};
	for (auto const& c : cases) {
		auto m = meter (c.type, 1);
		// Blocks of 48 samples, 1 ms at 48000 Hz, keep the timing error far below the smallest
		// tolerance of 30 ms.
		Feeder f (*m, 1, 48, rate);
		float const steady = -9.0103f;
		// Stays negative if the threshold is never met, which then fails the comparison with the
		// rise time.
		double reached = -1;
		float highest = -inf;
		f.feed (2.0, sine (-6.0), [&] (double t) {
			float const v = m->meter_level (0, c.type);
			// 99 % is 0.087 dB under the steady reading, so the threshold is about -9.098 dB. Only
			// the first crossing counts, as the VU needle moves on past it.
			if (reached < 0 && v >= steady + 20.f * log10f (0.99f)) {
				reached = t;
			}
			highest = std::max (highest, v);
		});
		EXPECT_NEAR (reached, c.rise, c.tolerance) << c.why;
		// Turns the difference in dB back into a ratio: a highest reading 0.11 dB above the steady
		// one is an overshoot of about 1.3 %.
		double const overshoot = pow (10.0, (highest - steady) / 20.0) - 1.0;
		if (c.type == MeterVU) {
			EXPECT_GE (overshoot, 0.01) << "a VU needle overshoots by 1 to 1.5 %";
			EXPECT_LE (overshoot, 0.015) << "a VU needle overshoots by 1 to 1.5 %";
		} else {
			EXPECT_LE (overshoot, 0.001) << "an RMS reading does not overshoot";
		}
	}
}

TEST_F (MeterTest, QuasiPeakMetersReadBurstsAndFallAsTheirTypeSays)
{
	struct Case {
		MeterType type;
		double burst_db; // a 10 ms burst of 5 kHz against the steady tone
		double return_db_per_s;
	};
	// The return is a fall in dB over the time it takes: 20 dB in 1.5 s is 13.3 dB/s, 24 dB in 2.8
	// s is 8.6 dB/s.
	const Case cases[] = {
		{ MeterIEC1DIN, -1.0, 20.0 / 1.5 },
		{ MeterIEC1NOR, -1.0, 20.0 / 1.7 },
		{ MeterIEC2BBC, -2.5, 24.0 / 2.8 },
		{ MeterIEC2EBU, -2.5, 24.0 / 2.8 },
	};
	for (auto const& c : cases) {
		auto m = meter (c.type, 1);
		Feeder f (*m, 1, 48, rate);
		f.feed (1.0, sine (0.0, 5000.0));
		float const steady = m->meter_level (0, c.type);
		// Long enough for the slowest return, 8.6 dB/s, to fall some 51 dB; what is left of the
		// steady tone then cannot lift the burst's reading.
		f.feed (6.0, silence); // from silence
		auto burst = sine (0.0, 5000.0);
		// The burst is timed from here, so it starts at phase zero and holds 50 whole cycles, 10
		// ms of 5 kHz.
		double const start = (double) f.t / rate;
		// The reading falls again within the 0.2 s, so the burst is judged by the highest value
		// seen after any block.
		float highest = -inf;
		f.feed (
			0.2, [&] (double t) { return t - start < 0.010 ? burst (t - start) : 0.f; },
			[&] (double) { highest = std::max (highest, m->meter_level (0, c.type)); });
		EXPECT_NEAR (highest - steady, c.burst_db, 0.5) << "burst, type " << c.type;

		/* the return, measured over one second of silence after the tone */
		f.feed (1.0, sine (0.0, 5000.0));
		// The first 0.1 s of silence is left out, so that the measurement starts when the return
		// is under way. The next feed lasts one second, which makes a - b the rate in dB per
		// second.
		f.feed (0.1, silence);
		float const a = m->meter_level (0, c.type);
		f.feed (1.0, silence);
		float const b = m->meter_level (0, c.type);
		EXPECT_NEAR (a - b, c.return_db_per_s, 0.1) << "return, type " << c.type;
	}
}

TEST_F (MeterTest, ThePeakFallsAtTheConfiguredRate)
{
	/* the choices the preferences offer; 0 follows each block */
	for (float rate_db : { 0.f, 6.6f, 8.6f, 12.0f, 13.3f, 20.f, 32.f }) {
		// Set before the meter is made, so that the check below shows a new meter taking the
		// configured rate.
		Config->set_meter_falloff (rate_db);
		auto m = meter (MeterPeak, 1);
		EXPECT_FLOAT_EQ (m->falloff (), rate_db);
		Feeder f (*m, 1, 480, rate); // 10 ms blocks
		f.feed (0.5, sine (-6.0));
		f.feed (0.5, silence);
		if (rate_db > 0) {
			// Half a second of silence takes off half the rate: at 12 dB/s the peak goes from -6
			// to -12 dB.
			EXPECT_NEAR (m->meter_level (0, MeterPeak), -6.0f - rate_db * 0.5f, 0.05) << rate_db << " dB/s";
		} else {
			EXPECT_EQ (m->meter_level (0, MeterPeak), -inf) << "no fall-off: silence at once";
		}
		EXPECT_NEAR (m->meter_level (0, MeterMaxPeak), -6.0, 0.05) << "the maximum stays";
		/* a change applies to meters that exist */
		Config->set_meter_falloff (rate_db + 1.f);
		EXPECT_FLOAT_EQ (m->falloff (), rate_db + 1.f);
	}
}

TEST_F (MeterTest, NonFiniteSamplesNeverReachAReading)
{
	float const nan = std::numeric_limits<float>::quiet_NaN ();
	struct Case {
		const char* why;
		std::function<float (double)> x;
	};
	auto tone = sine (-6.0);
	// The last value is finite, but its square, 1e60, is beyond a float's range of about 3.4e38,
	// so it tests the squaring an RMS needs.
	const Case cases[] = {
		{ "NaN", [nan] (double) { return nan; } },
		{ "+inf", [] (double) { return inf; } },
		{ "-inf", [] (double) { return -inf; } },
		{ "NaN every other sample in a tone",
		  [nan, tone] (double t) { return ((long) (t * 48000) & 1) ? nan : tone (t); } },
		{ "a huge finite value", [] (double) { return 1e30f; } },
	};
	for (auto const& c : cases) {
		for (MeterType type : all_types) {
			auto m = meter (type, 1);
			Feeder f (*m, 1, 256, rate);
			f.feed (0.1, c.x);
			// Reads the types that are not running too. Minus infinity is allowed as silence; NaN
			// and plus infinity are not.
			for (MeterType t : all_types) {
				float const v = m->meter_level (0, t);
				EXPECT_FALSE (std::isnan (v)) << c.why << " type " << type;
				EXPECT_NE (v, inf) << c.why << " type " << type;
			}
			/* the filters are not poisoned: a tone afterwards reads as ever */
			m->reset ();
			// The new meter below starts at the same position, so both hear identical samples and
			// any difference comes from what the bad input left behind.
			samplepos_t const t0 = f.t;
			f.feed (3.0, tone);
			float const want = m->meter_level (0, type);
			auto fresh = meter (type, 1);
			Feeder g (*fresh, 1, 256, rate);
			g.t = t0;
			g.feed (3.0, tone);
			EXPECT_NEAR (want, fresh->meter_level (0, type), 0.01) << c.why << " type " << type;
		}
	}
}

TEST_F (MeterTest, ResetsReadAsSilenceAtOnce)
{
	auto m = meter (MeterK20, 2);
	Feeder f (*m, 2, 256, rate);
	f.feed (0.5, sine (0.0));
	// No block runs between this and the next reading, so the reset must show without waiting for
	// run.
	m->reset_max ();
	EXPECT_EQ (m->meter_level (0, MeterMaxPeak), -inf) << "before the process thread answered";
	EXPECT_NEAR (m->meter_level (0, MeterPeak), 0.0, 0.1) << "the falling peak is left alone";
	// The earlier maximum was 0 dB: had it survived the reset, it would hide this quieter tone.
	f.feed (0.1, sine (-20.0));
	EXPECT_NEAR (m->meter_level (1, MeterMaxPeak), -20.0, 0.1) << "a new maximum after the reset";

	m->reset ();
	for (MeterType t : { MeterMaxPeak, MeterPeak, MeterK20 }) {
		EXPECT_EQ (m->meter_level (0, t), -inf) << t;
	}
	// Runs the filter again after the reset; energy left from the 0 dB tone would show as a finite
	// reading.
	f.feed (0.01, silence);
	EXPECT_EQ (m->meter_level (0, MeterK20), -inf) << "the RMS filter starts again from silence";
}

TEST_F (MeterTest, TypesAndChannelsAreCheckedAndTold)
{
	auto m = meter (MeterPeak, 2);
	std::vector<MeterType> told;
	std::vector<ChanCount> counts;
	Kiln::ScopedConnectionList c;
	// Connected after the meter is set up, so the type and channel count it was made with are not
	// in the lists.
	m->MeterTypeChanged.connect_same_thread (c, [&] (MeterType t) { told.push_back (t); });
	m->ConfigurationChanged.connect_same_thread (c, [&] (ChanCount in, ChanCount) { counts.push_back (in); });

	EXPECT_TRUE (m->set_meter_type (MeterVU));
	EXPECT_TRUE (m->set_meter_type (MeterVU)) << "the same type again is no change";
	// A type is a single flag: none, an unknown value or two joined together are refused, and the
	// meter stays on VU without telling anyone.
	for (int bad : { 0, 1, 2, 3, MeterPeak | MeterK20, 0x4000 }) {
		EXPECT_FALSE (m->set_meter_type ((MeterType) bad)) << bad;
	}
	EXPECT_EQ (m->meter_type (), MeterVU);
	EXPECT_EQ (told, std::vector<MeterType> ({ MeterVU }));

	ChanCount midi_and_audio (DataType::AUDIO, 2);
	midi_and_audio.set_midi (1);
	m->configure (midi_and_audio);
	m->configure (midi_and_audio);
	m->configure (ChanCount (DataType::AUDIO, 9)); // more than it was made for
	// Told for 2 audio with 1 MIDI, not for the same again, then for the 9 audio channels cut down
	// to 3.
	ASSERT_EQ (counts.size (), 2u);
	EXPECT_EQ (counts[0], midi_and_audio);
	EXPECT_EQ (counts[1].n_audio (), 3u);
	EXPECT_EQ (m->meter_level (7, MeterPeak), -inf) << "a channel it does not have";
}

TEST_F (MeterTest, AMidiChannelReadsItsLoudestNote)
{
	auto m = meter (MeterPeak, 1);
	ChanCount c (DataType::AUDIO, 1);
	c.set_midi (1);
	m->configure (c);
	Config->set_meter_falloff (0.f);
	// Without fall-off the reading is that of this one block.
	m->set_falloff (0.f);
	MidiBuffer midi (256);
	uint8_t const on[3] = { 0x90, 60, 64 };
	// On another MIDI channel and neither first nor last, so the reading must be the loudest over
	// all notes: 127 / 127 = 1, where velocity 64 would give 0.504.
	uint8_t const loud[3] = { 0x91, 62, 127 };
	uint8_t const off[3] = { 0x90, 64, 0 }; // a note-on of velocity 0 is a note-off
	midi.push_back (0, 3, on);
	midi.push_back (10, 3, loud);
	midi.push_back (20, 3, off);
	std::vector<Sample> a (64, 0.25f);
	Sample* p = a.data ();
	BufferSet bs;
	bs.set (&p, 1, 64);
	bs.set_midi (&midi);
	m->run (bs, 0, 64);
	EXPECT_FLOAT_EQ (m->meter_level (0, MeterPeak), 1.f) << "the MIDI channel comes first, as a fraction";
	EXPECT_NEAR (m->meter_level (0, MeterMaxPeak), 0.f, 1e-4) << "its maximum in dB";
	EXPECT_NEAR (m->meter_level (1, MeterPeak), 20 * log10 (0.25), 1e-4) << "then the audio channel";
}

TEST_F (MeterTest, TheMeterPointChoosesWhereTheRouteIsMetered)
{
	/* a -6 dBFS stereo tone, its fader at -6 dB: before the gain stage the
	 * tone, after it 6 dB less (the gain stage is neutral for stereo at
	 * the centre) */
	auto t = add_tone_track (*s, 2, 0.5, rate);
	ASSERT_TRUE (t);
	t->gain_control ()->set_value (0.5);
	boost::shared_ptr<PeakMeter> m = t->peak_meter ();
	ASSERT_TRUE (m);
	EXPECT_EQ (t->meter_point (), MeterPostFader);
	EXPECT_EQ (t->meter_type (), Config->get_meter_type_track ());
	int changes = 0;
	Kiln::ScopedConnection c;
	t->meter_change.connect_same_thread (c, [&] () { ++changes; });

	struct Case {
		MeterPoint mp;
		uint32_t custom;
		float want;
	};
	// A tone of 0.5 is -6.02 dB and the fader at 0.5 takes off another 6.02, giving -12.04 after
	// it.
	const Case cases[] = {
		{ MeterInput, UINT32_MAX, -6.02f },
		{ MeterPreFader, UINT32_MAX, -6.02f },
		{ MeterPostFader, UINT32_MAX, -12.04f },
		{ MeterOutput, UINT32_MAX, -12.04f },
		{ MeterCustom, 0, -6.02f },           // before the first processor
		{ MeterCustom, UINT32_MAX, -12.04f }, // after them all
	};
	for (auto const& k : cases) {
		t->set_custom_meter_position (k.custom);
		t->set_meter_point (k.mp);
		EXPECT_EQ (m->input_streams ().n_audio (), 2u);
		// The maximum is held until reset: without this, the -6.02 dB of the pre-fader row would
		// still stand in the post-fader row after it.
		m->reset_max ();
		ASSERT_EQ (
			s->renderer ().render (
				0, rate / 2, [] (Sample const* const*, uint32_t, pframes_t, samplepos_t) { return 0; }),
			0);
		for (uint32_t n = 0; n < 2; ++n) {
			EXPECT_NEAR (m->meter_level (n, MeterMaxPeak), k.want, 0.2)
				<< "point " << k.mp << " channel " << n;
		}
	}
	// The track starts at MeterPostFader and the six rows bring five changes, because the last one
	// moves only the custom position while the point stays MeterCustom.
	EXPECT_EQ (changes, 5) << "each change of point is told once";
	t->set_meter_point (MeterCustom, true);
	EXPECT_EQ (changes, 6) << "forced";
}

TEST_F (MeterTest, AMonoTrackMetersOneChannelBeforeItsGainStageAndTwoAfter)
{
	auto t = add_tone_track (*s, 1, 0.5, rate);
	ASSERT_TRUE (t);
	// Setting the point is enough to reconfigure the meter; nothing is rendered here.
	t->set_meter_point (MeterInput);
	EXPECT_EQ (t->peak_meter ()->input_streams ().n_audio (), 1u);
	t->set_meter_point (MeterPreFader);
	EXPECT_EQ (t->peak_meter ()->input_streams ().n_audio (), 1u);
	t->set_meter_point (MeterPostFader);
	EXPECT_EQ (t->peak_meter ()->input_streams ().n_audio (), 2u);
}

TEST_F (MeterTest, MeterPointAndTypeAreSavedAndDamagedValuesRefused)
{
	{
		auto t = add_tone_track (*s, 2, 0.5, rate / 10, "Kept");
		ASSERT_TRUE (t);
		t->set_meter_point (MeterInput);
		t->set_meter_type (MeterIEC2EBU);
		// Kept with the session although the chosen point, MeterInput, does not use it.
		t->set_custom_meter_position (2);
		ASSERT_EQ (s->state ().save_state (""), 0);
	}
	// The old session ends before the new one loads the same files. The track pointer above is
	// confined to its block so that it does not outlive the session.
	s.reset ();
	s = load_session ("meters");
	ASSERT_TRUE (s);
	boost::shared_ptr<Route> r = s->routes ().route_by_name ("Kept");
	ASSERT_TRUE (r);
	EXPECT_EQ (r->meter_point (), MeterInput);
	EXPECT_EQ (r->meter_type (), MeterIEC2EBU);
	EXPECT_EQ (r->custom_meter_position (), 2u);

	// The caller owns the node and deletes it once set_state has read it.
	XMLNode& node = r->get_state ();
	node.set_property ("meter-point", std::string ("MeterNowhere"));
	node.set_property ("meter-type", std::string ("MeterPeak,MeterK20"));
	Messages said;
	// Damaged values do not fail the load: set_state still returns 0, and the route keeps the
	// point and type it had.
	EXPECT_EQ (r->set_state (node, 0), 0);
	delete &node;
	EXPECT_EQ (r->meter_point (), MeterInput) << "an unreadable point changes nothing";
	EXPECT_EQ (r->meter_type (), MeterIEC2EBU) << "two types at once are refused";
	EXPECT_EQ (said.count ("unknown meter type"), 1) << said.text;
}

/* The master's meter reads what leaves it: a mix whose peaks pass full
 * scale is brought down by the master's limiter, which comes after the
 * fader, and a new master meters at its output, so its highest peak is
 * the output's. A point chosen before the limiter stays where it is. */
TEST_F (MeterTest, TheMastersMeterReadsWhatLeavesIt)
{
	// Two peaks of 0.9 can add up to 1.8, 5.1 dB over full scale, which leaves room for the 4 dB
	// asked of the reading before the limiter.
	ASSERT_TRUE (add_tone_track (*s, 2, 0.9, rate, "Loud"));
	ASSERT_TRUE (add_tone_track (*s, 2, 0.9, rate, "Louder"));
	boost::shared_ptr<Route> master = s->routes ().master_out ();
	ASSERT_TRUE (master);
	EXPECT_EQ (MeterOutput, master->meter_point ());
	boost::shared_ptr<PeakMeter> m = master->peak_meter ();
	struct Case {
		MeterPoint mp;
		bool as_it_leaves;
	} const cases[] = {
		{ MeterOutput, true },
		/* the sum before the limiter, some 5 dB over full scale */
		{ MeterPostFader, false },
	};
	for (Case const& c : cases) {
		master->set_meter_point (c.mp);
		m->reset_max ();
		float left = 0.f;
		ASSERT_EQ (0, s->renderer ().render (
				      0, rate / 2,
				      [&left] (Sample const* const* ch, uint32_t n, pframes_t nf, samplepos_t) {
					      for (pframes_t i = 0; n > 0 && i < nf; ++i) {
						      // The highest absolute sample of the first output channel, found
						      // apart from the meter and so a measure to hold its reading against.
						      left = std::max (left, std::fabs (ch[0][i]));
					      }
					      return 0;
				      }));
		// Shows that the mix was really rendered, and keeps the logarithm below away from zero.
		ASSERT_GT (left, 0.5f);
		ASSERT_LT (left, 1.f) << "the limiter holds what leaves below full scale";
		const float read = m->meter_level (0, MeterMaxPeak);
		if (c.as_it_leaves) {
			EXPECT_NEAR (20.f * std::log10 (left), read, 0.1) << "point " << c.mp;
		} else {
			EXPECT_GT (read, 4.f) << "point " << c.mp;
		}
	}
}
