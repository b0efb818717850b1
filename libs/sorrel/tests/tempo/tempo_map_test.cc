/* The tempo map: BBT beats, quarter notes and samples under meter and
 * tempo changes, against values worked out by hand; state round trips and
 * refusals. */

#include <cmath>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

#include <kiln/xml++.h>

#include "sorrel/tempo.h"

using namespace SORREL;

namespace {

/* Two bars of 4/4, then 6/8 from bar 3: the 6/8 bars start at beat 8
 * (quarter 8), each beat an eighth. 120 quarters per minute up to quarter
 * 4, then 60 eighths per minute (30 quarters). */
TempoMap
mixed_map ()
{
	TempoMap m (48000);
	EXPECT_TRUE (m.add_meter (3, 6, 8));
	EXPECT_TRUE (m.add_tempo (4, 60, 8));
	return m;
}

TEST (TempoMapTest, BeatsAndQuartersUnderMeterChanges)
{
	TempoMap m = mixed_map ();
	struct Case {
		double beat, quarter;
	} const cases[] = {
		{ 0, 0 },    { 3.5, 3.5 }, { 8, 8 },   { 9, 8.5 },
		{ 11, 9.5 }, { 14, 11 },   { -2, -2 }, // before the start: the first meter goes on backwards
	};
	for (auto const& c : cases) {
		EXPECT_DOUBLE_EQ (m.quarter_note_at_beat (c.beat), c.quarter) << c.beat;
		EXPECT_DOUBLE_EQ (m.beat_at_quarter_note (c.quarter), c.beat) << c.quarter;
	}
	EXPECT_DOUBLE_EQ (m.meter_at_beat (8).note_divisor (), 8);
	EXPECT_DOUBLE_EQ (m.meter_at_beat (7.99).note_divisor (), 4);
}

TEST (TempoMapTest, BarsBeatsTicks)
{
	TempoMap m = mixed_map ();
	struct Case {
		double beat;
		BBT_Time bbt;
	} const cases[] = {
		{ 0, BBT_Time (1, 1, 0) },       { 4.5, BBT_Time (2, 1, 960) },
		{ 8, BBT_Time (3, 1, 0) },       { 11, BBT_Time (3, 4, 0) },
		{ 14.25, BBT_Time (4, 1, 480) }, { 13.99999999, BBT_Time (4, 1, 0) }, // ticks round into the next bar
	};
	for (auto const& c : cases) {
		BBT_Time b = m.bbt_at_beat (c.beat);
		EXPECT_TRUE (b == c.bbt) << c.beat << ": " << b.bars << "|" << b.beats << "|" << b.ticks;
		EXPECT_NEAR (m.beat_at_bbt (c.bbt), c.beat, 1e-6) << c.beat;
	}
}

TEST (TempoMapTest, SamplesUnderTempoChanges)
{
	TempoMap m = mixed_map ();
	struct Case {
		double quarter, sample;
	} const cases[] = {
		{ 0, 0 }, { 1, 24000 }, { 4, 96000 }, { 5, 96000 + 96000 }, { 4.25, 96000 + 24000 },
	};
	for (auto const& c : cases) {
		EXPECT_DOUBLE_EQ (m.sample_at_quarter_note (c.quarter), c.sample) << c.quarter;
		EXPECT_NEAR (m.quarter_note_at_sample ((samplepos_t) c.sample), c.quarter, 1e-12) << c.sample;
	}
	EXPECT_EQ (m.sample_at_beat (9), 96000 + 4.5 * 96000);
}

TEST (TempoMapTest, StateRoundTripAndRefusals)
{
	TempoMap m = mixed_map ();
	std::unique_ptr<XMLNode> state (&m.get_state ());
	EXPECT_EQ (state->name (), "TempoMap");
	EXPECT_EQ (state->children ("Meter").size (), 2u);

	TempoMap back (48000);
	ASSERT_EQ (back.set_state (*state, 0), 0);
	for (double b : { 0.0, 5.0, 9.0, 12.5 }) {
		EXPECT_DOUBLE_EQ (back.sample_at_quarter_note (back.quarter_note_at_beat (b)),
				  m.sample_at_quarter_note (m.quarter_note_at_beat (b)));
	}

	struct Bad {
		char const* why;
		char const* xml;
	} const bad[] = {
		{ "a meter without its note type", "<TempoMap><Tempo quarter='0' note-types-per-minute='120' "
						   "note-type='4'/><Meter bar='1' divisions-per-bar='4'/></TempoMap>" },
		{ "a tempo of zero", "<TempoMap><Tempo quarter='0' note-types-per-minute='0' note-type='4'/><Meter "
				     "bar='1' divisions-per-bar='4' note-type='4'/></TempoMap>" },
		{ "no meter at bar 1", "<TempoMap><Tempo quarter='0' note-types-per-minute='120' note-type='4'/><Meter "
				       "bar='2' divisions-per-bar='4' note-type='4'/></TempoMap>" },
		{ "no tempo at the start",
		  "<TempoMap><Tempo quarter='1' note-types-per-minute='120' note-type='4'/><Meter bar='1' "
		  "divisions-per-bar='4' note-type='4'/></TempoMap>" },
		{ "another node", "<Tempi/>" },
	};
	for (auto const& b : bad) {
		XMLTree t;
		ASSERT_TRUE (t.read_buffer (b.xml)) << b.why;
		EXPECT_EQ (back.set_state (*t.root (), 0), -1) << b.why;
		EXPECT_EQ (back.meters ().size (), 2u) << b.why << ": the map changed";
	}
	EXPECT_FALSE (back.add_tempo (2, -1, 4));
	EXPECT_FALSE (back.add_meter (0, 4, 4));
}

} // namespace

