/* The process thread's gain change over a block: a straight line from the
 * gain the previous block ended at to the new one, reached at the block's
 * last sample, so that no change steps. The amps, the sends, the mute and
 * polarity glides and the feeds into busses all ramp this way.
 *
 * Audio thread: no allocation, no lock. */
#pragma once

#include "sorrel/types.h"

namespace SORREL {

/* f (i, g) for each sample i of the block, with its gain g */
template <typename F>
inline void
gain_ramp (gain_t from, gain_t to, pframes_t nframes, F&& f) noexcept
{
	if (nframes == 0) {
		return;
	}
	const gain_t step = (to - from) / (gain_t) nframes;
	gain_t g = from;
	for (pframes_t i = 0; i < nframes; ++i) {
		g += step;
		f (i, g);
	}
}

} // namespace SORREL
