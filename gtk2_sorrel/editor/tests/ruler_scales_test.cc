/* The time rulers' spacing by zoom level and the marks they make: the
 * timecode, minutes:seconds and samples rulers from the range shown, the
 * bars:beats ruler from the beats it holds and the grid type. */
#include <gtest/gtest.h>

#include "editor/ruler_scales.h"

using namespace RulerScales;
using namespace Editing;
using SORREL::samplepos_t;
typedef SorrelCanvas::Ruler::Mark M;

namespace {

Timebase
tb48 (double spp = 1, double width = 1200)
{
	Timebase tb;
	tb.sample_rate = 48000;
	tb.timecode_fps = 30;
	tb.subframes_per_frame = 100;
	tb.samples_per_pixel = spp;
	tb.canvas_width = width;
	return tb;
}

int
count (std::vector<M> const& marks, M::Style s)
{
	return (int) std::count_if (marks.begin (), marks.end (), [s] (M const& m) { return m.style == s; });
}

} // namespace

/* With 1 sample per pixel the range grows by 128 samples each side. */
TEST (RulerScalesTest, TimecodeAndMinSecSpacingByRange)
{
	samplepos_t const lower = 1000000;
	struct Case {
		samplepos_t range; // before the widening
		TimecodeRulerScale tc;
		int32_t tc_modulo, tc_count;
		MinsecRulerScale ms;
		int64_t ms_interval;
		int32_t ms_modulo;
	} const cases[] = {
		{ 2000, timecode_show_sub_frames, 20, 202, minsec_show_msecs, 48000, 10 },
		{ 12000 - 256, timecode_show_frames, 1, 9, minsec_show_msecs, 480000, 100 },
		{ 12000 - 255, timecode_show_frames, 2, 9, minsec_show_msecs, 480000, 100 },
		{ 30 * 48000, timecode_show_seconds, 5, 32, minsec_show_seconds, 48000000, 5 },
		{ 500 * 48000, timecode_show_minutes, 2, 12, minsec_show_seconds, 30 * 48000000LL, 120 },
		{ 1000 * 48000, timecode_show_minutes, 5, 32, minsec_show_minutes, 60 * 48000000LL, 5 },
		{ 20000 * 48000LL, timecode_show_hours, 1, 10, minsec_show_minutes, 1200 * 48000000LL, 60 },
		/* 27 hours: a label every 120 (timecode) or 70 pixels (minsec) of 1200 */
		{ 100000 * 48000LL, timecode_show_many_hours, 3, 10, minsec_show_many_hours, 2 * 3600 * 48000000LL, 2 },
	};
	for (auto const& c : cases) {
		State st;
		set_timecode_ruler_scale (st, tb48 (), lower, lower + c.range);
		set_minsec_ruler_scale (st, tb48 (), lower, lower + c.range);
		EXPECT_EQ (st.timecode_ruler_scale, c.tc) << c.range;
		EXPECT_EQ (st.timecode_label_modulo, c.tc_modulo) << c.range;
		EXPECT_EQ (st.timecode_mark_count, c.tc_count) << c.range;
		EXPECT_EQ (st.minsec_ruler_scale, c.ms) << c.range;
		EXPECT_EQ (st.minsec_mark_interval, c.ms_interval) << c.range;
		EXPECT_EQ (st.minsec_label_modulo, c.ms_modulo) << c.range;
	}
}