/* What the clocks ask: the bar a position falls in, and how long a number
 * of bars, beats or ticks lasts from a position, either way, across a
 * tempo change. */
TEST (TempoMapTest, PositionsAndLengthsInBarsAndBeats)
{
	SORREL::TempoMap map (48000);
	ASSERT_TRUE (map.add_tempo (4.0, 60.0, 4.0)); /* 120 for the first bar, then 60 */
	EXPECT_EQ (SORREL::BBT_Time (1, 1, 0), map.bbt_at_sample (0));
	EXPECT_EQ (SORREL::BBT_Time (2, 1, 0), map.bbt_at_sample (96000));
	EXPECT_EQ (SORREL::BBT_Time (2, 2, 960), map.bbt_at_sample (96000 + 48000 + 24000));
	EXPECT_EQ (96000 + 48000, map.sample_at_bbt (SORREL::BBT_Time (2, 2, 0)));
	EXPECT_EQ (60.0, map.tempo_at_sample (96000).note_types_per_minute ());
	EXPECT_EQ (120.0, map.tempo_at_sample (95999).note_types_per_minute ());

	EXPECT_EQ (24000, map.bbt_duration_at (0, SORREL::BBT_Time (0, 1, 0), 1));
	EXPECT_EQ (48000, map.bbt_duration_at (96000, SORREL::BBT_Time (0, 1, 0), 1));
	EXPECT_EQ (24000, map.bbt_duration_at (96000, SORREL::BBT_Time (0, 1, 0), -1))
		<< "backwards the beat is at 120";
	EXPECT_EQ (72000 + 48000, map.bbt_duration_at (24000, SORREL::BBT_Time (1, 0, 0), 1))
		<< "a bar across the change";
	EXPECT_EQ (25, map.bbt_duration_at (96000, SORREL::BBT_Time (0, 0, 1), 1)) << "a tick at 60, rounded";
}

