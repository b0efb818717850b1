/* The analysis of an exported file, checked against measurements made
 * apart from it: the peaks scanned from the samples, the loudness by a
 * K-weighting and gating check of its own. */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "sorrel/export_analysis.h"

using SORREL::ExportAnalysis;

namespace {

const int rate = 48000;

struct Dir {
	std::string path;
	Dir ()
	{
		char t[] = "/tmp/mz-export-analysis-XXXXXX";
		path = mkdtemp (t);
	}
	~Dir () { std::system (("rm -rf '" + path + "'").c_str ()); }
};

std::vector<float>
tone (int channels, double seconds, double hz, float amp)
{
	const size_t frames = (size_t) (seconds * rate);
	std::vector<float> v (frames * channels);
	for (size_t i = 0; i < frames; ++i) {
		for (int c = 0; c < channels; ++c) {
			v[i * channels + c] = amp * (float) std::sin (2 * M_PI * hz * i / rate + 0.3);
		}
	}
	return v;
}

std::string
write (std::string const& path, int channels, std::vector<float> const& v)
{
	SF_INFO info {};
	info.channels = channels;
	info.samplerate = rate;
	info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
	SNDFILE* sf = sf_open (path.c_str (), SFM_WRITE, &info);
	EXPECT_TRUE (sf);
	if (sf) {
		sf_writef_float (sf, v.data (), (sf_count_t) (v.size () / channels));
		sf_close (sf);
	}
	return path;
}

double
db (double v)
{
	return 20 * std::log10 (v);
}

/* the loudness check's reading, NAN when it cannot run */
double
measured_lufs (std::string const& raw, std::vector<float> const& v, int channels)
{
	if (access ("/usr/bin/python3", X_OK) != 0 ||
	    std::system ("/usr/bin/python3 -c 'import numpy, scipy.signal' 2>/dev/null") != 0) {
		return NAN;
	}
	FILE* f = fopen (raw.c_str (), "wb");
	fwrite (v.data (), sizeof (float), v.size (), f);
	fclose (f);
	FILE* p = popen (("/usr/bin/python3 '" LOUDNESS_CHECK "' '" + raw + "' " + std::to_string (channels)).c_str (),
			 "r");
	double lufs = NAN;
	if (p) {
		if (fscanf (p, "%lf", &lufs) != 1) {
			lufs = NAN;
		}
		pclose (p);
	}
	return lufs;
}

} // namespace

/* A steady stereo tone: peak, true peak and loudness within 0.1 dB of
 * what is measured apart; the short-term histogram in one bin; the
 * waveform columns at the tone's amplitude; the spectrogram bright at
 * the tone's frequency and dark away from it. */
TEST (ExportAnalysis, ToneFiguresMatchMeasurementsMadeApart)
{
	Dir d;
	const float amp = 0.5f;
	const std::vector<float> v = tone (2, 10.0, 997.0, amp);
	ExportAnalysis a;
	std::string err;
	ASSERT_TRUE (SORREL::analyse_export_file (write (d.path + "/tone.wav", 2, v), a, err)) << err;

	float scanned = 0;
	for (float s : v) {
		scanned = std::max (scanned, std::fabs (s));
	}
	EXPECT_NEAR (db (a.sample_peak), db (scanned), 0.1);
	ASSERT_TRUE (a.has_true_peak);
	EXPECT_NEAR (db (a.true_peak), db (amp), 0.1) << "the tone's own amplitude between the samples";

	ASSERT_TRUE (a.has_loudness);
	const double lufs = measured_lufs (d.path + "/tone.raw", v, 2);
	if (std::isnan (lufs)) {
		GTEST_SKIP () << "python3 with numpy and scipy is needed for the loudness check";
	}
	EXPECT_NEAR (a.integrated_loudness, lufs, 0.1);
	EXPECT_NEAR (a.loudness_range, 0.f, 0.1f);

	const long bin = std::lrint ((a.integrated_loudness + 59.0) * 10.0);
	ASSERT_GE (bin, 0);
	ASSERT_LT (bin, (long) ExportAnalysis::histogram_bins);
	int total = 0;
	for (int n : a.short_term_histogram) {
		total += n;
	}
	/* a value every 100 ms from the third second to the tenth */
	EXPECT_EQ (total, 71);
	EXPECT_GE (a.short_term_histogram[bin] + (bin > 0 ? a.short_term_histogram[bin - 1] : 0) +
			   a.short_term_histogram[std::min (bin + 1, 539L)],
		   total);
	EXPECT_EQ (a.histogram_max, *std::max_element (a.short_term_histogram, a.short_term_histogram + 540));

	EXPECT_EQ (a.channel_count, 2u);
	for (unsigned c = 0; c < 2; ++c) {
		for (unsigned x = 0; x < ExportAnalysis::columns; ++x) {
			ASSERT_NEAR (a.waveform_peaks[c][x][1], amp, 0.01f) << c << "/" << x;
			ASSERT_NEAR (a.waveform_peaks[c][x][0], -amp, 0.01f) << c << "/" << x;
		}
	}

	for (unsigned i = 1; i < 6; ++i) {
		EXPECT_LT (a.frequency_rows[i], a.frequency_rows[i - 1]) << "higher marks lie higher";
	}
	const unsigned at_tone = a.frequency_rows[3], low = a.frequency_rows[1], high = a.frequency_rows[5];
	for (unsigned x : { 10u, 400u, 790u }) {
		float const* col = &a.spectrum[(size_t) x * ExportAnalysis::rows];
		EXPECT_NEAR (col[at_tone], 1.0 + db (amp) / ExportAnalysis::fft_range_db, 0.02) << x;
		EXPECT_LT (col[low], 0.5f) << x;
		EXPECT_LT (col[high], 0.5f) << x;
	}
}

