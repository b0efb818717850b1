/* The tempo map: BBT beats, quarter notes and samples under meter and
 * tempo changes, against values worked out by hand; state round trips and
 * refusals. */

#include <memory>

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
		{ 0, 0 }, { 3.5, 3.5 }, { 8, 8 }, { 9, 8.5 }, { 11, 9.5 }, { 14, 11 },
		{ -2, -2 }, // before the start: the first meter goes on backwards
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
		{ 0, BBT_Time (1, 1, 0) }, { 4.5, BBT_Time (2, 1, 960) }, { 8, BBT_Time (3, 1, 0) },
		{ 11, BBT_Time (3, 4, 0) }, { 14.25, BBT_Time (4, 1, 480) },
		{ 13.99999999, BBT_Time (4, 1, 0) }, // ticks round into the next bar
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
		{ "a meter without its note type", "<TempoMap><Tempo quarter='0' note-types-per-minute='120' note-type='4'/><Meter bar='1' divisions-per-bar='4'/></TempoMap>" },
		{ "a tempo of zero", "<TempoMap><Tempo quarter='0' note-types-per-minute='0' note-type='4'/><Meter bar='1' divisions-per-bar='4' note-type='4'/></TempoMap>" },
		{ "no meter at bar 1", "<TempoMap><Tempo quarter='0' note-types-per-minute='120' note-type='4'/><Meter bar='2' divisions-per-bar='4' note-type='4'/></TempoMap>" },
		{ "no tempo at the start", "<TempoMap><Tempo quarter='1' note-types-per-minute='120' note-type='4'/><Meter bar='1' divisions-per-bar='4' note-type='4'/></TempoMap>" },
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
	EXPECT_EQ (24000, map.bbt_duration_at (96000, SORREL::BBT_Time (0, 1, 0), -1)) << "backwards the beat is at 120";
	EXPECT_EQ (72000 + 48000, map.bbt_duration_at (24000, SORREL::BBT_Time (1, 0, 0), 1)) << "a bar across the change";
	EXPECT_EQ (25, map.bbt_duration_at (96000, SORREL::BBT_Time (0, 0, 1), 1)) << "a tick at 60, rounded";
}