namespace {

/* A ramp from 120 to 140 quarter notes per minute over four bars of 4/4,
 * then 140 on, at three rates. The ramp's length in time is checked
 * against a sum of small steps, not against the formula the map uses. */
double
ramp_minutes_by_steps (double t0, double t1, double quarters)
{
	int const n = 200000;
	double m = 0;
	for (int i = 0; i < n; ++i) {
		double const q = (i + 0.5) * quarters / n;
		m += (quarters / n) / (t0 + (t1 - t0) * q / quarters);
	}
	return m;
}

TempoMap
ramp_map (samplecnt_t rate)
{
	TempoMap m (rate);
	TempoSection* first = m.tempos ().front ();
	EXPECT_TRUE (m.replace_tempo (*first, Tempo (120, 4, 140), 0, 0, MusicTime));
	EXPECT_TRUE (m.add_tempo (Tempo (140, 4), 4.0, 0, MusicTime)) << "bar 5 is pulse 4";
	return m;
}

} // namespace

TEST (TempoMapTest, RampsReachTheirEndTempoAndConvertExactlyBothWays)
{
	for (samplecnt_t rate : { 44100, 48000, 96000 }) {
		TempoMap m = ramp_map (rate);
		ASSERT_EQ (m.n_tempos (), 2u);
		TempoSection const& ramp = *m.tempos ()[0];
		TempoSection const& after = *m.tempos ()[1];
		EXPECT_EQ (ramp.type (), TempoSection::Ramp);
		EXPECT_NE (ramp.c (), 0.0);
		EXPECT_EQ (after.c (), 0.0) << "the last section cannot ramp";

		double const minutes = ramp_minutes_by_steps (120, 140, 16);
		EXPECT_NEAR (after.minute (), minutes, 1e-9) << rate;
		EXPECT_EQ (after.sample (), llround (minutes * 60 * rate)) << rate;
		EXPECT_EQ (m.sample_at_bbt (BBT_Time (5, 1, 0)), after.sample ()) << rate;

		/* the tempo climbs through the ramp and arrives at its end */
		EXPECT_DOUBLE_EQ (m.tempo_at_sample (0).note_types_per_minute (), 120);
		EXPECT_NEAR (m.tempo_at_sample (after.sample () - 1).note_types_per_minute (), 140, 0.01) << rate;
		EXPECT_EQ (m.tempo_at_sample (after.sample ()).note_types_per_minute (), 140);
		double const mid = m.tempo_at_sample (m.sample_at_beat (8)).note_types_per_minute ();
		EXPECT_NEAR (mid, 130, 0.01) << "linear in beats: halfway through is 130";
		EXPECT_NEAR (ramp.tempo_at_minute (ramp.minute_at_sample (m.sample_at_beat (8))), mid, 1e-9);

		/* a beat in the ramp is shorter than the one before it */
		samplecnt_t const b1 = m.sample_at_beat (1) - m.sample_at_beat (0);
		samplecnt_t const b15 = m.sample_at_beat (16) - m.sample_at_beat (15);
		EXPECT_LT (b15, b1);
		EXPECT_NEAR (m.sample_at_beat (17) - m.sample_at_beat (16), 60.0 * rate / 140, 1) << "constant after";

		/* every sample comes back from its beat, and every tick from its sample */
		for (samplepos_t s = 0; s < after.sample () + 2 * rate; s += 997) {
			ASSERT_EQ (m.sample_at_beat (m.beat_at_sample (s)), s) << rate << " at " << s;
		}
		for (uint32_t bar = 1; bar <= 8; ++bar) {
			for (uint32_t beat = 1; beat <= 4; ++beat) {
				for (uint32_t tick : { 0u, 1u, 480u, 1919u }) {
					BBT_Time const b (bar, beat, tick);
					ASSERT_EQ (m.bbt_at_sample (m.sample_at_bbt (b)), b)
						<< rate << " " << bar << "|" << beat << "|" << tick;
				}
			}
		}
	}
}

/* 4/4, 3/4 from bar 3, 6/8 from bar 5 at 120 quarters per minute; one
 * beat of 4/4 or 3/4 is 0.5 s, one of 6/8 0.25 s. */
