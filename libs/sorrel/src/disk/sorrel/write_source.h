/* WriteSource: one channel of the take a track is capturing, as its disk
 * writer puts it into the take's file: how much is written so far and the
 * peaks of it (one per frames_per_peak samples, kept in memory), which the
 * editor draws while the take records. PeakRangeReady (start, count) tells
 * of each new stretch with peaks, a tenth of a second or more at a time
 * and the rest when the take ends, in the disk-writer thread.
 *
 * The samples themselves are read from the take's file once the take is
 * finished (the session makes a source of that file): read () gives none.
 *
 * append () and announce (): the disk-writer thread; the rest: any
 * non-audio thread. */
#pragma once

#include <mutex>
#include <vector>

#include "sorrel/source.h"

namespace SORREL {

class SessionContext;

class WriteSource : public AudioSource
{
public:
	/* announce at least every `every` samples */
	WriteSource (SessionContext&, std::string const& name, samplecnt_t every);

	samplecnt_t length () const override;
	samplecnt_t read (Sample*, samplepos_t, samplecnt_t) const override { return 0; }
	Sample max_amplitude () const override;
	int read_peaks (PeakData* peaks, samplecnt_t npeaks, samplepos_t start, samplecnt_t cnt,
			double samples_per_visual_peak) const override;

	mutable Kiln::Signal2<void, samplepos_t, samplecnt_t> PeakRangeReady;

	/* cnt more samples went into the file; announces once enough did */
	void append (Sample const* data, samplecnt_t cnt);
	/* announces what was appended since the last notice, if anything */
	void announce ();

private:
	samplecnt_t const _every;
	mutable std::mutex _lock;
	std::vector<PeakData> _peaks; // the last one may cover fewer samples
	samplecnt_t _length = 0;
	samplecnt_t _announced = 0;
};

} // namespace SORREL
