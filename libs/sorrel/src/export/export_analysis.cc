/*
 * Measures a sound file for display: loudness, peaks, a waveform outline and a spectrogram. The
 * file is read twice through one handle, first from start to end in 100 ms chunks for the levels,
 * then by seeking to one window around each picture column. Waveform and spectrogram share the
 * same column scale, and frequency_row() places the frequency marks on the same logarithmic scale
 * as the spectrogram rows. Failure to open the file, to find audio in it or to set up the meter is
 * reported through the error text.
 */
#include "sorrel/export_analysis.h"
#include "sorrel/decibels.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>

#include <ebur128.h>
#include <sndfile.h>

namespace SORREL {

namespace {

const double low_hz = 20.0;
const unsigned fft_size = 2048;

// The top of the frequency scale: 20000 Hz at a rate of 44100, but 4000 Hz at 8000, where nothing
// higher can exist. The floor of 40 Hz keeps the logarithm of hi / low_hz above zero, since
// callers divide by it.
double
high_hz (double rate)
{
	return std::max (low_hz * 2, std::min (20000.0, rate * 0.5));
}

// In-place radix-2 transform; the size must be a power of two. The result is not scaled, so a
// constant 1.0 gives the size itself in bin 0.
void
fft (std::vector<std::complex<double>>& x)
{
	const size_t n = x.size ();
	// Puts the samples in bit-reversed order by counting j upwards from its top bit. The i < j
	// test swaps each pair once; without it a second swap would undo the first.
	for (size_t i = 1, j = 0; i < n; ++i) {
		size_t bit = n >> 1;
		for (; j & bit; bit >>= 1) {
			j ^= bit;
		}
		j ^= bit;
		if (i < j) {
			std::swap (x[i], x[j]);
		}
	}
	// Joins transforms of half the length into longer ones, from pairs up to the whole size, with
	// w stepping round the unit circle.
	for (size_t len = 2; len <= n; len <<= 1) {
		const double a = -2.0 * M_PI / (double) len;
		const std::complex<double> wl (std::cos (a), std::sin (a));
		for (size_t i = 0; i < n; i += len) {
			std::complex<double> w (1.0);
			for (size_t k = 0; k < len / 2; ++k) {
				std::complex<double> u = x[i + k], v = x[i + k + len / 2] * w;
				x[i + k] = u + v;
				x[i + k + len / 2] = u - v;
				w *= wl;
			}
		}
	}
}

struct SndFile {
	SNDFILE* sf = nullptr;
	~SndFile ()
	{
		if (sf) {
			sf_close (sf);
		}
	}
};

struct Meter {
	ebur128_state* st = nullptr;
	~Meter ()
	{
		if (st) {
			ebur128_destroy (&st);
		}
	}
};

} // namespace

ExportAnalysis::ExportAnalysis ()
	: spectrum ((size_t) columns * rows, 0.f)
{
	std::memset (short_term_histogram, 0, sizeof (short_term_histogram));
	std::memset (frequency_rows, 0, sizeof (frequency_rows));
	std::memset (waveform_peaks, 0, sizeof (waveform_peaks));
}

// Row 0 is the highest frequency and the last row is 20 Hz. Frequencies outside the scale land on
// the nearest edge row.
unsigned
ExportAnalysis::frequency_row (double hz, double rate)
{
	const double hi = high_hz (rate);
	const double pos = std::log (std::max (hz, low_hz) / low_hz) / std::log (hi / low_hz);
	const long r = std::lrint ((rows - 1) * (1.0 - pos));
	return (unsigned) std::max (0L, std::min ((long) rows - 1, r));
}

// Expects a newly made ExportAnalysis, because histogram counts and marked columns are added to
// what is there.
bool
analyse_export_file (std::string const& path, ExportAnalysis& a, std::string& error)
{
	SF_INFO info {};
	SndFile f;
	f.sf = sf_open (path.c_str (), SFM_READ, &info);
	if (!f.sf) {
		error = "cannot read '" + path + "': " + sf_strerror (nullptr);
		return false;
	}
	if (info.channels < 1 || info.samplerate < 1) {
		error = "'" + path + "' holds no audio";
		return false;
	}
	const unsigned ch = (unsigned) info.channels;
	const unsigned rate = (unsigned) info.samplerate;
	const uint64_t length = info.frames > 0 ? (uint64_t) info.frames : 0;
	a.channel_count = std::min (ch, 2u);

	Meter m;
	m.st = ebur128_init (ch, rate, EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_S | EBUR128_MODE_TRUE_PEAK);
	if (!m.st) {
		error = "cannot measure the loudness of '" + path + "'";
		return false;
	}

	for (unsigned c = 0; c < a.channel_count; ++c) {
		for (unsigned x = 0; x < ExportAnalysis::columns; ++x) {
			a.waveform_peaks[c][x][0] = a.waveform_peaks[c][x][1] = 0.f;
		}
	}
	std::vector<bool> seen (ExportAnalysis::columns, false);

	/* a short-term value every 100 ms, once three seconds are in */
	const uint32_t chunk = std::max (1u, rate / 10);
	std::vector<float> buf ((size_t) chunk * ch);
	uint64_t pos = 0;
	float peak = 0.f;
	for (;;) {
		const sf_count_t n = sf_readf_float (f.sf, buf.data (), chunk);
		if (n <= 0) {
			break;
		}
		for (sf_count_t i = 0; i < n; ++i) {
			// Maps a frame to its column by its share of the file length. The cap keeps frames
			// beyond the stated length in the last column.
			const unsigned x =
				length ? (unsigned) std::min<uint64_t> ((pos + i) * ExportAnalysis::columns / length,
									ExportAnalysis::columns - 1)
				       : 0;
			for (unsigned c = 0; c < ch; ++c) {
				const float v = buf[(size_t) i * ch + c];
				// The peak covers all channels, although only the first two get a waveform.
				peak = std::max (peak, std::fabs (v));
				if (c >= a.channel_count) {
					continue;
				}
				float* p = a.waveform_peaks[c][x];
				// The first sample of a column sets both limits. Starting from zero instead would
				// stretch the outline of a column whose samples all lie on one side.
				if (!seen[x]) {
					p[0] = p[1] = v;
				} else {
					p[0] = std::min (p[0], v);
					p[1] = std::max (p[1], v);
				}
			}
			seen[x] = true;
		}
		ebur128_add_frames_float (m.st, buf.data (), (size_t) n);
		pos += (uint64_t) n;
		double st = -HUGE_VAL;
		if (pos >= (uint64_t) rate * 3 && ebur128_loudness_shortterm (m.st, &st) == EBUR128_SUCCESS &&
		    std::isfinite (st)) {
			// Bins are 0.1 LU wide and start at -59 LUFS, so -23 LUFS falls in bin 360. Values
			// outside the bins are not counted.
			const long bin = std::lrint ((st + 59.0) * 10.0);
			if (bin >= 0 && bin < (long) ExportAnalysis::histogram_bins) {
				a.short_term_histogram[bin] += 1;
				a.histogram_max = std::max (a.histogram_max, a.short_term_histogram[bin]);
			}
		}
	}
	a.sample_peak = peak;

	double lufs = -HUGE_VAL, lra = 0, tp = 0;
	ebur128_loudness_global (m.st, &lufs);
	if (ebur128_loudness_range (m.st, &lra) != EBUR128_SUCCESS || !std::isfinite (lra)) {
		lra = 0;
	}
	for (unsigned c = 0; c < ch; ++c) {
		double p = 0;
		if (ebur128_true_peak (m.st, c, &p) == EBUR128_SUCCESS) {
			tp = std::max (tp, p);
		}
	}
	// Silence has no finite integrated loudness and is stored as -200.
	a.integrated_loudness = std::isfinite (lufs) ? (float) lufs : -200.f;
	a.loudness_range = (float) lra;
	a.true_peak = (float) std::max (tp, (double) peak);
	a.has_loudness = true;
	a.has_true_peak = true;

	/* columns that come within 1 dB of full scale, as the level figures
	 * warn of: a steady tone at its own peak marks nothing */
	const float near_full = 0.891251f; // -1 dBFS
	if (peak >= near_full) {
		for (unsigned c = 0; c < a.channel_count; ++c) {
			for (unsigned x = 0; x < ExportAnalysis::columns; ++x) {
				float const* p = a.waveform_peaks[c][x];
				// The lower limit is negated so that negative swings count: limits of -0.95 and
				// 0.5 give 0.95 and mark the column.
				if (std::max (-p[0], p[1]) >= near_full) {
					a.marked_columns[c].insert (x);
				}
			}
		}
	}

	const double marks[6] = { 50, 100, 500, 1000, 5000, 10000 };
	for (unsigned i = 0; i < 6; ++i) {
		// At a rate of 8000 the scale ends at 4000 Hz, so the marks for 5000 and 10000 both land
		// on row 0.
		a.frequency_rows[i] = ExportAnalysis::frequency_row (marks[i], rate);
	}

	/* the spectrogram: a Hann-windowed transform of the channels' mean
	 * around each column's middle */
	if (length == 0) {
		return true;
	}
	std::vector<float> win ((size_t) fft_size * ch);
	std::vector<std::complex<double>> x (fft_size);
	std::vector<double> power (fft_size / 2 + 1);
	const double hi = high_hz (rate);
	// A full-scale sine gives a quarter of the size, 512, in its bin: half is lost to the Hann
	// window's mean of 0.5 and half goes to the mirrored negative frequency.
	const double full_scale = fft_size / 4.0;
	for (unsigned col = 0; col < ExportAnalysis::columns; ++col) {
		const int64_t mid = (int64_t) (((uint64_t) col * 2 + 1) * length / (2 * ExportAnalysis::columns));
		const int64_t start = std::max<int64_t> (0, mid - fft_size / 2);
		// Clearing the window first makes a read that runs past the end of the file continue as
		// silence, not as the previous column's samples.
		std::fill (win.begin (), win.end (), 0.f);
		if (sf_seek (f.sf, start, SEEK_SET) < 0) {
			break;
		}
		sf_readf_float (f.sf, win.data (), fft_size);
		for (unsigned i = 0; i < fft_size; ++i) {
			double s = 0;
			for (unsigned c = 0; c < ch; ++c) {
				s += win[(size_t) i * ch + c];
			}
			const double w = 0.5 - 0.5 * std::cos (2.0 * M_PI * i / (fft_size - 1));
			x[i] = std::complex<double> (s / ch * w, 0.0);
		}
		fft (x);
		for (unsigned k = 0; k <= fft_size / 2; ++k) {
			// These are amplitudes despite the name, with 1.0 for a full-scale sine.
			power[k] = std::abs (x[k]) / full_scale;
		}
		for (unsigned r = 0; r < ExportAnalysis::rows; ++r) {
			auto hz_of = [&] (double row) {
				return low_hz * std::pow (hi / low_hz, 1.0 - row / (ExportAnalysis::rows - 1));
			};
			const double bin_hz = (double) rate / fft_size;
			// A row covers the bins between its lower and upper edge, and its loudest bin counts,
			// so a narrow tone is not averaged away. At 48000 Hz a bin is 23.4375 Hz wide, and an
			// edge at 1000 Hz rounds to bin 43. Low rows can be narrower than a bin, hence k1 is
			// at least k0.
			long k0 = std::lrint (hz_of (r + 0.5) / bin_hz);
			long k1 = std::lrint (hz_of (r - 0.5) / bin_hz);
			k0 = std::max (0L, std::min ((long) fft_size / 2, k0));
			k1 = std::max (k0, std::min ((long) fft_size / 2, k1));
			double v = 0;
			for (long k = k0; k <= k1; ++k) {
				v = std::max (v, power[k]);
			}
			const double db = amplitude_to_dB (v);
			// Maps -fft_range_db to 0 and 0 dB to 1; what lies outside is clamped.
			const double level = (db + ExportAnalysis::fft_range_db) / ExportAnalysis::fft_range_db;
			a.spectrum[(size_t) col * ExportAnalysis::rows + r] =
				(float) std::max (0.0, std::min (1.0, level));
		}
	}
	return true;
}

} // namespace SORREL