TEST (TempoMapTest, MeterChangesInBarsBeatsAndSamples)
{
	for (samplecnt_t rate : { 44100, 48000, 96000 }) {
		TempoMap m (rate);
		ASSERT_TRUE (m.add_meter (Meter (3, 4), BBT_Time (3, 1, 0), 0, MusicTime));
		ASSERT_TRUE (m.add_meter (Meter (6, 8), BBT_Time (5, 1, 0), 0, MusicTime));
		struct Case {
			BBT_Time bbt;
			double seconds;
		} const cases[] = {
			{ BBT_Time (1, 1, 0), 0 },      { BBT_Time (2, 4, 0), 3.5 },       { BBT_Time (3, 1, 0), 4 },
			{ BBT_Time (3, 3, 960), 5.25 }, { BBT_Time (5, 1, 0), 7 },         { BBT_Time (5, 6, 0), 8.25 },
			{ BBT_Time (6, 1, 0), 8.5 },    { BBT_Time (7, 2, 480), 10.3125 },
		};
		for (auto const& c : cases) {
			samplepos_t const s = llround (c.seconds * rate);
			EXPECT_EQ (m.sample_at_bbt (c.bbt), s) << rate << " " << c.bbt.bars << "|" << c.bbt.beats;
			EXPECT_EQ (m.bbt_at_sample (s), c.bbt) << rate << " " << c.seconds;
		}
		EXPECT_EQ (m.meter_section_at_sample (llround (7.9 * rate)).divisions_per_bar (), 6);
		EXPECT_EQ (m.round_to_bar (llround (7.7 * rate), 0), llround (7 * rate));
		EXPECT_EQ (m.round_to_bar (llround (7.1 * rate), 1), llround (8.5 * rate));
	}
}

/* A section locked to audio time keeps its time when the tempo before it
 * changes; one locked to music time keeps its bar. A change that would
 * put a section before the one it follows is refused. */
TEST (TempoMapTest, LockStylesAndRefusedChanges)
{
	TempoMap m (48000);
	TempoSection* audio = m.add_tempo (Tempo (90, 4), 0, 10 * 48000, AudioTime);
	MeterSection* meter = m.add_meter (Meter (3, 4), BBT_Time (9, 1, 0), 0, MusicTime);
	ASSERT_TRUE (audio && meter);
	EXPECT_DOUBLE_EQ (audio->quarter (), 20) << "10 s at 120";
	EXPECT_EQ (meter->sample (), 48000 * 18) << "32 quarters: 10 s, then 12 at 90";

	m.gui_change_tempo (m.tempos ().front (), Tempo (60, 4));
	EXPECT_EQ (m.tempos ().front ()->note_types_per_minute (), 60);
	EXPECT_EQ (audio->sample (), 10 * 48000) << "audio time stays";
	EXPECT_DOUBLE_EQ (audio->quarter (), 10);
	EXPECT_EQ (meter->bar (), 9u) << "music time stays in its bar";
	EXPECT_EQ (meter->sample (), llround (48000 * (10 + 22 * 60.0 / 90))) << "and moves in time";

	int told = 0;
	Kiln::ScopedConnection c;
	m.PropertyChanged.connect_same_thread (c, [&] (Kiln::PropertyChange const&) { ++told; });
	ASSERT_TRUE (m.add_tempo (Tempo (100, 4), 2.0, 0, MusicTime)) << "quarter 8: 8 s at 60";
	EXPECT_EQ (told, 1);
	/* at 30 quarter 8 would come at 16 s, after the audio-time tempo at 10 s */
	std::unique_ptr<XMLNode> before (&m.get_state ());
	m.gui_change_tempo (m.tempos ().front (), Tempo (30, 4));
	EXPECT_EQ (m.add_tempo (Tempo (0, 4), 1.0, 0, MusicTime), nullptr);
	std::unique_ptr<XMLNode> after (&m.get_state ());
	EXPECT_TRUE (*before == *after) << "a refused change leaves the map as it was";
	EXPECT_EQ (told, 1);

	/* the initial sections stay */
	m.remove_tempo (*m.tempos ().front (), true);
	m.remove_meter (*m.meters ().front (), true);
	EXPECT_EQ (m.n_tempos (), 3u);
	EXPECT_EQ (m.n_meters (), 2u);
	m.remove_tempo (*audio, true);
	EXPECT_EQ (m.n_tempos (), 2u);
	EXPECT_EQ (told, 2);
}

