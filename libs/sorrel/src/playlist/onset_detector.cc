/*
 * Finds note onsets in a region by measuring, frame by frame, how much the sound changes and
 * picking the peaks of that measure. run() reads overlapping frames, transforms each with fft(),
 * reduces it to one number with the selected function, then keeps the peaks that stand out from a
 * moving median. The setters take effect at the next run(), while window and hop are fixed by the
 * sample rate at construction. run() appends to its results, and cleanup_onsets() is a separate
 * step that sorts and thins them.
 */
#include "sorrel/onset_detector.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "sorrel/audio_region.h"
#include "sorrel/decibels.h"

namespace SORREL {

namespace {

typedef std::complex<double> Bin;

/* in place, n a power of two */
void
fft (std::vector<Bin>& a)
{
	size_t const n = a.size ();
	// Puts the values in bit-reversed order, with j counting in mirrored binary beside i. For n =
	// 8, index 1 (001) trades with 4 (100) and 3 with 6. Testing i < j swaps each pair once
	// instead of swapping it back.
	for (size_t i = 1, j = 0; i < n; ++i) {
		size_t bit = n >> 1;
		for (; j & bit; bit >>= 1) {
			j ^= bit;
		}
		j ^= bit;
		if (i < j) {
			std::swap (a[i], a[j]);
		}
	}
	// Each pass joins neighbouring transforms of len / 2 values into one of len, with w turning by
	// one step of the unit circle per k.
	for (size_t len = 2; len <= n; len <<= 1) {
		double const ang = -2.0 * M_PI / (double) len;
		Bin const wl (std::cos (ang), std::sin (ang));
		for (size_t i = 0; i < n; i += len) {
			Bin w (1.0, 0.0);
			for (size_t k = 0; k < len / 2; ++k) {
				Bin const u = a[i + k];
				Bin const v = a[i + k + len / 2] * w;
				a[i + k] = u + v;
				a[i + k + len / 2] = u - v;
				w *= wl;
			}
		}
	}
}

double
princarg (double p)
{
	// Brings a phase to within half a turn of zero by removing whole turns: 1.5 pi becomes -0.5
	// pi.
	return p - 2.0 * M_PI * std::round (p / (2.0 * M_PI));
}

} // namespace

OnsetDetector::OnsetDetector (float sample_rate)
	: _rate (sample_rate)
{
	/* about 21 ms: long enough to tell the pitch of a note, short enough
	 * to place it; a power of two for the transform */
	double const want = std::max (64.0, (double) sample_rate * 0.0213);
	// Rounds to the nearest power of two on a log scale: 48000 Hz wants 1022.4 and gets 1024, with
	// a hop of 256. The floor of 64 keeps the hop above zero for a tiny or invalid rate.
	_window = (samplecnt_t) 1 << (int) std::lround (std::log2 (want));
	_hop = _window / 4;
}

void
OnsetDetector::reset ()
{
}

void
OnsetDetector::set_function (int f)
{
	_function = f;
}

void
OnsetDetector::set_silence_threshold (float db)
{
	_silence_db = db;
}

void
OnsetDetector::set_peak_threshold (float t)
{
	_peak_threshold = std::min (1.f, std::max (0.f, t));
}

int
OnsetDetector::run (std::string const& path, AudioRegion const& r, uint32_t channel, std::vector<samplepos_t>& results)
{
	// The samples come from the region alone, so a path is refused. Writing the rate test as a
	// negation also turns away NaN.
	if (!path.empty () || channel >= r.n_channels () || r.length () <= 0 || !(_rate > 0.f) ||
	    _function < EnergyBased || _function > ModifiedKullbackLiebler) {
		return -1;
	}
	samplecnt_t const n = _window;
	size_t const bins = (size_t) n / 2 + 1;
	samplepos_t const start = r.position ();
	samplepos_t const end = start + r.length ();

	std::vector<double> hann (n);
	for (samplecnt_t i = 0; i < n; ++i) {
		hann[i] = 0.5 - 0.5 * std::cos (2.0 * M_PI * (double) i / (double) n);
	}

	std::vector<Sample> buf (n);
	std::vector<Bin> spec (n);
	std::vector<double> mag (bins), mag1 (bins, 0.0), ph1 (bins, 0.0), ph2 (bins, 0.0);
	std::vector<double> df;
	std::vector<double> level_db;
	double energy1 = 0.0;
	double const eps = 1e-9;
	/* a full-scale sine comes to about 1e3 */
	double const compress = 4e3 / (double) n;

	/* frame t is centred on start + t * hop, so the first can find a note
	 * that starts with the region */
	for (samplepos_t centre = start; centre < end; centre += _hop) {
		samplepos_t const from = centre - n / 2;
		// Outer frames reach past the region, and what lies outside must read as silence rather
		// than the last frame's samples. With n = 1024 and a region at 1000, the first frame
		// begins at 488 and its first 512 samples stay zero.
		std::fill (buf.begin (), buf.end (), 0.f);
		samplepos_t const a = std::max (from, start);
		samplepos_t const b = std::min (from + n, end);
		if (b > a) {
			r.read_at (buf.data () + (a - from), a, b - a, channel);
		}
		double energy = 0.0;
		for (samplecnt_t i = 0; i < n; ++i) {
			double const x = buf[i];
			energy += x * x;
			spec[i] = Bin (x * hann[i], 0.0);
		}
		fft (spec);
		level_db.push_back (power_to_dB (energy / (double) n, -200.0));

		double d = 0.0;
		/* on a log scale, so that a soft note counts beside a loud one */
		for (size_t k = 0; k < bins; ++k) {
			mag[k] = std::log1p (compress * std::abs (spec[k]));
			// The phase is kept while the magnitude takes the compressed scale, so that the
			// complex domain case compares like with like.
			spec[k] = std::polar (mag[k], std::arg (spec[k]));
		}
		energy = std::log1p (1e3 * std::sqrt (energy / (double) n));
		switch (_function) {
		case EnergyBased:
			d = std::max (0.0, energy - energy1);
			break;
		case SpectralDifference:
			for (size_t k = 0; k < bins; ++k) {
				double const rise = std::max (0.0, mag[k] - mag1[k]);
				d += rise * rise;
			}
			break;
		case HighFrequencyContent:
			for (size_t k = 0; k < bins; ++k) {
				d += (double) k * std::max (0.0, mag[k] * mag[k] - mag1[k] * mag1[k]);
			}
			break;
		case ComplexDomain:
			for (size_t k = 0; k < bins; ++k) {
				if (mag[k] < mag1[k]) {
					continue; // a note ending is no onset
				}
				// A steady tone advances by the same phase each hop, so phases 0.5 and then 0.9
				// predict 1.3. The distance from that prediction is the surprise.
				Bin const predicted = std::polar (mag1[k], 2.0 * ph1[k] - ph2[k]);
				d += std::abs (spec[k] - predicted);
			}
			break;
		case PhaseDeviation:
			for (size_t k = 0; k < bins; ++k) {
				if (mag[k] < mag1[k]) {
					continue;
				}
				double const p = std::arg (spec[k]);
				/* weighted, so that noise in quiet bins counts for little */
				d += mag[k] * std::fabs (princarg (p - 2.0 * ph1[k] + ph2[k]));
			}
			break;
		case KullbackLiebler:
			for (size_t k = 0; k < bins; ++k) {
				// eps avoids a division by zero where the previous bin was silent, as in the first
				// frame.
				d += mag[k] * std::log (1.0 + mag[k] / (mag1[k] + eps));
			}
			break;
		case ModifiedKullbackLiebler:
			for (size_t k = 0; k < bins; ++k) {
				d += std::log (1.0 + mag[k] / (mag1[k] + eps));
			}
			break;
		}
		df.push_back (d);

		for (size_t k = 0; k < bins; ++k) {
			// The older phase must be saved before ph1 is overwritten.
			ph2[k] = ph1[k];
			ph1[k] = std::arg (spec[k]);
		}
		mag1 = mag;
		energy1 = energy;
	}

	double const top = df.empty () ? 0.0 : *std::max_element (df.begin (), df.end ());
	// No change anywhere means no onsets, which is a success, and it must be caught before the
	// divisions by top.
	if (!(top > 0.0)) {
		return 0;
	}
	/* the median of about 100 ms before and 25 ms after follows the
	 * function's own level, so a sustained note does not trigger again */
	int const before = std::max (2, (int) std::lround (0.1 * _rate / (double) _hop));
	// At 48000 Hz with a hop of 256 this gives 5 frames after and 19 before.
	int const after = std::max (1, (int) std::lround (0.025 * _rate / (double) _hop));
	int const frames = (int) df.size ();
	std::vector<double> w;
	for (int t = 0; t < frames; ++t) {
		double const v = df[t] / top;
		double const prev = t > 0 ? df[t - 1] / top : 0.0;
		double const next = t + 1 < frames ? df[t + 1] / top : 0.0;
		// A strict rise and a non-strict fall make a flat top count once, at its first frame.
		if (!(v > prev && v >= next) || level_db[t] < _silence_db) {
			continue;
		}
		w.clear ();
		for (int j = std::max (0, t - before); j <= std::min (frames - 1, t + after); ++j) {
			w.push_back (df[j] / top);
		}
		std::nth_element (w.begin (), w.begin () + w.size () / 2, w.end ());
		double const median = w[w.size () / 2];
		// The threshold is a share of the room left above the median: a median of 0.2 and a
		// threshold of 0.5 ask for v above 0.6. The fixed floor stops tiny ripples when the
		// threshold is 0.
		if (v - median > _peak_threshold * (1.0 - median) && v > 1e-3) {
			results.push_back (start + (samplepos_t) t * _hop);
		}
	}
	return 0;
}

void
OnsetDetector::cleanup_onsets (std::vector<samplepos_t>& t, float sample_rate, float gap_msecs)
{
	std::sort (t.begin (), t.end ());
	samplecnt_t const gap = (samplecnt_t) std::lrint (std::max (0.f, gap_msecs) * sample_rate / 1000.f);
	std::vector<samplepos_t> kept;
	for (samplepos_t p : t) {
		// The gap runs from the last onset kept, not the last one seen: with a gap of 480, onsets
		// at 0, 300 and 600 leave 0 and 600. The minimum of 1 removes duplicates even when no gap
		// is asked for.
		if (kept.empty () || p - kept.back () >= std::max<samplecnt_t> (gap, 1)) {
			kept.push_back (p);
		}
	}
	t.swap (kept);
}

} // namespace SORREL