TEST (RulerScalesTest, TimecodeMarks)
{
	/* seconds from a view at 0: no spacer before 0, a label every 5 s */
	State st;
	set_timecode_ruler_scale (st, tb48 (), 0, 30 * 48000);
	std::vector<M> marks;
	timecode_marks (st, tb48 (), marks, 0);
	ASSERT_EQ (marks.size (), 32u);
	EXPECT_EQ (marks[0].label, "00:00:00:00");
	EXPECT_EQ (marks[0].style, M::Major);
	EXPECT_EQ (marks[1].label, " ");
	EXPECT_EQ (marks[1].style, M::Micro);
	EXPECT_EQ (marks[5].label, "00:00:05:00");
	EXPECT_EQ (marks[5].style, M::Minor);
	EXPECT_EQ (marks[5].position, 5 * 48000);

	/* less than two frames: subframes, labelled every 20 */
	State sub;
	set_timecode_ruler_scale (sub, tb48 (), 1000000, 1000000 + 2000);
	std::vector<M> sm;
	timecode_marks (sub, tb48 (), sm, 1000000);
	ASSERT_EQ (sm.size (), 202u);
	int majors = 0;
	for (size_t i = 0; i < sm.size (); ++i) {
		if (sm[i].style == M::Major) {
			++majors;
			EXPECT_EQ (sm[i].label.size (), 11u) << "the whole timecode at subframe 0";
		} else if (sm[i].style == M::Minor) {
			EXPECT_EQ (sm[i].label[0], '.') << i;
		} else {
			EXPECT_EQ (sm[i].label, " ");
		}
		if (i > 0) {
			EXPECT_GE (sm[i].position, sm[i - 1].position);
		}
	}
	EXPECT_EQ (majors, 2) << "two frame starts in 202 subframes";
	EXPECT_EQ (count (sm, M::Minor), 8) << ".20 .40 .60 .80 in each frame";
}

TEST (RulerScalesTest, MinSecAndSamplesMarks)
{
	/* a view from 1.3 s: marks on whole seconds, labelled every 5 */
	samplepos_t const lower = 62400;
	State st;
	set_minsec_ruler_scale (st, tb48 (), lower, lower + 30 * 48000);
	std::vector<M> marks;
	minsec_marks (st, tb48 (), marks, lower, lower + 30 * 48000);
	ASSERT_EQ ((int) marks.size (), st.minsec_mark_count);
	EXPECT_EQ (marks[0].position, 48000);
	EXPECT_EQ (marks[0].label, "");
	EXPECT_EQ (marks[4].position, 5 * 48000);
	EXPECT_EQ (marks[4].label, "00:00:05");
	EXPECT_EQ (marks[4].style, M::Minor);

	State ms;
	set_minsec_ruler_scale (ms, tb48 (), 0, 2000);
	std::vector<M> msm;
	minsec_marks (ms, tb48 (), msm, 0, 2000);
	EXPECT_EQ (msm[0].label, "00:00:00.000");
	EXPECT_EQ (msm[0].style, M::Major);
	EXPECT_EQ (msm[10].label, "00:00:00.010");
	EXPECT_EQ (msm[10].position, 480);

	State samples;
	set_samples_ruler_scale (samples, 12345, 12345 + 5000);
	std::vector<M> sm;
	samples_marks (samples, sm, 12345.6);
	ASSERT_EQ (sm.size (), 5u);
	EXPECT_EQ (sm[0].label, "12345");
	EXPECT_EQ (sm[4].label, "16345");
	EXPECT_EQ (count (sm, M::Major), 5);
}

/* 120 quarter notes per minute at 48 kHz: a beat is 24000 samples. */
TEST (RulerScalesTest, BarsAndBeatsScaleByBeatsShownAndGrid)
{
	SORREL::TempoMap map (48000);
	struct Case {
		samplepos_t lower, upper;
		GridType grid;
		BBTRulerScale want;
	} const cases[] = {
		{ 0, 20 * 48000, GridTypeNone, bbt_show_quarters }, // 40 beats
		{ 0, 60 * 48000, GridTypeNone, bbt_show_1 },        // 120 beats
		{ 0, 600 * 48000, GridTypeNone, bbt_show_4 },       // 1200 beats
		{ 0, 40000, GridTypeNone, bbt_show_thirtyseconds }, // under two beats
		{ 0, 40000, GridTypeBar, bbt_show_1 },              // never finer than bars
		{ 0, 40000, GridTypeBeatDiv2, bbt_show_eighths },
		{ 0, 3 * 3600 * 48000LL, GridTypeNone, bbt_show_many }, // 21600 beats
	};
	for (auto const& c : cases) {
		State st;
		compute_bbt_ruler_scale (st, map, c.grid, c.lower, c.upper);
		EXPECT_EQ (st.bbt_ruler_scale, c.want) << c.upper << " grid " << c.grid;
	}
	State many;
	compute_bbt_ruler_scale (many, map, GridTypeNone, 0, 3 * 3600 * 48000LL);
	std::vector<M> one;
	bbt_marks (many, map, 100, one, 0, 3 * 3600 * 48000.0);
	ASSERT_EQ (one.size (), 1u);
	EXPECT_EQ (one[0].label, "cannot handle 5400 bars");
}