/* The first tempo, and a section found by where it starts, take new
 * values in place; a place where no section starts changes nothing. */
TEST (TempoMapTest, TheInitialAndAnExistingTempoChangeInPlace)
{
	TempoMap m (48000);
	TempoSection* later = m.add_tempo (Tempo (90, 4), 0, 4 * 48000, AudioTime);
	ASSERT_TRUE (later);
	m.change_initial_tempo (60, 8, 60);
	EXPECT_EQ (60, m.tempos ().front ()->note_types_per_minute ());
	EXPECT_EQ (8, m.tempos ().front ()->note_type ());
	EXPECT_EQ (4 * 48000, later->sample ()) << "audio time stays";

	std::unique_ptr<XMLNode> before (&m.get_state ());
	m.change_existing_tempo_at (4 * 48000 + 1, 100, 4, 100);
	std::unique_ptr<XMLNode> after (&m.get_state ());
	EXPECT_TRUE (*before == *after) << "no section starts there";

	m.change_existing_tempo_at (4 * 48000, 100, 4, 140);
	ASSERT_EQ (2u, m.n_tempos ());
	EXPECT_EQ (100, later->note_types_per_minute ());
	EXPECT_EQ (140, later->end_note_types_per_minute ());
	EXPECT_EQ (60, m.tempos ().front ()->note_types_per_minute ());
}

/* The first sections placed in audio time at a position (as an import
 * places a file's map): the map's bar 1 and quarter 0 lie there, what
 * follows in music time counts from there, the first tempo extends back
 * before it, and the state keeps it. A move back to music time returns
 * the map's start to the session's. */
TEST (TempoMapTest, TheFirstSectionsGoWhereTheyArePlacedInAudioTime)
{
	const samplepos_t at = 480000;
	TempoMap m (48000);
	ASSERT_TRUE (m.replace_meter (*m.meters ().front (), Meter (3, 4), BBT_Time (1, 1, 0), at, AudioTime));
	ASSERT_TRUE (m.replace_tempo (*m.tempos ().front (), Tempo (120, 4), 0.0, at, AudioTime));
	ASSERT_TRUE (m.append_music_changes ({ { 8.0, Tempo (90, 4), false, Meter (3, 4) } }));
	ASSERT_EQ (2u, m.n_tempos ());
	EXPECT_EQ (at, m.tempos ()[0]->sample ());
	EXPECT_EQ (at + 8 * 24000, m.tempos ()[1]->sample ()) << "eight quarters at 120 after it";
	EXPECT_EQ (at, m.meters ()[0]->sample ());
	EXPECT_DOUBLE_EQ (0.0, m.quarter_note_at_sample (at));
	EXPECT_EQ (BBT_Time (1, 1, 0), m.bbt_at_sample (at));
	EXPECT_EQ (BBT_Time (2, 1, 0), m.bbt_at_sample (at + 3 * 24000));
	EXPECT_DOUBLE_EQ (-2.0, m.quarter_note_at_sample (at - 48000)) << "120 a minute before it";
	EXPECT_DOUBLE_EQ (90.0, m.tempo_at_sample (at + 8 * 24000).note_types_per_minute ());

	TempoMap back (48000);
	std::unique_ptr<XMLNode> state (&m.get_state ());
	ASSERT_EQ (0, back.set_state (*state, 0));
	ASSERT_EQ (2u, back.n_tempos ());
	EXPECT_EQ (at, back.tempos ()[0]->sample ());
	EXPECT_EQ (at + 8 * 24000, back.tempos ()[1]->sample ());
	EXPECT_EQ (at, back.meters ()[0]->sample ());

	ASSERT_TRUE (m.replace_tempo (*m.tempos ().front (), Tempo (120, 4), 0.0, 0, MusicTime));
	ASSERT_TRUE (m.replace_meter (*m.meters ().front (), Meter (3, 4), BBT_Time (1, 1, 0), 0, MusicTime));
	EXPECT_EQ (0, m.tempos ()[0]->sample ());
	EXPECT_EQ (0, m.meters ()[0]->sample ());
	EXPECT_EQ (8 * 24000, m.tempos ()[1]->sample ());
}

