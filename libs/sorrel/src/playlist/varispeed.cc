#include "sorrel/varispeed.h"

#include <cmath>

namespace SORREL {

void
Varispeed::advance (samplepos_t pos, double frac, double speed, pframes_t n, samplepos_t ls, samplepos_t le,
		    samplepos_t& next_pos, double& next_frac)
{
	/* the whole samples and the fraction apart: a long session's position
	 * would lose the fraction's precision in one double */
	const double step = frac + speed * (double) n;
	const double whole = std::floor (step);
	next_pos = pos + (samplepos_t) whole;
	next_frac = step - whole;
	if (le > ls && speed > 0.0 && pos >= ls && pos < le && next_pos >= le) {
		next_pos = ls + (next_pos - ls) % (le - ls);
	}
}

samplecnt_t
Varispeed::span (double phase, double rate, pframes_t n)
{
	const double last = phase + rate * (double) (n ? n - 1 : 0);
	/* the cubic's two samples after the last position, and where the
	 * next block starts, whichever is further */
	const samplecnt_t taps = (samplecnt_t) std::floor (last) + 3;
	const samplecnt_t next = (samplecnt_t) std::floor (phase + rate * (double) n) + 1;
	return taps > next ? taps : next;
}

void
Varispeed::interpolate (Sample const* s, double phase, double rate, Sample* out, pframes_t n)
{
	for (pframes_t j = 0; j < n; ++j) {
		const double u = phase + rate * (double) j;
		const samplecnt_t i = (samplecnt_t) u;
		const float t = (float) (u - (double) i);
		const float y0 = s[i - 1], y1 = s[i], y2 = s[i + 1], y3 = s[i + 2];
		/* Catmull-Rom: through y1 at t = 0 and y2 at t = 1 */
		out[j] = y1 + 0.5f * t *
				      (y2 - y0 +
				       t * (2.f * y0 - 5.f * y1 + 4.f * y2 - y3 + t * (3.f * (y1 - y2) + y3 - y0)));
	}
}

} // namespace SORREL
