// null_test A B [MAX-LAG]: lines two renders of the same mix up by
// cross-correlation, then prints the offset and the residual A - B (peak
// and RMS in dBFS) beside the level of A, over the frames both cover and
// again from one second on, past the glides of the first blocks (the two
// hosts start their processors at different times). Exit status 0 when
// both files were read, 2 otherwise.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Audio {
	int channels = 0, rate = 0;
	long frames = 0;
	std::vector<float> data; // interleaved
	float at (long frame, int ch) const { return data[frame * channels + ch]; }
};

bool
load (const char* path, Audio& a)
{
	SF_INFO info {};
	SNDFILE* f = sf_open (path, SFM_READ, &info);
	if (!f) {
		std::fprintf (stderr, "null_test: cannot read %s: %s\n", path, sf_strerror (nullptr));
		return false;
	}
	a.channels = info.channels;
	a.rate = info.samplerate;
	a.frames = static_cast<long> (info.frames);
	a.data.resize (static_cast<size_t> (a.frames) * a.channels);
	a.frames = static_cast<long> (sf_readf_float (f, a.data.data (), info.frames));
	sf_close (f);
	return true;
}

// Channel sum of a stretch, for the correlation.
std::vector<double>
mono (const Audio& a, long from, long count)
{
	std::vector<double> m (count, 0.0);
	for (long i = 0; i < count; ++i)
		if (from + i >= 0 && from + i < a.frames)
			for (int c = 0; c < a.channels; ++c)
				m[i] += a.at (from + i, c);
	return m;
}

double
db (double v)
{
	return v > 0 ? 20.0 * std::log10 (v) : -INFINITY;
}

} // namespace

int
main (int argc, char** argv)
{
	if (argc < 3) {
		std::fprintf (stderr, "usage: null_test A.wav B.wav [MAX-LAG]\n");
		return 2;
	}
	Audio a, b;
	if (!load (argv[1], a) || !load (argv[2], b))
		return 2;
	if (a.channels != b.channels) {
		std::fprintf (stderr, "null_test: %d channels against %d\n", a.channels, b.channels);
		return 2;
	}
	const long max_lag = argc > 3 ? std::atol (argv[3]) : 4096;

	// B is taken at frame i + lag for A's frame i; the lag with the largest
	// normalised correlation over a stretch from the middle of A wins.
	const long window = std::min<long> (a.frames / 2, 1 << 15);
	const long from = (a.frames - window) / 2;
	const std::vector<double> ma = mono (a, from, window);
	const std::vector<double> mb = mono (b, from - max_lag, window + 2 * max_lag);
	double best = -2, energy_a = 0;
	long lag = 0;
	for (double v : ma)
		energy_a += v * v;
	for (long l = -max_lag; l <= max_lag; ++l) {
		double dot = 0, energy_b = 0;
		const double* pb = mb.data () + (l + max_lag);
		for (long i = 0; i < window; ++i) {
			dot += ma[i] * pb[i];
			energy_b += pb[i] * pb[i];
		}
		const double r = energy_a > 0 && energy_b > 0 ? dot / std::sqrt (energy_a * energy_b) : 0;
		if (r > best) {
			best = r;
			lag = l;
		}
	}

	std::printf ("offset %ld frames (B later by that much), correlation %.6f\n", lag, best);
	for (const long skip : { 0L, static_cast<long> (a.rate) }) {
		double peak = 0, sum = 0, level = 0, level_peak = 0;
		long n = 0;
		for (long i = std::max (skip, -lag); i < a.frames && i + lag < b.frames; ++i) {
			for (int c = 0; c < a.channels; ++c) {
				const double x = a.at (i, c), d = x - b.at (i + lag, c);
				peak = std::max (peak, std::fabs (d));
				sum += d * d;
				level += x * x;
				level_peak = std::max (level_peak, std::fabs (x));
			}
			++n;
		}
		const double samples = std::max (1.0, static_cast<double> (n) * a.channels);
		std::printf ("%s: residual peak %.1f dBFS, RMS %.1f dBFS; program peak %.1f dBFS, RMS %.1f dBFS\n",
			     skip ? "from 1 s on" : "whole", db (peak), db (std::sqrt (sum / samples)), db (level_peak),
			     db (std::sqrt (level / samples)));
	}
	return 0;
}
