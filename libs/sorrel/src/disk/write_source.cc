/*
 * Folds a take's samples into peaks as they arrive and tells listeners of each new stretch. append
 * () extends the peaks and _length together under _lock, and announce () moves _announced up to
 * _length, then emits. The readers take the same lock, so the peaks and the length they see agree.
 */
#include "sorrel/write_source.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace SORREL {

WriteSource::WriteSource (SessionContext& s, std::string const& name, samplecnt_t every)
	: AudioSource (s, name)
	, _every (std::max<samplecnt_t> (1, every))
{
	/* nothing to build: the peaks come with the samples */
	std::atomic<bool> no (false);
	setup_peaks (no);
}

samplecnt_t
WriteSource::length () const
{
	std::lock_guard<std::mutex> lm (_lock);
	return _length;
}

Sample
WriteSource::max_amplitude () const
{
	std::lock_guard<std::mutex> lm (_lock);
	Sample m = 0.f;
	for (PeakData const& p : _peaks) {
		m = std::max (m, std::max (std::fabs (p.min), std::fabs (p.max)));
	}
	return m;
}

void
WriteSource::append (Sample const* data, samplecnt_t cnt)
{
	bool due;
	{
		std::lock_guard<std::mutex> lm (_lock);
		// Each turn stops at a peak boundary. With the last peak 10 samples short of full and cnt
		// 30, the first turn merges 10 into it and the next opens a new peak with the other 20 (if
		// a peak holds that many).
		for (samplecnt_t i = 0; i < cnt;) {
			const samplecnt_t in_peak = _length % frames_per_peak;
			const samplecnt_t n = std::min (cnt - i, frames_per_peak - in_peak);
			Sample const* s = data + i;
			Sample lo = s[0], hi = s[0];
			for (samplecnt_t k = 1; k < n; ++k) {
				lo = std::min (lo, s[k]);
				hi = std::max (hi, s[k]);
			}
			if (in_peak == 0) {
				_peaks.push_back (PeakData { lo, hi });
			} else {
				_peaks.back ().min = std::min (_peaks.back ().min, lo);
				_peaks.back ().max = std::max (_peaks.back ().max, hi);
			}
			_length += n;
			i += n;
		}
		due = _length - _announced >= _every;
	}
	// announce () takes _lock itself and std::mutex is not recursive, so the call has to wait
	// until the block above has released it.
	if (due) {
		announce ();
	}
}

void
WriteSource::announce ()
{
	samplepos_t from;
	samplecnt_t n;
	{
		std::lock_guard<std::mutex> lm (_lock);
		from = _announced;
		n = _length - _announced;
		_announced = _length;
	}
	if (n > 0) {
		PeakRangeReady (from, n); /* EMIT SIGNAL */
	}
}

int
WriteSource::read_peaks (PeakData* peaks, samplecnt_t npeaks, samplepos_t start, samplecnt_t cnt, double spp) const
{
	if (!peaks || npeaks < 0 || start < 0 || cnt < 0 || !(spp > 0.0) || !std::isfinite (spp)) {
		return -1;
	}
	std::lock_guard<std::mutex> lm (_lock);
	// Clipping to _length keeps every index into _peaks valid; entries past the written end get a
	// == b and come out as zero.
	const samplepos_t end = std::min<samplepos_t> (start + cnt, _length);
	for (samplecnt_t i = 0; i < npeaks; ++i) {
		const samplepos_t a = std::min<samplepos_t> (end, start + (samplepos_t) std::floor ((double) i * spp));
		const samplepos_t b =
			std::min<samplepos_t> (end, start + (samplepos_t) std::floor ((double) (i + 1) * spp));
		if (b <= a) {
			peaks[i] = PeakData { 0.f, 0.f };
			continue;
		}
		/* whole peaks: at a finer zoom each shows the peak it lies in */
		PeakData p = _peaks[(size_t) (a / frames_per_peak)];
		// b is exclusive, hence b - 1: if a peak held 256 samples, a = 200 and b = 512 would read
		// peaks 0 and 1, not 2.
		for (samplepos_t k = a / frames_per_peak + 1; k <= (b - 1) / frames_per_peak; ++k) {
			p.min = std::min (p.min, _peaks[(size_t) k].min);
			p.max = std::max (p.max, _peaks[(size_t) k].max);
		}
		peaks[i] = p;
	}
	return 0;
}

} // namespace SORREL
