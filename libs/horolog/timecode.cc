/*
 * Converts between sample positions and timecode labels by way of a count of frames from zero.
 * Counts and positions are worked out as magnitudes, with the sign carried apart in the label. The
 * count is read and written under the label's own rate and drop flag, so these must be set first;
 * sample_to_timecode does that itself. Single frame steps go through the signed count, while
 * longer steps on a label that isn't negative move its fields directly.
 */
#include "horolog/timecode.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Timecode {

namespace {

/* the whole rate a label counts in: 30 for 29.97, 24 for 23.976 */
int64_t
label_rate (double rate)
{
	return (int64_t) llrint (rate);
}

/* frames left out per minute and per ten minutes, drop-frame only */
int64_t
dropped_per_minute (Time const& t)
{
	/* 2 at 30, 4 at 60 */
	return t.drop ? (label_rate (t.rate) / 15) : 0;
}

/* the first label of a second that drop-frame timecode starts late */
void
skip_dropped (Time& t)
{
	uint32_t const d = (uint32_t) dropped_per_minute (t);
	// Minutes divisible by ten keep all their labels; at 29.97, 00:01:00;00 becomes 00:01:00;02.
	if (d && t.seconds == 0 && t.frames < d && t.minutes % 10) {
		t.frames = d;
	}
}

int64_t
signed_frames (Time const& t)
{
	return t.negative ? -frames_of_time (t) : frames_of_time (t);
}

void
set_signed_frames (Time& t, int64_t f)
{
	// Zero counts as positive, so a step from minus one frame loses the sign. Subframes are left
	// alone.
	t.negative = f < 0;
	time_of_frames (f < 0 ? -f : f, t);
}

/* a whole unit of seconds on, through the label's fields */
void
step_fields (Time& t, uint32_t seconds)
{
	if (t.negative) {
		// The signed count lets a step cross zero: at 30, ten frames before it plus one second is
		// twenty after.
		set_signed_frames (t, signed_frames (t) + label_rate (t.rate) * seconds);
		return;
	}
	// Frames are kept, and hours don't wrap at 24.
	uint64_t s = (uint64_t) t.hours * 3600 + t.minutes * 60 + t.seconds + seconds;
	t.hours = (uint32_t) (s / 3600);
	t.minutes = (uint32_t) ((s / 60) % 60);
	t.seconds = (uint32_t) (s % 60);
	skip_dropped (t);
}

} // namespace

void
frames_floot (Time& t)
{
	t.subframes = 0;
}

void
seconds_floor (Time& t)
{
	t.subframes = 0;
	t.frames = 0;
	skip_dropped (t);
}

void
minutes_floor (Time& t)
{
	// Cleared first, as the drop-frame skip applies only at second 0.
	t.seconds = 0;
	seconds_floor (t);
}

void
hours_floor (Time& t)
{
	t.minutes = 0;
	minutes_floor (t);
}

void
increment_subframes (Time& t, uint32_t per_frame)
{
	if (++t.subframes >= per_frame) {
		t.subframes = 0;
		increment (t, per_frame);
	}
}

void
increment (Time& t, uint32_t)
{
	set_signed_frames (t, signed_frames (t) + 1);
}

void
increment_seconds (Time& t, uint32_t)
{
	step_fields (t, 1);
}

void
increment_minutes (Time& t, uint32_t)
{
	step_fields (t, 60);
}

void
increment_hours (Time& t, uint32_t)
{
	step_fields (t, 3600);
}

std::string
timecode_format_time (Time const& t)
{
	char buf[32];
	snprintf (buf, sizeof (buf), "%c%02u:%02u:%02u%c%02u", t.negative ? '-' : ' ', t.hours, t.minutes, t.seconds,
		  t.drop ? ';' : ':', t.frames);
	return buf;
}

std::string
timecode_format_sampletime (int64_t sample, double sample_rate, double timecode_fps, bool show_samples)
{
	Time t;
	sample_to_timecode (sample, t, timecode_fps, false, sample_rate);
	int digits = 2;
	// A rate of 100 ends at frame 99 and keeps two digits; 1000 ends at 999 and gets three.
	for (int64_t last = label_rate (timecode_fps) - 1; last >= 100; last /= 10) {
		++digits;
	}
	char buf[64];
	snprintf (buf, sizeof (buf), "%c%02u:%02u:%02u:%0*u", t.negative ? '-' : ' ', t.hours, t.minutes, t.seconds,
		  digits, t.frames);
	std::string s (buf);
	if (show_samples) {
		const int64_t into = std::llabs (sample) - std::llabs (timecode_to_sample (t, sample_rate));
		s += "." + std::to_string (into);
	}
	return s;
}

int64_t
frames_of_time (Time const& t)
{
	int64_t const fps = label_rate (t.rate);
	int64_t const total_minutes = 60 * (int64_t) t.hours + t.minutes;
	int64_t f = fps * (3600 * (int64_t) t.hours + 60 * (int64_t) t.minutes + t.seconds) + t.frames;
	// Every tenth minute drops nothing: 00:10:00;00 at 29.97 is 18000 - 2 * 9 = 17982.
	f -= dropped_per_minute (t) * (total_minutes - total_minutes / 10);
	return f;
}

void
time_of_frames (int64_t f, Time& t)
{
	int64_t const fps = label_rate (t.rate);
	int64_t const drop = dropped_per_minute (t);
	if (drop) {
		int64_t const per_ten = fps * 600 - 9 * drop;
		int64_t const per_minute = fps * 60 - drop;
		int64_t const tens = f / per_ten;
		int64_t const rest = f % per_ten;
		f += 9 * drop * tens;
		// The first minute of each ten is longer by drop frames. At 29.97, rest 1799 adds nothing,
		// while 1800 adds 2 and reads 00:01:00;02.
		if (rest > drop) {
			f += drop * ((rest - drop) / per_minute);
		}
	}
	t.frames = (uint32_t) (f % fps);
	t.seconds = (uint32_t) ((f / fps) % 60);
	t.minutes = (uint32_t) ((f / (fps * 60)) % 60);
	t.hours = (uint32_t) (f / (fps * 3600));
}

void
sample_to_timecode (int64_t sample, Time& t, double timecode_rate, bool drop, double sample_rate)
{
	t.rate = timecode_rate;
	t.drop = drop;
	t.negative = sample < 0;
	double const m = std::fabs ((double) sample);
	/* a frame starts at its first sample; the small allowance keeps a
	 * position made from a label on that label */
	int64_t const f = (int64_t) std::floor (m * timecode_rate / sample_rate + 1e-9);
	time_of_frames (f, t);
}

int64_t
timecode_to_sample (Time const& t, double sample_rate)
{
	double const s = (double) frames_of_time (t) * sample_rate / t.rate;
	// Rounding up keeps the sample inside its frame: frame 1 at 29.97 and 48000 starts at 1601.6,
	// and 1601 would still read as frame 0.
	int64_t const v = (int64_t) std::ceil (s - 1e-9);
	return t.negative ? -v : v;
}

} // namespace Timecode
