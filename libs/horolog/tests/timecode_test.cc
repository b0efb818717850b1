/* Timecode labels: every frame count of two hours reads back from its
 * label, drop-frame labels leave out exactly the frames they should, and
 * positions land on the label of the frame they fall in. */
#include <gtest/gtest.h>

#include <cmath>

#include "horolog/timecode.h"

using namespace Timecode;

TEST (TimecodeTest, EveryFrameRoundTrips)
{
	struct Rate {
		double rate;
		bool drop;
	};
	const Rate rates[] = { { 24, false },
			       { 25, false },
			       { 30, false },
			       { 24000.0 / 1001, false },
			       { 30000.0 / 1001, true },
			       { 30000.0 / 1001, false },
			       { 60000.0 / 1001, true } };
	for (Rate const& r : rates) {
		Time t;
		t.rate = r.rate;
		t.drop = r.drop;
		int64_t const fps = llrint (r.rate);
		for (int64_t f = 0; f < fps * 7200; ++f) {
			time_of_frames (f, t);
			ASSERT_EQ (f, frames_of_time (t)) << r.rate << " " << timecode_format_time (t);
			if (r.drop) {
				bool const skipped =
					t.seconds == 0 && t.frames < (uint32_t) (fps / 15) && t.minutes % 10;
				ASSERT_FALSE (skipped) << timecode_format_time (t);
			}
		}
	}
}

TEST (TimecodeTest, PositionsAndLabels)
{
	struct Case {
		int64_t sample;
		double rate;
		bool drop;
		double sample_rate;
		const char* text;
	};
	const Case cases[] = {
		{ 0, 30, false, 48000, " 00:00:00:00" },
		{ 1599, 30, false, 48000, " 00:00:00:00" },
		{ 1600, 30, false, 48000, " 00:00:00:01" },
		{ -48000, 25, false, 44100, "-00:00:01:02" },                /* 1.088 s */
		{ 48000 * 60, 30000.0 / 1001, true, 48000, " 00:00:59;28" }, /* a real minute is fewer frames */
		{ 44100 * 3600, 24, false, 44100, " 01:00:00:00" },
	};
	for (Case const& c : cases) {
		Time t;
		sample_to_timecode (c.sample, t, c.rate, c.drop, c.sample_rate);
		EXPECT_EQ (c.text, timecode_format_time (t)) << c.sample;
		/* a label's position is the first sample of its frame */
		int64_t const back = timecode_to_sample (t, c.sample_rate);
		Time again;
		sample_to_timecode (back, again, c.rate, c.drop, c.sample_rate);
		EXPECT_EQ (c.text, timecode_format_time (again));
		EXPECT_LE (std::llabs (back), std::llabs (c.sample));
	}
}

/* Sample counts as timecode texts: the frames as wide as the rate's last
 * frame, so a rate of 1000 reads as milliseconds. */
TEST (TimecodeTest, SampleTimeTexts)
{
	struct Case {
		int64_t sample;
		double sample_rate, fps;
		bool samples;
		const char* text;
	} const cases[] = {
		{ 0, 48000, 1000, false, " 00:00:00:000" },
		{ 480000 + 240, 48000, 1000, false, " 00:00:10:005" },
		{ 44100 * 3661 + 44099, 44100, 1000, false, " 01:01:01:999" },
		{ 1500000, 1000000, 100, false, " 00:00:01:50" }, /* hundredths */
		{ 48000 + 1600 + 7, 48000, 30, true, " 00:00:01:01.7" },
		{ -48000, 48000, 25, false, "-00:00:01:00" },
	};
	for (Case const& c : cases) {
		EXPECT_EQ (c.text, timecode_format_sampletime (c.sample, c.sample_rate, c.fps, c.samples)) << c.sample;
	}
}

/* The steps and floors the timecode ruler walks with: a unit on or down
 * to its start, carrying into the next field, and never onto a label
 * drop-frame timecode leaves out. */
TEST (TimecodeTest, StepsAndFloorsKeepLabelsReal)
{
	auto label = [] (Time const& t) { return timecode_format_time (t) + "." + std::to_string (t.subframes); };
	auto at = [] (uint32_t h, uint32_t m, uint32_t s, uint32_t f, bool drop) {
		Time t;
		t.rate = drop ? 30000.0 / 1001 : 30;
		t.drop = drop;
		t.hours = h;
		t.minutes = m;
		t.seconds = s;
		t.frames = f;
		return t;
	};
	struct Case {
		Time t;
		void (*step) (Time&);
		char const* want;
	} const cases[] = {
		{ at (0, 0, 59, 29, false), [] (Time& t) { increment (t, 100); }, " 00:01:00:00.0" },
		{ at (0, 0, 59, 29, true), [] (Time& t) { increment (t, 100); }, " 00:01:00;02.0" },
		{ at (0, 9, 59, 29, true), [] (Time& t) { increment (t, 100); }, " 00:10:00;00.0" },
		{ at (0, 0, 59, 10, true), [] (Time& t) { increment_seconds (t, 100); }, " 00:01:00;10.0" },
		{ at (0, 0, 59, 1, true), [] (Time& t) { increment_seconds (t, 100); }, " 00:01:00;02.0" },
		{ at (0, 59, 30, 5, false), [] (Time& t) { increment_minutes (t, 100); }, " 01:00:30:05.0" },
		{ at (0, 1, 30, 5, true), [] (Time& t) { seconds_floor (t); }, " 00:01:30;00.0" },
		{ at (0, 1, 30, 5, true), [] (Time& t) { minutes_floor (t); }, " 00:01:00;02.0" },
		{ at (2, 1, 30, 5, false), [] (Time& t) { hours_floor (t); }, " 02:00:00:00.0" },
		{ at (0, 0, 0, 0, false),
		  [] (Time& t) {
			  for (int i = 0; i < 100; ++i)
				  increment_subframes (t, 100);
		  },
		  " 00:00:00:01.0" },
	};
	for (auto const& c : cases) {
		Time t = c.t;
		c.step (t);
		EXPECT_EQ (label (t), c.want) << label (c.t);
	}
	Time neg = at (0, 0, 0, 1, false);
	neg.negative = true;
	increment (neg, 100);
	EXPECT_EQ (label (neg), " 00:00:00:00.0") << "a negative time steps towards zero";
}