/* Grid points: every beat, or the bar lines of every n-th bar, with their
 * bars and beats, across a meter change. */
TEST (TempoMapTest, GridPointsOfBeatsAndBars)
{
	TempoMap m (48000);
	ASSERT_TRUE (m.add_meter (3, 3, 4)); // 3/4 from bar 3 (4 s)
	std::vector<TempoMap::BBTPoint> beats;
	m.get_grid (beats, 3 * 24000, 6 * 48000, 0);
	std::vector<std::pair<uint32_t, uint32_t>> got;
	for (auto const& p : beats) {
		got.push_back ({ p.bar, p.beat });
		EXPECT_EQ (p.sample, m.sample_at_bbt (BBT_Time (p.bar, p.beat, 0)));
	}
	std::vector<std::pair<uint32_t, uint32_t>> const want = {
		{ 1, 4 }, { 2, 1 }, { 2, 2 }, { 2, 3 }, { 2, 4 }, { 3, 1 }, { 3, 2 }, { 3, 3 }, { 4, 1 },
	};
	EXPECT_EQ (got, want) << "from beat 4 of bar 1 (1.5 s) up to before 6 s";

	std::vector<TempoMap::BBTPoint> bars;
	m.get_grid (bars, 0, 48000 * 30, 4);
	std::vector<uint32_t> bar_numbers;
	for (auto const& p : bars) {
		EXPECT_TRUE (p.is_bar ());
		bar_numbers.push_back (p.bar);
	}
	/* bars 1, 2 of 4/4 (2 s each), then 3/4 bars of 1.5 s up to 30 s: bar 20 at 29 s */
	EXPECT_EQ (bar_numbers, (std::vector<uint32_t> { 1, 5, 9, 13, 17 }));
}

TEST (TempoMapTest, RampsLockStylesAndFlagsSurviveTheirState)
{
	TempoMap m = ramp_map (44100);
	TempoSection* audio = m.add_tempo (Tempo (100, 8, 80), 0, 44100 * 20, AudioTime);
	ASSERT_TRUE (audio);
	audio->set_clamped (false);
	ASSERT_TRUE (m.add_meter (Meter (7, 8), BBT_Time (0, 1, 0), 44100 * 30, AudioTime));
	std::unique_ptr<XMLNode> state (&m.get_state ());
	TempoMap back (44100);
	ASSERT_EQ (back.set_state (*state, 0), 0);
	std::unique_ptr<XMLNode> again (&back.get_state ());
	EXPECT_TRUE (*state == *again);
	ASSERT_EQ (back.n_tempos (), 3u);
	EXPECT_EQ (back.tempos ()[2]->sample (), 44100 * 20);
	EXPECT_EQ (back.tempos ()[2]->end_note_types_per_minute (), 80);
	EXPECT_EQ (back.tempos ()[0]->c (), m.tempos ()[0]->c ());
	EXPECT_EQ (back.meters ()[1]->sample (), 44100 * 30);
	for (samplepos_t s = 0; s < 44100 * 40; s += 4410) {
		EXPECT_EQ (back.bbt_at_sample (s), m.bbt_at_sample (s)) << s;
	}
}

/* The drags' calls: a section moved to a sample, in music time on the
 * quarter note the map without it has there; a section's tempi stretched
 * so that a grabbed beat lands on a given sample; a ramp's end tempo so
 * that the next section lands there; two tempi twisted, the third section
 * keeping its time; refusals leave the map alone. 120 quarters a minute at
 * 48 kHz: 24000 samples a quarter. */
