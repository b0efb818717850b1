/* The spectrum graph's data: averaged, minimum and maximum spectra of
 * known signals in dB, the proportional spectrum, silence and nothing at
 * all; the plot's dB span; the frequency axis and its label texts. */
#include "tests/gtk_fixture.h"

#include <cmath>
#include <vector>

#include <gtkmm/window.h>

#include "analysis/fft_graph.h"
#include "analysis/fft_result.h"

namespace {

const int n = 16384;

/* a sine that completes `bin` periods in a block */
std::vector<float>
tone (double bin, double amplitude)
{
	std::vector<float> v (n);
	for (int i = 0; i < n; ++i) {
		v[i] = (float) (amplitude * std::sin (2 * M_PI * bin * i / n));
	}
	return v;
}

double
db (double power)
{
	return 10 * std::log10 (power);
}

class FFTGraphTest : public GtkTest
{
protected:
	FFTGraph graph { n };
};

} // namespace

/* The window sums to 2, so a sine on a bin centre reads its level in
 * dBFS there and 6 dB less in each neighbour (the Hann window's side
 * bins); a DC offset a reads (2a)^2 in bin 0. */
TEST_F (FFTGraphTest, ToneReadsItsLevelOnItsBin)
{
	struct {
		int bin;
		double amplitude;
	} const cases[] = {
		{ 100, 1.0 },
		{ 341, 0.5 },
		{ 5000, 0.1 },
	};
	for (auto const& c : cases) {
		FFTResult r (&graph, Gdk::Color ("red"), "tone");
		std::vector<float> v = tone (c.bin, c.amplitude);
		for (int b = 0; b < 3; ++b) {
			r.analyzeWindow (v.data ());
		}
		r.finalize ();
		const double level = 20 * std::log10 (c.amplitude);
		EXPECT_NEAR (r.avgAt (c.bin, false), level, 0.05) << c.bin;
		EXPECT_NEAR (r.avgAt (c.bin - 1, false), level - 6.02, 0.05) << c.bin;
		EXPECT_NEAR (r.avgAt (c.bin + 1, false), level - 6.02, 0.05) << c.bin;
		EXPECT_LT (r.avgAt (c.bin + 10, false), level - 80) << "far from the tone";
		/* the same power in every block */
		EXPECT_NEAR (r.minAt (c.bin, false), r.avgAt (c.bin, false), 0.01);
		EXPECT_NEAR (r.maxAt (c.bin, false), r.avgAt (c.bin, false), 0.01);
		EXPECT_NEAR (r.maximum (false), level, 0.05) << "the range's top is the peak";
	}

	FFTResult dc (&graph, Gdk::Color ("red"), "dc");
	std::vector<float> v (n, 0.25f);
	dc.analyzeWindow (v.data ());
	dc.finalize ();
	EXPECT_NEAR (dc.avgAt (0, false), db (0.5 * 0.5), 0.01);
}

/* Two blocks of one tone at different levels: the average is the mean
 * power, the minimum and maximum the quieter and the louder block. */
TEST_F (FFTGraphTest, BlocksAverageByPower)
{
	FFTResult r (&graph, Gdk::Color ("red"), "two");
	std::vector<float> loud = tone (200, 1.0), quiet = tone (200, 0.5);
	r.analyzeWindow (loud.data ());
	r.analyzeWindow (quiet.data ());
	r.finalize ();
	EXPECT_NEAR (r.avgAt (200, false), db ((1.0 + 0.25) / 2), 0.05);
	EXPECT_NEAR (r.maxAt (200, false), 0.0, 0.05);
	EXPECT_NEAR (r.minAt (200, false), db (0.25), 0.05);
}

/* Each bin i of the proportional spectrum is its plain value plus
 * 10 log10 (i) - 18 dB, bin 0 counted as bin 1; its range is its own. */
TEST_F (FFTGraphTest, ProportionalSpectrumRisesWithTheBin)
{
	FFTResult r (&graph, Gdk::Color ("red"), "p");
	std::vector<float> v = tone (1000, 0.5);
	for (float& s : v) {
		s += 0.1f;
	}
	r.analyzeWindow (v.data ());
	r.finalize ();
	for (int bin : { 0, 999, 1000, 1001 }) {
		const double expect = r.avgAt (bin, false) + 10 * std::log10 (std::max (bin, 1)) - 18;
		EXPECT_NEAR (r.avgAt (bin, true), expect, 0.01) << bin;
		EXPECT_NEAR (r.maxAt (bin, true), r.maxAt (bin, false) + 10 * std::log10 (std::max (bin, 1)) - 18,
			     0.01);
	}
	EXPECT_NEAR (r.maximum (true), r.avgAt (1000, true), 0.01);
	EXPECT_GT (r.maximum (true), r.maximum (false)) << "30 dB of weight at bin 1000, less 18";
}

