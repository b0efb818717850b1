/* MIDIDM: a MIDI round-trip detector. Every 512 samples it sends a song
 * position message carrying a sequence number, notes when each comes back
 * and keeps the mean delay in samples and the sum of squared deviations
 * from it (Welford's running form), so jitter shows as well.
 *
 * process() is the audio thread's (no locks, no allocation); the values
 * are read by one non-audio thread without waiting. */
#pragma once

#include <atomic>
#include <cstdint>

#include "sorrel/types.h"

namespace SORREL {

class PortEngine;

class MIDIDM
{
public:
	static const uint32_t send_interval = 512;

	MIDIDM ();

	/* starts afresh (while process() does not run) */
	void reset ();

	/* audio thread: the MIDI buffers of this cycle (either may be null) */
	void process (pframes_t nframes, PortEngine&, void* in, void* out);

	/* samples since reset, and when the last test message came back */
	uint64_t monotonic_cnt () const { return _monotonic.load (); }
	uint64_t last_signal_tme () const { return _last_signal.load (); }
	/* no message within this many samples: no signal */
	uint64_t signal_timeout () const { return 32768; }
	/* round trips measured */
	uint64_t processed () const { return _count.load (); }
	/* their mean delay, and the sum of squared deviations from it */
	double mean () const { return _mean.load (); }
	double var_m () const { return _m2.load (); }

private:
	static const uint32_t n_sent = 64;
	uint64_t _sent[n_sent];
	uint16_t _seq = 0;
	uint64_t _next_send = 0;
	double _rt_mean = 0;
	double _rt_m2 = 0;
	uint64_t _rt_count = 0;

	std::atomic<uint64_t> _monotonic { 0 };
	std::atomic<uint64_t> _last_signal { 0 };
	std::atomic<uint64_t> _count { 0 };
	std::atomic<double> _mean { 0 };
	std::atomic<double> _m2 { 0 };
};

} // namespace SORREL
