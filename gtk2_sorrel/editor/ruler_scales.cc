/*
 * Chooses how dense the marks of the timecode, minutes-seconds, samples and bars-beats rulers are,
 * then produces the marks. Each ruler works in two steps: a scale function turns the visible range
 * into a scale, spacing and count kept in State, and a marks function reads that State and appends
 * to the caller's vector. The scale step must therefore come first, for the same range and
 * timebase. Positions are in samples, though the minutes-seconds ruler counts in thousandths of
 * one internally. The bars-beats ruler asks the tempo map for its points instead of stepping by a
 * fixed interval.
 */
#include "editor/ruler_scales.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "horolog/timecode.h"

using namespace Editing;
using SORREL::samplepos_t;
typedef SorrelCanvas::Ruler::Mark::Style Style;

namespace RulerScales {

namespace {

Style const major = SorrelCanvas::Ruler::Mark::Major;
Style const minor = SorrelCanvas::Ruler::Mark::Minor;
Style const micro = SorrelCanvas::Ruler::Mark::Micro;

void
add (std::vector<Mark>& marks, std::string const& label, double position, Style style)
{
	Mark m;
	m.label = label;
	m.position = position;
	m.style = style;
	marks.push_back (m);
}

/* 128 pixels either side of the view, so that labels entering from an
 * edge are drawn whole */
void
widen (Timebase const& tb, samplepos_t& lower, samplepos_t& upper)
{
	// At 100 samples per pixel the margin is 12800 samples: a lower of 20000 becomes 7200, and one
	// of 5000 stops at 0 instead of going negative.
	samplepos_t const spacer = (samplepos_t) (128 * tb.samples_per_pixel);
	lower = spacer < lower ? lower - spacer : 0;
	upper = upper + spacer;
}

// The same left margin as widen, for the marks functions, which are given the range unwidened. The
// two must agree, or the counts worked out from the widened range would not fit where the marks
// begin.
double
spacer_start (Timebase const& tb, double lower)
{
	double const spacer = 128 * tb.samples_per_pixel;
	return spacer < lower ? std::floor (lower - spacer) : 0;
}

// Converts a sample to timecode and works out the subframe here, from the fraction of a frame left
// over. With subframes off the field stays 0. The tiny 1e-9 keeps rounding from dropping an exact
// subframe: at 48000 Hz, 25 fps and 80 subframes, sample 1944 is frame 1.0125, and 0.0125 * 80
// must give 1, not 0.
void
to_timecode (Timebase const& tb, samplepos_t s, Timecode::Time& t, bool subframes)
{
	Timecode::sample_to_timecode (s, t, tb.timecode_fps, tb.drop, (double) tb.sample_rate);
	t.subframes = 0;
	if (subframes) {
		double const frames = std::fabs ((double) s) * tb.timecode_fps / tb.sample_rate;
		t.subframes =
			(uint32_t) std::floor ((frames - std::floor (frames + 1e-9)) * tb.subframes_per_frame + 1e-9);
		// An index outside the frame falls back to the start of the frame.
		if (t.subframes >= tb.subframes_per_frame) {
			t.subframes = 0;
		}
	}
}

// The way back from to_timecode: the subframes are added by hand as a share of a frame. At 1920
// samples a frame, subframe 20 of 80 adds 480 samples.
samplepos_t
to_sample (Timebase const& tb, Timecode::Time const& t, bool subframes)
{
	samplepos_t s = Timecode::timecode_to_sample (t, (double) tb.sample_rate);
	if (subframes && tb.subframes_per_frame) {
		s += llround (t.subframes * tb.samples_per_timecode_frame () / tb.subframes_per_frame);
	}
	return s;
}

std::string
full_label (Timecode::Time const& t)
{
	char buf[16];
	snprintf (buf, sizeof (buf), "%s%02u:%02u:%02u:%02u", t.negative ? "-" : "", t.hours, t.minutes, t.seconds,
		  t.frames);
	return buf;
}

} // namespace

// Picks the first row whose limit holds the widened range. At 48000 Hz a range of 100000 samples
// is over 2 seconds and under 8, so it shows seconds, labels each one and asks for 100000 / 48000
// + 2 = 4 marks. The extra two cover the partial units at the ends.
void
set_timecode_ruler_scale (State& st, Timebase const& tb, samplepos_t lower, samplepos_t upper)
{
	widen (tb, lower, upper);
	int64_t const R = upper - lower;
	int64_t const fr = tb.sample_rate;
	double const tf = tb.samples_per_timecode_frame ();
	int64_t const frames = R / std::max<int64_t> (1, (int64_t) tf) + 2;
	int64_t const seconds = R / fr + 2;

	// Rows must stay in rising order of limit, since the first match wins. The modulo counts units
	// of the scale between labels. From minutes on the count is fixed for the row's longest range:
	// 600 seconds are 10 minutes, hence 12 marks.
	struct Row {
		int64_t upto; // R at most this many samples
		TimecodeRulerScale scale;
		int32_t modulo;
		int64_t count;
	} const rows[] = {
		{ fr / 4, timecode_show_frames, 1, frames },      { fr / 2, timecode_show_frames, 2, frames },
		{ fr, timecode_show_frames, 5, frames },          { 2 * fr, timecode_show_frames, 10, frames },
		{ 8 * fr, timecode_show_seconds, 1, seconds },    { 16 * fr, timecode_show_seconds, 2, seconds },
		{ 60 * fr, timecode_show_seconds, 5, seconds },   { 120 * fr, timecode_show_seconds, 15, seconds },
		{ 240 * fr, timecode_show_seconds, 30, seconds }, { 600 * fr, timecode_show_minutes, 2, 12 },
		{ 1800 * fr, timecode_show_minutes, 5, 32 },      { 3600 * fr, timecode_show_minutes, 10, 62 },
		{ 14400 * fr, timecode_show_minutes, 30, 242 },   { 28800 * fr, timecode_show_hours, 1, 10 },
		{ 57600 * fr, timecode_show_hours, 1, 26 },
	};
	// Under two frames, so there is a mark for each subframe; with 80 to a frame that is 162
	// marks, and a label at every twentieth.
	if ((double) R < 2 * tf) {
		st.timecode_ruler_scale = timecode_show_sub_frames;
		st.timecode_label_modulo = 20;
		st.timecode_mark_count = 2 * tb.subframes_per_frame + 2;
		return;
	}
	for (Row const& r : rows) {
		if (R <= r.upto) {
			st.timecode_ruler_scale = r.scale;
			st.timecode_label_modulo = r.modulo;
			st.timecode_mark_count = (int32_t) r.count;
			return;
		}
	}
	/* a label every 120 pixels; a canvas narrower than that gets none */
	int32_t const count = (int32_t) std::trunc (tb.canvas_width * (1.0 / 120));
	st.timecode_ruler_scale = timecode_show_many_hours;
	// Spreads the hours over the labels that fit. A canvas of 1200 pixels has room for 10, so a
	// range of 100 hours gives 100 / 10 + 1 = 11 hours between labels, and ten of those span the
	// range. The inner max avoids a division by zero on a narrow canvas.
	st.timecode_label_modulo = std::max<int32_t> (1, (int32_t) ((R / (3600 * fr)) / std::max (1, count)) + 1);
	st.timecode_mark_count = count;
}

void
set_minsec_ruler_scale (State& st, Timebase const& tb, samplepos_t lower, samplepos_t upper)
{
	widen (tb, lower, upper);
	/* thousandths of a sample, so that a millisecond is exact */
	int64_t const F = tb.sample_rate * 1000;
	int64_t const R = (upper - lower) * 1000;
	// Again in rising order, first match wins. interval is the distance between marks, in
	// thousandths of a sample; modulo is tested against the millisecond, second, minute or hour
	// field of the time, not against the number of the mark.
	struct Row {
		int64_t upto;
		MinsecRulerScale scale;
		int64_t interval;
		int32_t modulo;
	} const rows[] = {
		{ F / 10, minsec_show_msecs, F / 1000, 10 },     { F / 2, minsec_show_msecs, F / 100, 100 },
		{ F, minsec_show_msecs, F / 10, 200 },           { 2 * F, minsec_show_msecs, F / 10, 500 },
		{ 8 * F, minsec_show_msecs, F / 5, 1000 },       { 16 * F, minsec_show_seconds, F, 2 },
		{ 60 * F, minsec_show_seconds, F, 5 },           { 120 * F, minsec_show_seconds, 5 * F, 3 },
		{ 240 * F, minsec_show_seconds, 5 * F, 30 },     { 600 * F, minsec_show_seconds, 30 * F, 120 },
		{ 1800 * F, minsec_show_minutes, 60 * F, 5 },    { 3600 * F, minsec_show_minutes, 120 * F, 10 },
		{ 14400 * F, minsec_show_minutes, 300 * F, 30 }, { 28800 * F, minsec_show_minutes, 1200 * F, 60 },
		{ 57600 * F, minsec_show_hours, 3600 * F, 2 },
	};
	for (Row const& r : rows) {
		if (R <= r.upto) {
			st.minsec_ruler_scale = r.scale;
			st.minsec_mark_interval = r.interval;
			st.minsec_label_modulo = r.modulo;
			st.minsec_mark_count = (int32_t) (R / r.interval + 2);
			return;
		}
	}
	int32_t const count = (int32_t) std::trunc (tb.canvas_width * (1.0 / 70));
	st.minsec_ruler_scale = minsec_show_many_hours;
	st.minsec_label_modulo = std::max<int32_t> (1, (int32_t) ((R / (3600 * F)) / std::max (1, count)) + 1);
	// The interval is the label spacing itself, so that in this scale each mark falls on a
	// labelled hour.
	st.minsec_mark_interval = st.minsec_label_modulo * 3600 * F;
	st.minsec_mark_count = count;
}

// A fifth of the range, for the five marks samples_marks makes; 0 to 48000 gives 9600. The range
// is not widened here.
void
set_samples_ruler_scale (State& st, samplepos_t lower, samplepos_t upper)
{
	st.samples_mark_interval = (upper - lower) / 5;
}

// Rounds the start of the left margin down to a whole unit of the scale and walks on from there,
// unit by unit, until the count is reached. Starting on a whole unit is what lets the modulo tests
// hit the labelled values.
void
timecode_marks (State const& st, Timebase const& tb, std::vector<Mark>& marks, double lower)
{
	bool const sub = st.timecode_ruler_scale == timecode_show_sub_frames;
	Timecode::Time t;
	to_timecode (tb, (samplepos_t) spacer_start (tb, lower), t, sub);
	switch (st.timecode_ruler_scale) {
	case timecode_show_sub_frames:
		// Nothing to round: to_timecode has already cut the time down to a whole subframe.
		break;
	case timecode_show_frames:
		Timecode::frames_floot (t);
		break;
	case timecode_show_seconds:
		Timecode::seconds_floor (t);
		break;
	case timecode_show_minutes:
		Timecode::minutes_floor (t);
		break;
	case timecode_show_hours:
	case timecode_show_many_hours:
		Timecode::hours_floor (t);
		break;
	}
	// Keeps the remainders below from dividing by zero.
	int32_t const mod = std::max (1, st.timecode_label_modulo);
	uint32_t const sf = tb.subframes_per_frame;

	if (st.timecode_ruler_scale == timecode_show_many_hours) {
		for (int32_t n = 0; n < st.timecode_mark_count;) {
			if (t.hours % mod == 0) {
				add (marks, full_label (t), (double) to_sample (tb, t, false), major);
				++n;
			}
			// Jumps to the next multiple of the modulo. With 11 and a start at hour 5, the first
			// pass adds no mark and moves to 11, then come 22 and 33. Only marks count towards n,
			// and the loop still ends because each later hour is a multiple.
			t.hours = t.hours + mod - (t.hours % mod);
		}
		return;
	}
	for (int32_t n = 0; n < st.timecode_mark_count; ++n) {
		// Worked out afresh from the timecode each time, so a frame length that is not a whole
		// number of samples does not build up an error along the ruler.
		double const pos = (double) to_sample (tb, t, sub);
		uint32_t u = 0;
		switch (st.timecode_ruler_scale) {
		case timecode_show_sub_frames:
			u = t.subframes;
			break;
		case timecode_show_frames:
			u = t.frames;
			break;
		case timecode_show_seconds:
			u = t.seconds;
			break;
		case timecode_show_minutes:
			u = t.minutes;
			break;
		default:
			u = t.hours;
			break;
		}
		// u is the field that counts the scale's unit. With subframes and a modulo of 20, subframe
		// 0 gets the full timecode as a major mark, 20, 40 and 60 get a short label such as .20,
		// and the rest are unlabelled micro marks.
		if (u % mod != 0) {
			add (marks, " ", pos, micro);
		} else if (u == 0) {
			add (marks, full_label (t), pos, major);
		} else if (sub) {
			char buf[16];
			snprintf (buf, sizeof (buf), ".%02u", t.subframes);
			add (marks, buf, pos, minor);
		} else {
			add (marks, full_label (t), pos,
			     st.timecode_ruler_scale == timecode_show_hours ? major : minor);
		}
		switch (st.timecode_ruler_scale) {
		case timecode_show_sub_frames:
			Timecode::increment_subframes (t, sf);
			break;
		case timecode_show_frames:
			Timecode::increment (t, sf);
			break;
		case timecode_show_seconds:
			Timecode::increment_seconds (t, sf);
			break;
		case timecode_show_minutes:
			Timecode::increment_minutes (t, sf);
			break;
		default:
			Timecode::increment_hours (t, sf);
			break;
		}
	}
}

// Steps through the range in thousandths of a sample, splitting each position into hours, minutes,
// seconds and milliseconds for its label.
void
minsec_marks (State const& st, Timebase const& tb, std::vector<Mark>& marks, double lower, double upper)
{
	int64_t const interval = st.minsec_mark_interval;
	// An interval of 0 would divide by zero just below.
	if (interval == 0) {
		return;
	}
	int64_t const start = (int64_t) spacer_start (tb, lower);
	// Rounds to the nearest multiple of the interval, not down. With one-second marks at 48000 Hz,
	// a start at sample 7200 gives 0, while 30000 gives 48000, so the first mark can lie up to
	// half an interval after the start.
	int64_t p = interval * ((interval / 2 + start * 1000) / interval);
	int64_t const g = tb.sample_rate;
	int64_t const mod = std::max (1, st.minsec_label_modulo);
	bool const msecs = st.minsec_ruler_scale == minsec_show_msecs;
	if (msecs && upper <= 0) {
		return;
	}
	char buf[96]; /* fits any four longs the formats print */
	for (int32_t n = 0; n < st.minsec_mark_count && (!msecs || n < upper); p += interval) {
		// g * 1000 is one second in these units. At 48000 Hz, p = 2952000000 is 61.5 seconds and
		// comes out as 00:01:01.500.
		long const hrs = (long) (p / (g * 3600000));
		int64_t const r1 = p % (g * 3600000);
		long const mins = (long) (r1 / (g * 60000));
		int64_t const r2 = r1 % (g * 60000);
		long const secs = (long) (r2 / (g * 1000));
		long const millisecs = (long) ((r2 % (g * 1000)) / g);
		double const pos = p * 0.001;
		long u = 0;
		switch (st.minsec_ruler_scale) {
		case minsec_show_msecs:
			u = millisecs;
			snprintf (buf, sizeof (buf), "%02ld:%02ld:%02ld.%03ld", hrs, mins, secs, millisecs);
			break;
		case minsec_show_seconds:
			u = secs;
			snprintf (buf, sizeof (buf), "%02ld:%02ld:%02ld", hrs, mins, secs);
			break;
		case minsec_show_minutes:
			u = mins;
			snprintf (buf, sizeof (buf), "%02ld:%02ld:%02ld", hrs, mins, secs);
			break;
		case minsec_show_hours:
			u = hrs;
			snprintf (buf, sizeof (buf), "%02ld:%02ld", hrs, mins);
			break;
		case minsec_show_many_hours:
			u = hrs;
			snprintf (buf, sizeof (buf), "%02ld:00", hrs);
			break;
		}
		// The field wraps, and the labels with it. Marks 5 seconds apart with a modulo of 3 are
		// labelled at 0, 15, 30 and 45; marks 30 seconds apart with a modulo of 120 only at 0, the
		// full minute.
		bool const labelled = u % mod == 0;
		if (st.minsec_ruler_scale == minsec_show_many_hours) {
			if (labelled) {
				add (marks, buf, pos, major);
				++n;
			}
			continue;
		}
		if (!labelled) {
			add (marks, "", pos, micro);
		} else if (st.minsec_ruler_scale == minsec_show_hours || u == 0) {
			add (marks, buf, pos, major);
		} else {
			add (marks, buf, pos, minor);
		}
		++n;
	}
}

// Five marks from the left edge on, at whatever sample numbers fall there: from 1000 with an
// interval of 9600 they read 1000, 10600, 20200, 29800 and 39400.
void
samples_marks (State const& st, std::vector<Mark>& marks, double lower)
{
	int64_t p = (int64_t) std::floor (lower);
	char buf[32];
	for (int n = 0; n < 5; ++n, p += st.samples_mark_interval) {
		snprintf (buf, sizeof (buf), "%lli", (long long) p);
		add (marks, buf, (double) p, major);
	}
}

// Measures the range in whole beats, from the beat at or before its start to the one after its
// end, and derives from it a density that selects the scale. The grid decides how a beat is
// divided and how fine the scale may become.
void
compute_bbt_ruler_scale (State& st, SORREL::TempoMap const& m, GridType grid, samplepos_t lower, samplepos_t upper)
{
	double const b0 = std::max (std::floor (std::max (m.beat_at_sample (lower), 0.0)), 0.0);
	samplepos_t const s0 = m.sample_at_beat (b0);

	// Set before anything else, since these values stand if the method returns early.
	st.bbt_accent_modulo = 1;
	st.bbt_edge_label_on = 0;
	st.bbt_bar_count = 0;
	st.bbt_mark_count = 1;
	st.bbt_ruler_scale = bbt_show_many;

	// subdivision is the number of parts a beat is cut into; accent n stresses each nth mark
	// inside the beat. A grid that is not listed leaves the subdivision as it was.
	struct Sub {
		GridType grid;
		uint32_t subdivision;
		uint32_t accent;
	} const subs[] = {
		{ GridTypeNone, 4, 1 },      { GridTypeBar, 4, 1 },       { GridTypeBeat, 4, 1 },
		{ GridTypeBeatDiv4, 4, 1 },  { GridTypeTimecode, 4, 1 },  { GridTypeMinSec, 4, 1 },
		{ GridTypeCDFrame, 4, 1 },   { GridTypeBeatDiv2, 2, 1 },  { GridTypeBeatDiv8, 4, 2 },
		{ GridTypeBeatDiv16, 4, 4 }, { GridTypeBeatDiv32, 4, 8 }, { GridTypeBeatDiv3, 3, 1 },
		{ GridTypeBeatDiv6, 3, 2 },  { GridTypeBeatDiv12, 3, 3 }, { GridTypeBeatDiv24, 6, 6 },
		{ GridTypeBeatDiv5, 5, 2 },  { GridTypeBeatDiv10, 5, 2 }, { GridTypeBeatDiv20, 5, 5 },
		{ GridTypeBeatDiv7, 7, 2 },  { GridTypeBeatDiv14, 7, 3 }, { GridTypeBeatDiv28, 7, 7 },
	};
	for (Sub const& s : subs) {
		if (s.grid == grid) {
			st.bbt_beat_subdivision = s.subdivision;
			st.bbt_accent_modulo = s.accent;
		}
	}

	double const b1 = std::floor (std::max (m.beat_at_sample (upper), 0.0)) + 1;
	samplepos_t const s1 = m.sample_at_beat (b1);
	if (b1 == b0) {
		return;
	}
	st.bbt_bar_count = m.bbt_at_beat (b1).bars - m.bbt_at_beat (b0).bars;
	int64_t const beats = (int64_t) std::trunc (b1 - b0);
	// Roughly a fifth of the beats in view; the last factor scales the whole beats back to the
	// part visible. At a steady tempo, beats 0 to 39.5 give 41 * 0.2 * 39.5 / 40, about 8.1, which
	// selects quarters. The + 1 on the divisor keeps it from being zero.
	double density = (double) (uint32_t) (beats + 1) * 0.2 * ((double) (upper - lower) / (double) (s1 - s0 + 1));
	st.bbt_edge_label_on = st.bbt_bar_count <= 1 || (uint32_t) beats <= 4 ? 1 : 0;

	// Stops a coarse grid from getting marks finer than itself. Each floor lies just above a limit
	// tested below: 16.01 for bars means the scale goes no finer than single bars, however far the
	// view is zoomed in. Keep the two sets of numbers in step.
	struct Floor {
		GridType grid;
		double floor;
	} const floors[] = {
		{ GridTypeBar, 16.01 },         { GridTypeBeat, 4.01 },      { GridTypeBeatDiv2, 2.01 },
		{ GridTypeBeatDiv4, 1.001 },    { GridTypeBeatDiv8, 0.501 }, { GridTypeBeatDiv16, 0.2501 },
		{ GridTypeBeatDiv32, 0.12501 },
	};
	for (Floor const& f : floors) {
		if (f.grid == grid) {
			density = std::max (density, f.floor);
		}
	}

	if (density > 2048) {
		st.bbt_ruler_scale = bbt_show_many;
	} else if (density > 512) {
		st.bbt_ruler_scale = bbt_show_64;
	} else if (density > 256) {
		st.bbt_ruler_scale = bbt_show_16;
	} else if (density > 64) {
		st.bbt_ruler_scale = bbt_show_4;
	} else if (density > 16) {
		st.bbt_ruler_scale = bbt_show_1;
	} else if (density > 4) {
		st.bbt_ruler_scale = bbt_show_quarters;
	} else if (density > 2) {
		st.bbt_ruler_scale = bbt_show_eighths;
	} else if (density > 1) {
		st.bbt_ruler_scale = bbt_show_sixteenths;
	} else {
		st.bbt_ruler_scale = bbt_show_thirtyseconds;
	}
}

// Fetches the grid points for the chosen scale. The start is held at sample 0, as the beat before
// the first one would be negative.
void
current_bbt_points (State const& st, SORREL::TempoMap const& m, std::vector<SORREL::TempoMap::BBTPoint>& points,
		    samplepos_t lower, samplepos_t upper)
{
	/* one beat before the range */
	samplepos_t const start =
		std::max<samplepos_t> (m.sample_at_beat (std::floor (std::max (m.beat_at_sample (lower), 0.0)) - 1), 0);
	uint32_t bar_mod = 128;
	switch (st.bbt_ruler_scale) {
	case bbt_show_many:
		bar_mod = 128;
		break;
	case bbt_show_64:
		bar_mod = 64;
		break;
	case bbt_show_16:
		bar_mod = 16;
		break;
	case bbt_show_4:
		bar_mod = 4;
		break;
	case bbt_show_1:
		bar_mod = 1;
		break;
	default:
		// The scales finer than a bar need the beats too, so they ask for no bar spacing.
		bar_mod = 0;
		break;
	}
	m.get_grid (points, start, upper, bar_mod);
}

namespace {

// Needs at least one mark in the vector; bbt_marks adds one at the left edge before it calls this.
void
edit_last_mark_label (std::vector<Mark>& marks, std::string const& label)
{
	Mark copy = marks.back ();
	marks.pop_back ();
	copy.label = label;
	marks.push_back (copy);
}

} // namespace

void
bbt_marks (State const& cst, SORREL::TempoMap const& m, double spp, std::vector<Mark>& marks, double lower,
	   double upper)
{
	// A copy, because the mark count is worked out here and the caller's State is const.
	State st = cst;
	std::vector<SORREL::TempoMap::BBTPoint> points;
	current_bbt_points (st, m, points, (samplepos_t) std::trunc (lower), (samplepos_t) std::trunc (upper));
	if (points.empty ()) {
		return;
	}
	int32_t const N = (int32_t) points.size ();
	char buf[64];
	int32_t i = 0;

	// every is the number of bars from mark to mark, label_every from label to label.
	struct Coarse {
		BBTRulerScale scale;
		uint32_t every;
		uint32_t label_every;
	} const coarse[] = {
		{ bbt_show_64, 64, 256 },
		{ bbt_show_16, 16, 64 },
		{ bbt_show_4, 4, 16 },
		{ bbt_show_1, 1, 4 },
	};

	if (st.bbt_ruler_scale == bbt_show_many) {
		snprintf (buf, sizeof (buf), "cannot handle %u bars", st.bbt_bar_count);
		add (marks, buf, lower, major);
		return;
	}
	for (Coarse const& c : coarse) {
		if (c.scale != st.bbt_ruler_scale) {
			continue;
		}
		st.bbt_mark_count = c.every == 1 ? st.bbt_bar_count + 2 : st.bbt_bar_count / c.every + 1;
		for (auto const& p : points) {
			if (i >= st.bbt_mark_count) {
				break;
			}
			// Bars count from 1, so for a spacing of 16 the marks fall on 1, 17 and 33, where the
			// remainder is 1. A remainder by 1 is 0 for any bar, hence the special case.
			if (p.beat != 1 || p.bar % c.every != (c.every == 1 ? 0u : 1u)) {
				continue;
			}
			if (p.bar % c.label_every == 1) {
				snprintf (buf, sizeof (buf), "%u", p.bar);
				add (marks, buf, (double) p.sample, major);
			} else {
				// The mark halfway between two labels is stressed: with a label at bars 1 and 5,
				// bar 3 is minor and bars 2 and 4 are micro.
				add (marks, "", (double) p.sample,
				     p.bar % c.label_every == c.label_every / 2 + 1 ? minor : micro);
			}
			++i;
		}
		return;
	}

	BBTRulerScale const scale = st.bbt_ruler_scale;
	uint32_t const subdivision = std::max (1u, st.bbt_beat_subdivision);
	uint32_t const accent = std::max (1u, st.bbt_accent_modulo);
	st.bbt_mark_count = scale == bbt_show_quarters ? N + 2 : (N + 2) * (int32_t) subdivision;
	add (marks, "", lower, micro);
	i = 1;
	// Bar and beat labels closer to the left edge than this are left blank once an edge label is
	// shown, so the texts do not overlap: 30 pixels for eighths, 3 otherwise.
	double const edge = scale == bbt_show_eighths ? lower + 30 * spp : lower + 3 * spp;
	bool edge_shown = false;
	double const tpb = SORREL::BBT_Time::ticks_per_beat;

	for (auto const& p : points) {
		if (i >= st.bbt_mark_count) {
			break;
		}
		if ((double) p.sample < lower && st.bbt_edge_label_on) {
			snprintf (buf, sizeof (buf), "<%u|%u", p.bar, p.beat);
			edit_last_mark_label (marks, buf);
			edge_shown = true;
		} else {
			if (scale == bbt_show_quarters) {
				if (p.beat == 1) {
					snprintf (buf, sizeof (buf), "%u", p.bar);
					add (marks, buf, (double) p.sample, major);
				} else {
					// In a bar of four beats, beat 3 is minor and beats 2 and 4 are micro.
					add (marks, "", (double) p.sample, p.beat % 2 == 0 ? micro : minor);
				}
			} else if (p.beat == 1) {
				snprintf (buf, sizeof (buf), "%u", p.bar);
				add (marks, (double) p.sample < edge && edge_shown ? "" : buf, (double) p.sample,
				     major);
			} else {
				snprintf (buf, sizeof (buf), "%u", p.beat);
				add (marks, (double) p.sample < edge && edge_shown ? "" : buf, (double) p.sample,
				     minor);
			}
			++i;
		}
		if (scale == bbt_show_quarters) {
			continue;
		}
		uint32_t const skip = (uint32_t) std::trunc (tpb / subdivision);
		uint32_t k = 0;
		// Starts one step in, as the beat has its own mark already. With four parts and an accent
		// of 2, k is 0, 1, 2 at the quarter, half and three quarters of the beat, and the half is
		// accented. A step of 0 would never advance, hence the test.
		for (uint32_t t = skip; skip > 0 && t < tpb; t += skip, ++k) {
			double const pos = (double) m.sample_at_bbt (SORREL::BBT_Time (p.bar, p.beat, t));
			bool const accented = k % accent == accent - 1;
			Style const style = subdivision > 4 && accented ? minor : micro;
			std::string label;
			// Eighths get no tick labels, sixteenths only on accented marks, thirty-seconds on
			// each mark past the edge.
			if ((scale == bbt_show_sixteenths && accented && pos > edge) ||
			    (scale == bbt_show_thirtyseconds && pos > edge)) {
				snprintf (buf, sizeof (buf), "%u", t);
				label = buf;
			}
			add (marks, label, pos, style);
			if (++i >= st.bbt_mark_count) {
				return;
			}
		}
	}
}

} // namespace RulerScales