TEST (TempoMapTest, TheDragsMoveStretchAndTwistSections)
{
	{
		TempoMap m (48000);
		TempoSection* t = m.add_tempo (Tempo (60, 4), 2.0, 0, MusicTime);
		ASSERT_TRUE (t);
		/* later: the quarter there at 120, not through its own 60 */
		m.gui_set_tempo_position (t, 12 * 24000, 0);
		EXPECT_DOUBLE_EQ (t->quarter (), 12);
		EXPECT_EQ (t->sample (), 12 * 24000);
		/* rounded to the beat */
		m.gui_set_tempo_position (t, 5 * 24000 + 7000, 1);
		EXPECT_DOUBLE_EQ (t->quarter (), 5);
		m.gui_set_tempo_position (m.tempos ().front (), 24000, 0);
		EXPECT_EQ (m.tempos ().front ()->sample (), 0) << "the initial section stays";

		TempoSection* a = m.add_tempo (Tempo (90, 4), 0, 20 * 24000, AudioTime);
		ASSERT_TRUE (a);
		m.gui_set_tempo_position (a, 30 * 24000, 0);
		EXPECT_EQ (a->sample (), 30 * 24000) << "audio time: to the sample";
	}
	{
		TempoMap m (48000);
		MeterSection* ms = m.add_meter (Meter (3, 4), BBT_Time (3, 1, 0), 0, MusicTime);
		ASSERT_TRUE (ms);
		/* bar 5 of 4/4 starts at quarter 16; a little past it rounds back */
		m.gui_set_meter_position (ms, 16 * 24000 + 3000);
		EXPECT_EQ (ms->bar (), 5u);
		EXPECT_EQ (ms->sample (), 16 * 24000);
		m.gui_set_meter_position (ms, 1000);
		EXPECT_EQ (ms->bar (), 5u) << "not onto the first bar";
	}
	{
		TempoMap m (48000);
		TempoSection* t = m.add_tempo (Tempo (100, 4, 140), 1.0, 0, MusicTime);
		ASSERT_TRUE (m.add_tempo (Tempo (100, 4), 5.0, 0, MusicTime));
		double const q = 6.0;
		samplepos_t const grabbed = (samplepos_t) m.sample_at_quarter_note (q);
		samplepos_t const to = t->sample () + (grabbed - t->sample ()) * 3 / 4;
		m.gui_stretch_tempo (t, grabbed, to, q, m.quarter_note_at_sample (to));
		EXPECT_NEAR (m.sample_at_quarter_note (q), to, 1.0) << "the grabbed beat follows";
		EXPECT_DOUBLE_EQ (t->quarter (), 4) << "the section keeps its start";
		EXPECT_NEAR (t->end_note_types_per_minute () / t->note_types_per_minute (), 1.4, 1e-12)
			<< "a ramp stays the same ramp";

		/* the ramp's end tempo so that the next section comes a
		 * quarter of a second sooner */
		TempoSection* next = m.next_tempo_section (t);
		samplepos_t const want = next->sample () - 12000;
		m.gui_stretch_tempo_end (t, next->sample (), want);
		EXPECT_NEAR (next->sample (), want, 1.0);
		EXPECT_GT (t->end_note_types_per_minute (), t->note_types_per_minute ());
	}
	{
		TempoMap m (48000);
		TempoSection* a = m.tempos ().front ();
		TempoSection* b = m.add_tempo (Tempo (120, 4), 1.0, 0, MusicTime);
		TempoSection* c = m.add_tempo (Tempo (120, 4), 2.0, 0, MusicTime);
		ASSERT_TRUE (b && c);
		samplepos_t const kept = c->sample ();
		/* 4 quarters at 240: 1 s, so the next 4 take the 3 s left */
		m.gui_twist_tempi (a, Tempo (240, 4, 240), 0, 0);
		EXPECT_DOUBLE_EQ (a->note_types_per_minute (), 240);
		EXPECT_NEAR (b->note_types_per_minute (), 80, 1e-9);
		EXPECT_EQ (c->sample (), kept);
		std::unique_ptr<XMLNode> before (&m.get_state ());
		m.gui_twist_tempi (a, Tempo (40, 4, 40), 0, 0);
		m.gui_twist_tempi (b, Tempo (100, 4, 100), 0, 0);
		std::unique_ptr<XMLNode> after (&m.get_state ());
		EXPECT_TRUE (*before == *after) << "no room left, or no third section: refused";
	}
}

