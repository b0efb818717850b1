/* Timecode::Time: hours, minutes, seconds and frames of timecode at a
 * frame rate, drop-frame or not, and its conversion from and to sample
 * positions. Fractional rates (23.976, 29.97) count their frames in real
 * time and label them at the whole rate above (24, 30); drop-frame
 * labelling leaves out frames 0 and 1 of every minute not divisible by ten.
 *
 * Value types and pure functions: any thread, no allocation but the text.
 */
#pragma once

#include <cstdint>
#include <string>

namespace Timecode {

struct Time {
	bool negative = false;
	uint32_t hours = 0;
	uint32_t minutes = 0;
	uint32_t seconds = 0;
	uint32_t frames = 0;
	/* parts of a frame, of a number per frame the caller keeps */
	uint32_t subframes = 0;
	double rate = 30.0;
	bool drop = false;
};

/* " HH:MM:SS:FF", "-" instead of the blank for a negative time, ";" before
 * the frames for drop-frame timecode; twelve characters */
std::string timecode_format_time (Time const&);

/* A sample count as non-drop timecode at timecode_fps, the frames written
 * with as many digits as the rate's last frame needs (three at 1000, so
 * the frames read as milliseconds); with show_samples the samples past
 * the frame's start follow after a dot. */
std::string timecode_format_sampletime (int64_t sample, double sample_rate, double timecode_fps, bool show_samples);

/* The frames since zero of a timecode label (the label's own sign ignored). */
int64_t frames_of_time (Time const&);
/* The label of a frame count (not negative) at the rate and drop flag of t. */
void time_of_frames (int64_t frames, Time& t);

/* A position (its sign becomes the label's) at the sample rate. */
void sample_to_timecode (int64_t sample, Time& t, double timecode_rate, bool drop, double sample_rate);
/* The position a label stands for, rounded to the nearest sample. */
int64_t timecode_to_sample (Time const&, double sample_rate);

/* Down to the start of the frame, second, minute or hour of the label (the
 * first label there is in drop-frame timecode). */
void frames_floot (Time&);
void seconds_floor (Time&);
void minutes_floor (Time&);
void hours_floor (Time&);

/* One subframe, frame, second, minute or hour on (towards zero for a
 * negative time), the label's drop-frame rules kept. */
void increment_subframes (Time&, uint32_t subframes_per_frame);
void increment (Time&, uint32_t subframes_per_frame);
void increment_seconds (Time&, uint32_t subframes_per_frame);
void increment_minutes (Time&, uint32_t subframes_per_frame);
void increment_hours (Time&, uint32_t subframes_per_frame);

} // namespace Timecode