/* Files at the edges: too short to gate, silent, mono, more channels
 * than the waveform rows, and one that cannot be read. */
TEST (ExportAnalysis, EdgeFiles)
{
	Dir d;
	struct Case {
		char const* what;
		int channels;
		std::vector<float> audio;
		float loudness;
		unsigned shown;
	} const cases[] = {
		{ "shorter than a gating block", 2, tone (2, 0.2, 440, 0.5f), -200.f, 2 },
		{ "silence", 1, std::vector<float> (rate * 4, 0.f), -200.f, 1 },
		{ "four channels", 4, tone (4, 1.0, 440, 0.25f), NAN, 2 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ExportAnalysis a;
		std::string err;
		ASSERT_TRUE (SORREL::analyse_export_file (write (d.path + "/f.wav", c.channels, c.audio), a, err))
			<< err;
		EXPECT_EQ (a.channel_count, c.shown);
		EXPECT_TRUE (a.has_loudness);
		if (!std::isnan (c.loudness)) {
			EXPECT_EQ (a.integrated_loudness, c.loudness);
			EXPECT_EQ (a.histogram_max, 0);
		} else {
			EXPECT_GT (a.integrated_loudness, -30.f);
		}
		if (a.sample_peak == 0.f) {
			EXPECT_TRUE (a.marked_columns[0].empty ());
		}
	}

	ExportAnalysis a;
	std::string err;
	EXPECT_FALSE (SORREL::analyse_export_file (d.path + "/missing.wav", a, err));
	EXPECT_NE (err.find ("missing.wav"), std::string::npos) << err;
	write (d.path + "/text.wav", 1, {});
	FILE* f = fopen ((d.path + "/text.wav").c_str (), "w");
	fputs ("not audio", f);
	fclose (f);
	EXPECT_FALSE (SORREL::analyse_export_file (d.path + "/text.wav", a, err));
}

/* A column that comes within 1 dB of full scale is marked, in the
 * channel that has it; a quieter file's own peak marks nothing. */
TEST (ExportAnalysis, ThePeakColumnIsMarked)
{
	Dir d;
	std::vector<float> v = tone (2, 4.0, 220, 0.2f);
	const size_t frames = v.size () / 2;
	v[(frames * 3 / 4) * 2 + 1] = 0.9f;
	ExportAnalysis a;
	std::string err;
	ASSERT_TRUE (SORREL::analyse_export_file (write (d.path + "/spike.wav", 2, v), a, err)) << err;
	EXPECT_FLOAT_EQ (a.sample_peak, 0.9f);
	EXPECT_TRUE (a.marked_columns[0].empty ());
	EXPECT_EQ (a.marked_columns[1], std::set<int64_t> ({ 600 }));
	EXPECT_FLOAT_EQ (a.waveform_peaks[1][600][1], 0.9f);

	std::vector<float> quiet = tone (2, 4.0, 220, 0.5f);
	ExportAnalysis q;
	ASSERT_TRUE (SORREL::analyse_export_file (write (d.path + "/quiet.wav", 2, quiet), q, err)) << err;
	EXPECT_TRUE (q.marked_columns[0].empty () && q.marked_columns[1].empty ()) << "-6 dBFS is not near full scale";
}