TEST (RulerScalesTest, BarsAndBeatsMarks)
{
	/* quarters in 8/4: odd beats minor, even beats micro */
	SORREL::TempoMap map (48000);
	ASSERT_TRUE (map.add_meter (1, 8, 4));
	State st;
	compute_bbt_ruler_scale (st, map, GridTypeNone, 0, 20 * 48000);
	ASSERT_EQ (st.bbt_ruler_scale, bbt_show_quarters);
	std::vector<M> q;
	bbt_marks (st, map, 100, q, 0, 20 * 48000);
	ASSERT_GT (q.size (), 10u);
	EXPECT_EQ (q[0].style, M::Micro) << "the mark at the left edge";
	EXPECT_EQ (q[1].label, "1");
	EXPECT_EQ (q[1].style, M::Major);
	std::vector<M::Style> const beats = { M::Micro, M::Minor, M::Micro, M::Minor, M::Micro, M::Minor, M::Micro };
	for (size_t b = 0; b < beats.size (); ++b) {
		EXPECT_EQ (q[2 + b].style, beats[b]) << "beat " << b + 2;
		EXPECT_EQ (q[2 + b].position, 24000 * (b + 1));
	}
	EXPECT_EQ (q[9].label, "2");

	/* a view inside one long bar shows the last bar and beat before it */
	SORREL::TempoMap long_bar (48000);
	ASSERT_TRUE (long_bar.add_meter (1, 32, 4));
	State edge;
	compute_bbt_ruler_scale (edge, long_bar, GridTypeNone, 132000, 612000);
	ASSERT_EQ (edge.bbt_ruler_scale, bbt_show_quarters);
	EXPECT_EQ (edge.bbt_edge_label_on, 1u);
	std::vector<M> e;
	bbt_marks (edge, long_bar, 100, e, 132000, 612000);
	ASSERT_FALSE (e.empty ());
	EXPECT_EQ (e[0].label, "<1|6") << "beat 6 starts at 120000, before the view at 132000";
	EXPECT_EQ (e[0].position, 132000);
	EXPECT_EQ (e[1].position, 144000) << "then beat 7";

	SORREL::TempoMap four (48000);

	/* 24 to a beat: five subdivision marks a beat, none accented, tick
	 * labels right of the edge */
	State d24;
	compute_bbt_ruler_scale (d24, four, GridTypeBeatDiv24, 0, 40000);
	ASSERT_EQ (d24.bbt_ruler_scale, bbt_show_thirtyseconds);
	std::vector<M> s;
	bbt_marks (d24, four, 100, s, 0, 40000);
	ASSERT_GE (s.size (), 8u);
	EXPECT_EQ (s[1].label, "1");
	std::vector<std::string> const ticks = { "320", "640", "960", "1280", "1600" };
	for (size_t k = 0; k < ticks.size (); ++k) {
		EXPECT_EQ (s[2 + k].label, ticks[k]);
		EXPECT_EQ (s[2 + k].style, M::Micro);
		EXPECT_EQ (s[2 + k].position, 4000 * (k + 1));
	}
	EXPECT_EQ (s[7].label, "2") << "then the next beat";
	EXPECT_EQ (s[7].style, M::Minor);
}
