/* TransientDetector: the percussive onsets (attacks) of one channel of an
 * audio region. The level is followed in short blocks; an onset is where
 * it jumps up by more than the sensitivity asks, above the threshold, and
 * is placed on the first sample of the attack. Non-audio threads; one
 * detector per thread. */
#pragma once

#include <vector>

#include "sorrel/types.h"

namespace SORREL {

class AudioRegion;

class TransientDetector
{
public:
	explicit TransientDetector (float sample_rate);

	/* forgets what a run left */
	void reset ();
	/* the level (linear, 0 to 1) below which nothing counts; 0: none */
	void set_threshold (float);
	/* 0 (only the sharpest attacks) to 100 (every rise); mode is the
	 * analysis the sensitivity is for, kept for the callers' sake */
	void set_sensitivity (uint32_t mode, float sensitivity);

	/* Appends the onsets of the region's channel, as timeline positions in
	 * time order. The path names a file to keep the analysis in (empty:
	 * none, the only kind made). Non-zero when it cannot run. */
	int run (std::string const& path, AudioRegion const&, uint32_t channel, std::vector<samplepos_t>& results);

	/* Every position moved onto the start of the attack it falls in (the
	 * first sample of the channel above the attack's half level in the
	 * block before it), then sorted with duplicates dropped. */
	void update_positions (AudioRegion const&, uint32_t channel, std::vector<samplepos_t>& positions);

	/* samples per block of the level */
	samplecnt_t block_size () const { return _block; }

private:
	float _rate;
	samplecnt_t _block;
	float _threshold = 0.f;
	float _sensitivity = 40.f;
	/* onsets closer than this to the one before are one */
	samplecnt_t _min_gap;
};

} // namespace SORREL