/* Silence is -200 dB everywhere, and a result with no block keeps a
 * zero range: both have bottom equal to top, so neither is drawn. */
TEST_F (FFTGraphTest, SilenceAndNothingHaveNoRange)
{
	FFTResult silent (&graph, Gdk::Color ("red"), "silent");
	std::vector<float> zeros (n, 0.f);
	silent.analyzeWindow (zeros.data ());
	silent.finalize ();
	for (int bin : { 0, 1, 4000, n / 2 - 2 }) {
		EXPECT_EQ (silent.avgAt (bin, false), -200.f) << bin;
		EXPECT_EQ (silent.minAt (bin, true), -200.f) << bin;
	}
	EXPECT_EQ (silent.minimum (false), silent.maximum (false));
	EXPECT_EQ (silent.minimum (true), silent.maximum (true));

	FFTResult empty (&graph, Gdk::Color ("red"), "empty");
	empty.finalize ();
	EXPECT_EQ (empty.minimum (false), 0.f);
	EXPECT_EQ (empty.maximum (false), 0.f);
	EXPECT_EQ (empty.maximum (true), 0.f);
}

TEST_F (FFTGraphTest, PlotSpan)
{
	using Ranges = std::vector<std::pair<float, float>>;
	struct {
		char const* why;
		Ranges shown;
		bool fit;
		bool drawn;
		float bottom, top;
	} const cases[] = {
		{ "fixed span without fitting", { { -40, -30 } }, false, true, -108, 0 },
		{ "fixed span with no row", {}, false, true, -108, 0 },
		{ "a narrow fit widens to 24 dB, 6 dB over the top", { { -40, -30 } }, true, true, -48, -24 },
		{ "the fit spans every row", { { -90, -10 }, { -50, -5 } }, true, true, -90, -5 },
		{ "flat rows do not count", { { -90, -10 }, { -200, -200 } }, true, true, -90, -10 },
		{ "the floor is -200 dB", { { -250, -10 } }, true, true, -200, -10 },
		{ "nothing to fit", { { -200, -200 }, { 0, 0 } }, true, false, 0, 0 },
		{ "no row to fit", {}, true, false, 0, 0 },
	};
	for (auto const& c : cases) {
		float bottom, top;
		ASSERT_EQ (FFTGraph::plot_range (c.shown, c.fit, bottom, top), c.drawn) << c.why;
		if (c.drawn) {
			EXPECT_FLOAT_EQ (bottom, c.bottom) << c.why;
			EXPECT_FLOAT_EQ (top, c.top) << c.why;
		}
	}
}

TEST_F (FFTGraphTest, FrequencyTexts)
{
	struct {
		float hz;
		char const* scale;
		char const* readout;
	} const cases[] = {
		{ 1000.f * std::pow (2.f, -1.f / 3), "794Hz", "794 Hz" },
		{ 440.f, "440Hz", "440 Hz" },
		{ 1000.f, "1.00k", "1.00 kHz" },
		{ 1000.f * std::pow (2.f, 1.f / 3), "1.26k", "1.26 kHz" },
		{ 1000.f * std::pow (2.f, 11.f / 3), "12.7k", "12.7 kHz" },
		{ 12500.f, "12.5k", "12.5 kHz" },
	};
	for (auto const& c : cases) {
		EXPECT_EQ (FFTGraph::scale_label (c.hz), c.scale);
		EXPECT_EQ (FFTGraph::readout_text (c.hz), c.readout);
	}
}

/* Laid out at 48 kHz (the rate without a session): bin 2 at the plot's
 * left edge, the last bin near its right edge, never smaller than its
 * minimum size. */
TEST_F (FFTGraphTest, FrequencyAxisOfItsSize)
{
	Gtk::Window w;
	w.add (graph);
	w.set_default_size (100, 100);
	w.show_all ();
	while (Gtk::Main::events_pending ()) {
		Gtk::Main::iteration (false);
	}
	ASSERT_EQ (graph.get_allocation ().get_width (), 564);
	ASSERT_EQ (graph.get_allocation ().get_height (), 446);
	EXPECT_FLOAT_EQ (graph.start_frequency (), 5.859375f);
	EXPECT_FLOAT_EQ (graph.end_frequency (), 24000.f);
	EXPECT_FLOAT_EQ (graph.log_base (), std::log (4096.f));
	const int plot = 564 - 52;
	EXPECT_LT (graph.log_scale (1), 0);
	EXPECT_EQ (graph.log_scale (2), 0);
	EXPECT_EQ (graph.log_scale (4), (int) std::floor (std::log (2.f) * plot / std::log (4096.f)));
	EXPECT_EQ (graph.log_scale (n / 2 - 1), plot - 1);
	w.remove ();
}
