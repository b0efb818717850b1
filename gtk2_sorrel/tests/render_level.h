/* What a session sends out, measured by rendering it. */
#pragma once

#include <gtest/gtest.h>

#include <glibmm/timer.h>

#include "sorrel/session.h"
#include "sorrel/session_render.h"

#include <atomic>
#include <cmath>
#include <utility>

/* the RMS of the master's left and right channels over half a second
 * from a quarter second in, rendered from reset: what the blocks before
 * the render left in the plug-ins (a tone or silence, however many went
 * by) is not measured */
inline std::pair<double, double>
render_sides (SORREL::Session& s)
{
	SORREL::samplecnt_t const rate = s.nominal_sample_rate ();
	double sum[2] = { 0, 0 };
	size_t n = 0;
	std::atomic<int> done (-1);
	int r = s.renderer ().start_render_from_reset (
		rate / 4, rate / 2,
		[&] (SORREL::Sample const* const* ch, uint32_t chans, SORREL::pframes_t nf, SORREL::samplepos_t) {
			for (uint32_t c = 0; c < 2 && c < chans; ++c) {
				for (SORREL::pframes_t i = 0; i < nf; ++i) {
					sum[c] += (double) ch[c][i] * ch[c][i];
				}
			}
			n += nf;
			return 0;
		},
		[&] (bool completed) { done = completed; });
	EXPECT_EQ (r, 0);
	gint64 const end = g_get_monotonic_time () + 30 * G_USEC_PER_SEC;
	while (r == 0 && done.load () < 0 && g_get_monotonic_time () < end) {
		Glib::usleep (1000);
	}
	EXPECT_EQ (done.load (), 1) << "the render did not complete";
	if (done.load () < 0) {
		s.renderer ().end_render (); // its callback must not outlive this frame
	}
	return n ? std::make_pair (std::sqrt (sum[0] / n), std::sqrt (sum[1] / n)) : std::make_pair (0.0, 0.0);
}

/* the left channel alone */
inline double
render_rms (SORREL::Session& s)
{
	return render_sides (s).first;
}