/* Changes appended all at once give the map that adding them one by one
 * gives (tempos, meters at the bars bbt_at_quarter_note names, a meter in
 * the bar of the one before taking its place), and a change out of order
 * or without a value changes nothing. */
TEST (TempoMapTest, ChangesAppendedAtOnceAreTheMapOfAddingThemOneByOne)
{
	TempoMap one (48000);
	Meter last (4.0, 4.0);
	std::vector<TempoMap::MusicChange> changes;
	for (int i = 1; i < 300; ++i) {
		Tempo const tempo (100.0 + (i % 50), 4.0);
		Meter const meter (i % 7 == 0 ? 3 : (i % 5 == 0 ? 5 : 4), i % 11 == 0 ? 8 : 4);
		/* some land in the bar of the meter before */
		double const quarter = i * 1.25;
		bool const new_meter = meter.divisions_per_bar () != last.divisions_per_bar () ||
				       meter.note_divisor () != last.note_divisor ();
		ASSERT_TRUE (one.add_tempo (tempo, quarter / 4.0, 0, MusicTime));
		if (new_meter) {
			ASSERT_TRUE (one.add_meter (meter, one.bbt_at_quarter_note (quarter), 0, MusicTime));
		}
		changes.push_back ({ quarter, tempo, new_meter, meter });
		last = meter;
	}
	TempoMap all (48000);
	int told = 0;
	Kiln::ScopedConnection c;
	all.PropertyChanged.connect_same_thread (c, [&] (Kiln::PropertyChange const&) { ++told; });
	ASSERT_TRUE (all.append_music_changes (changes));
	EXPECT_EQ (1, told);
	ASSERT_EQ (one.tempos ().size (), all.tempos ().size ());
	ASSERT_EQ (one.meters ().size (), all.meters ().size ());
	for (size_t i = 0; i < one.meters ().size (); ++i) {
		EXPECT_EQ (one.meters ()[i]->bar (), all.meters ()[i]->bar ()) << i;
		EXPECT_EQ (one.meters ()[i]->divisions_per_bar (), all.meters ()[i]->divisions_per_bar ()) << i;
		EXPECT_EQ (one.meters ()[i]->note_divisor (), all.meters ()[i]->note_divisor ()) << i;
	}
	for (int k = 0; k < 400; ++k) {
		EXPECT_EQ (one.sample_at_quarter_note_rounded (k * 0.93), all.sample_at_quarter_note_rounded (k * 0.93))
			<< k;
	}

	TempoMap kept (48000);
	std::vector<TempoMap::MusicChange> const bad[] = {
		{ { 4.0, Tempo (120.0, 4.0), false, last }, { 2.0, Tempo (90.0, 4.0), false, last } },
		{ { 4.0, Tempo (0.0, 4.0), false, last } },
		{ { 4.0, Tempo (120.0, 4.0), true, Meter (0.0, 4.0) } },
	};
	for (auto const& b : bad) {
		EXPECT_FALSE (kept.append_music_changes (b));
		EXPECT_EQ (1u, kept.tempos ().size ());
		EXPECT_EQ (1u, kept.meters ().size ());
	}
}

/* The diagnostic dump names every section in time order, a meter before
 * a tempo at the same place, with where it starts. */
TEST (TempoMapTest, DumpListsTheSectionsInTimeOrder)
{
	TempoMap m = mixed_map ();
	std::ostringstream o;
	m.dump (o);
	/* 4 quarters at 120 a minute, then 4 at 30 */
	EXPECT_EQ ("Meter 4/4 at bar 1 at quarter 0 sample 0 (music)\n"
		   "Tempo 120 (1/4) at quarter 0 sample 0 (music)\n"
		   "Tempo 60 (1/8) at quarter 4 sample 96000 (music)\n"
		   "Meter 6/8 at bar 3 at quarter 8 sample 480000 (music)\n",
		   o.str ());
	std::ostringstream ramp;
	ramp << Tempo (120, 4, 90) << " M " << Meter (6, 8);
	EXPECT_EQ ("120 > 90 (1/4) M 6/8", ramp.str ());
}
