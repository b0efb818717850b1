/* OnsetDetector: the note onsets of one channel of an audio region, from a
 * detection function over short spectra (energy, spectral difference,
 * high-frequency content, complex domain, phase deviation or one of two
 * Kullback-Leibler distances) and an adaptive peak picker. Non-audio
 * threads; one detector per thread. */
#pragma once

#include <string>
#include <vector>

#include "sorrel/types.h"

namespace SORREL {

class AudioRegion;

class OnsetDetector
{
public:
	enum Function {
		EnergyBased = 0,
		SpectralDifference,
		HighFrequencyContent,
		ComplexDomain,
		PhaseDeviation,
		KullbackLiebler,
		ModifiedKullbackLiebler,
	};

	explicit OnsetDetector (float sample_rate);

	/* forgets what a run left */
	void reset ();
	/* one of Function; others are refused by run () */
	void set_function (int);
	/* frames quieter than this (dB) give no onset */
	void set_silence_threshold (float db);
	/* 0 (every peak) to 1 (only the strongest), above the local median */
	void set_peak_threshold (float);

	/* Appends the onsets of the region's channel, as timeline positions in
	 * time order. The path names a file to keep the analysis in (empty:
	 * none, the only kind made). Non-zero when it cannot run. */
	int run (std::string const& path, AudioRegion const&, uint32_t channel, std::vector<samplepos_t>& results);

	/* sorted, and of onsets closer than gap_msecs only the first kept:
	 * the channels of one region each find the same notes */
	static void cleanup_onsets (std::vector<samplepos_t>&, float sample_rate, float gap_msecs);

	samplecnt_t window_size () const { return _window; }
	samplecnt_t hop_size () const { return _hop; }

private:
	float _rate;
	samplecnt_t _window;
	samplecnt_t _hop;
	int _function = ComplexDomain;
	float _silence_db = -90.f;
	float _peak_threshold = 0.3f;
};

} // namespace SORREL
