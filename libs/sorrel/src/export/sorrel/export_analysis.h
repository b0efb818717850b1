/* ExportAnalysis: what the engine measured of one exported file, for the
 * export report: levels, loudness (EBU R128, libebur128), a histogram of
 * the short-term loudness, per-column waveform peaks and a spectrogram.
 *
 * analyse_export_file() reads a finished file back (libsndfile) and fills
 * a record; it blocks on file I/O, so run it in the export's writer
 * thread or another non-audio thread. A filled record is never changed
 * again: readers in other threads share it read-only. */
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

namespace SORREL {

struct ExportAnalysis {
	/* the report's fixed image geometry */
	static constexpr unsigned columns = 800;
	static constexpr unsigned rows = 200;
	static constexpr unsigned histogram_bins = 540;
	/* the spectrogram's range below full scale */
	static constexpr float fft_range_db = 120.f;

	ExportAnalysis ();

	float sample_peak = 0.f;
	float true_peak = 0.f;
	/* -200: not measured (too short) */
	float integrated_loudness = -200.f;
	float loudness_range = 0.f;
	/* bin i counts short-term values of -59 + i/10 LUFS */
	int short_term_histogram[histogram_bins];
	int histogram_max = 0;
	bool has_loudness = false;
	bool has_true_peak = false;
	float normalization_gain = 1.f;
	bool was_normalized = false;

	/* channels shown, at most two; the levels cover every channel */
	unsigned channel_count = 0;
	/* rows of 50 Hz, 100 Hz, 500 Hz, 1 kHz, 5 kHz and 10 kHz, 0 at the top */
	unsigned frequency_rows[6];
	/* [channel][column] = { minimum, maximum } */
	float waveform_peaks[2][columns][2];
	/* columns that hold the file's sample peak */
	std::set<int64_t> marked_columns[2];
	/* [column * rows + row], 0..1, row 0 the highest frequency */
	std::vector<float> spectrum;

	/* the spectrogram row of a frequency at a sample rate */
	static unsigned frequency_row (double hz, double rate);
};

typedef boost::shared_ptr<ExportAnalysis> ExportAnalysisPtr;
typedef std::map<std::string, ExportAnalysisPtr> AnalysisResults;

/* Fills `a` from the file at `path`; false with `error` set when the file
 * cannot be read. Normalisation facts are the caller's to add. */
bool analyse_export_file (std::string const& path, ExportAnalysis& a, std::string& error);

} // namespace SORREL
