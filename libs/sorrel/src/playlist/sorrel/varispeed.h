/* Varispeed: how the transport moves at a speed other than 1, and how a
 * run of samples in playing order is played at that speed (cubic
 * interpolation between the samples, never dropping or repeating them).
 *
 * A position at speed is a whole sample and a fraction in [0, 1). The
 * session and every disk reader step it with the same function, so
 * that they agree to the sample on where a block ends.
 *
 * Any thread; nothing here allocates, locks or blocks. */
#pragma once

#include "sorrel/types.h"

namespace SORREL {

class Varispeed
{
public:
	/* Where a block of n samples at speed ends, from pos + frac: the
	 * loop [loop_start, loop_end) wraps when pos is inside it (loops are
	 * played forwards only). A position before 0 is returned as it is. */
	static void advance (samplepos_t pos, double frac, double speed, pframes_t n, samplepos_t loop_start,
			     samplepos_t loop_end, samplepos_t& next_pos, double& next_frac);

	/* The first sample of a position in playing order: the one at or
	 * before it going forwards, at or after it going backwards. */
	static samplepos_t first_sample (samplepos_t pos, double frac, int direction)
	{
		return direction < 0 && frac > 0.0 ? pos + 1 : pos;
	}
	/* How far past that first sample the position is, in samples. */
	static double phase (double frac, int direction) { return direction < 0 && frac > 0.0 ? 1.0 - frac : frac; }

	/* Samples a block reads from the run: s[0] .. s[span - 1] (s[-1], the
	 * one before, too), n samples at rate (the speed's size) from phase. */
	static samplecnt_t span (double phase, double rate, pframes_t n);

	/* out[j] = the run at phase + j * rate, by a cubic through the four
	 * samples around it; s[-1] .. s[span - 1] must be valid. At phase 0
	 * and rate 1 this gives the samples themselves. */
	static void interpolate (Sample const* s, double phase, double rate, Sample* out, pframes_t n);
};

} // namespace SORREL
