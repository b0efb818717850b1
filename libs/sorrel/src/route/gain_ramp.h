/* The process thread's gain change over a block: a straight line from the
 * gain the previous block ended at to the new one, reached at the block's
 * last sample, so that no change steps. The amps, the sends, the route's
 * trim, masters' gain, mute and polarity, the monitor's channels and the
 * feeds into busses all ramp this way.
 *
 * Audio thread: no allocation, no lock. */
#pragma once

#include <vector>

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

/* buf scaled in place along the ramp */
inline void
gain_ramp_in_place (Sample* buf, gain_t from, gain_t to, pframes_t nframes) noexcept
{
	gain_ramp (from, to, nframes, [buf] (pframes_t i, gain_t g) { buf[i] *= g; });
}

/* A gain kept from block to block glides from current to target over this
 * block on buf, and is target after. A gain that stays at unity leaves the
 * samples alone. */
inline void
glide_gain (Sample* buf, gain_t& current, gain_t target, pframes_t nframes) noexcept
{
	if (target == 1.f && current == 1.f) {
		return;
	}
	gain_ramp_in_place (buf, current, target, nframes);
	current = target;
}

/* the same on every buffer of bufs, and of more when given */
inline void
glide_gain (std::vector<SampleBuffer>& bufs, gain_t& current, gain_t target, pframes_t nframes,
	    std::vector<SampleBuffer>* more = nullptr) noexcept
{
	if (target == 1.f && current == 1.f) {
		return;
	}
	for (auto& b : bufs) {
		gain_ramp_in_place (b.data (), current, target, nframes);
	}
	if (more) {
		for (auto& b : *more) {
			gain_ramp_in_place (b.data (), current, target, nframes);
		}
	}
	current = target;
}

} // namespace SORREL
