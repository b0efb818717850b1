/*
 * Measures MIDI round-trip delay by sending numbered 0xf2 messages and matching those that come
 * back. Each process call reads returns first, then sends when one is due within the block, and
 * last moves the sample clock on. _sent holds the send time by number, with UINT64_MAX for a slot
 * awaiting nothing, so a second return of a message is ignored. Plain members carry the running
 * sums, and atomics publish them.
 */
#include "sorrel/mididm.h"

#include <algorithm>

#include "sorrel/port_engine.h"

namespace SORREL {

MIDIDM::MIDIDM ()
{
	reset ();
}

void
MIDIDM::reset ()
{
	std::fill (_sent, _sent + n_sent, UINT64_MAX);
	_seq = 0;
	_next_send = 0;
	_rt_mean = _rt_m2 = 0;
	_rt_count = 0;
	_monotonic.store (0);
	_last_signal.store (0);
	_count.store (0);
	_mean.store (0);
	_m2.store (0);
}

void
MIDIDM::process (pframes_t nframes, PortEngine& pe, void* in, void* out)
{
	const uint64_t now = _monotonic.load (std::memory_order_relaxed);
	if (in) {
		const uint32_t n = pe.get_midi_event_count (in);
		for (uint32_t i = 0; i < n; ++i) {
			pframes_t t;
			size_t size;
			uint8_t const* d;
			if (pe.midi_event_get (t, size, &d, in, i) || size != 3 || d[0] != 0xf2) {
				continue;
			}
			// The 14-bit number travels as two 7-bit bytes, low first: 300 goes out as 44 and 2,
			// and 44 + 2 * 128 gives 300 again.
			const uint16_t seq = (uint16_t) (d[1] | (d[2] << 7));
			uint64_t& sent = _sent[seq % n_sent];
			if (sent == UINT64_MAX || sent > now + t) {
				continue;
			}
			const double delay = (double) (now + t - sent);
			sent = UINT64_MAX;
			++_rt_count;
			// Running mean and sum of squared deviations, without storing the delays: 100 then 104
			// gives mean 102 and _rt_m2 4 * 2 = 8.
			const double dm = delay - _rt_mean;
			_rt_mean += dm / _rt_count;
			_rt_m2 += dm * (delay - _rt_mean);
			_mean.store (_rt_mean, std::memory_order_relaxed);
			_m2.store (_rt_m2, std::memory_order_relaxed);
			_count.store (_rt_count, std::memory_order_relaxed);
			_last_signal.store (now + t, std::memory_order_relaxed);
		}
	}
	if (out) {
		pe.midi_clear (out);
		if (now + nframes > _next_send) {
			const pframes_t at = _next_send > now ? (pframes_t) (_next_send - now) : 0;
			const uint16_t seq = _seq++ & 0x3fff;
			const uint8_t msg[3] = { 0xf2, (uint8_t) (seq & 0x7f), (uint8_t) (seq >> 7) };
			// The slot is filled only when the event was accepted, so a failed put leaves nothing
			// new to match.
			if (pe.midi_event_put (out, at, msg, 3) == 0) {
				_sent[seq % n_sent] = now + at;
			}
			_next_send = now + at + send_interval;
		}
	}
	_monotonic.store (now + nframes, std::memory_order_release);
}

} // namespace SORREL
