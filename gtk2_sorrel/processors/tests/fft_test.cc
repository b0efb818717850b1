/* The windowed FFT against signals whose spectrum is known: a tone on a
 * bin, a tone between bins with and without the Hann window, an impulse,
 * and the averaging of several blocks. */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "processors/fft.h"

using GTKSorrel::FFT;

namespace {

std::vector<float>
cosine (uint32_t n, double cycles, double amplitude, double phase)
{
	std::vector<float> x (n);
	for (uint32_t i = 0; i < n; ++i) {
		x[i] = (float) (amplitude * std::cos (2.0 * M_PI * cycles * i / n + phase));
	}
	return x;
}

double
db (double power)
{
	return 10.0 * std::log10 (power);
}

} // namespace

/* A tone of k cycles in the window lands in bin k with power (N A / 2)^2
 * and its starting phase (rectangular), or (A / 2)^2 with the Hann
 * window, whose coefficients add up to 1; every other bin stays far below. */
TEST (FFT, ToneOnABinHasItsPowerAndPhaseThere)
{
	struct Case {
		uint32_t n;
		uint32_t bin;
		double amplitude, phase;
		FFT::WindowingType window;
	};
	const Case cases[] = {
		{ 1024, 10, 1.0, 0.0, FFT::WINDOW_RECTANGULAR },
		{ 1024, 100, 0.5, 0.3, FFT::WINDOW_RECTANGULAR },
		/* the four quadrants: the phase is corrected where re < 0 */
		{ 512, 37, 0.25, 2.5, FFT::WINDOW_RECTANGULAR },
		{ 512, 37, 0.25, -2.5, FFT::WINDOW_RECTANGULAR },
		{ 512, 37, 0.25, -0.3, FFT::WINDOW_RECTANGULAR },
		{ 8192, 200, 1.0, 1.0, FFT::WINDOW_HANN },
		{ 4096, 7, 0.1, -1.2, FFT::WINDOW_HANN },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (testing::Message ()
			      << "N " << c.n << " bin " << c.bin << " phase " << c.phase << " window " << c.window);
		FFT fft (c.n);
		ASSERT_EQ (c.n / 2, fft.bin_count ());
		std::vector<float> x = cosine (c.n, c.bin, c.amplitude, c.phase);
		fft.analyze (x.data (), c.window);
		fft.calculate ();
		double const gain = c.window == FFT::WINDOW_HANN ? 0.5 : c.n / 2.0;
		double const want = std::pow (gain * c.amplitude, 2);
		EXPECT_NEAR (1.0, fft.bin_power (c.bin) / want, 1e-3);
		EXPECT_NEAR (c.phase, fft.bin_phase (c.bin), 1e-3);
		/* the Hann window spreads a tone on a bin over its two neighbours only */
		uint32_t const spread = c.window == FFT::WINDOW_HANN ? 2 : 0;
		for (uint32_t i = 1; i + 1 < fft.bin_count (); ++i) {
			if ((i > c.bin ? i - c.bin : c.bin - i) > spread) {
				ASSERT_LT (db (fft.bin_power (i) + 1e-30) - db (want), -80.0) << "bin " << i;
			}
		}
		if (c.window == FFT::WINDOW_HANN) {
			EXPECT_NEAR (0.25, fft.bin_power (c.bin - 1) / want, 1e-3);
			EXPECT_NEAR (0.25, fft.bin_power (c.bin + 1) / want, 1e-3);
		}
	}
}

/* A tone halfway between two bins leaks all over a rectangular spectrum;
 * the Hann window keeps bins ten away from it more than 40 dB further down. */
TEST (FFT, HannWindowHoldsBackLeakage)
{
	uint32_t const n = 2048;
	std::vector<float> x = cosine (n, 100.5, 1.0, 0.0);
	FFT rect (n), hann (n);
	rect.analyze (x.data (), FFT::WINDOW_RECTANGULAR);
	hann.analyze (x.data (), FFT::WINDOW_HANN);
	rect.calculate ();
	hann.calculate ();
	for (uint32_t far : { 110u, 90u, 130u }) {
		SCOPED_TRACE (far);
		double const r = db (rect.bin_power (far)) - db (rect.bin_power (100));
		double const h = db (hann.bin_power (far)) - db (hann.bin_power (100));
		EXPECT_GT (r, -40.0);
		EXPECT_LT (h, -60.0);
		EXPECT_LT (h, r - 40.0);
	}
}

TEST (FFT, HannCoefficientsAddUpToOne)
{
	for (uint32_t n : { 16u, 1000u, 16384u }) {
		SCOPED_TRACE (n);
		FFT fft (n);
		float const* w = fft.get_hann_window ();
		EXPECT_EQ (w, fft.get_hann_window ());
		double sum = 0;
		for (uint32_t i = 0; i < n; ++i) {
			sum += w[i];
		}
		EXPECT_NEAR (1.0, sum, 1e-5);
		EXPECT_EQ (0.f, w[0]);
		EXPECT_FLOAT_EQ (w[1], w[n - 1]);
		EXPECT_NEAR (2.0 / n, w[n / 2], 1e-3 / n);
	}
}

/* A unit impulse at d through a unity path: power 1 in every bin but the
 * last, whose phase falls by 2 pi k d / N; the last bin is never summed. */
TEST (FFT, ImpulseIsFlatAndItsDelayTurnsThePhase)
{
	uint32_t const n = 8192;
	for (uint32_t d : { 0u, 3u }) {
		SCOPED_TRACE (d);
		std::vector<float> x (n, 0.f);
		x[d] = 1.f;
		FFT fft (n);
		fft.analyze (x.data ());
		fft.calculate ();
		ASSERT_EQ (4096u, fft.bin_count ());
		for (uint32_t i = 0; i < 4095; ++i) {
			ASSERT_NEAR (1.f, fft.bin_power (i), 1e-5) << "bin " << i;
			double want = std::remainder (-2.0 * M_PI * i * d / n, 2.0 * M_PI);
			if (i == 0) {
				want = 0;
			}
			ASSERT_NEAR (want, fft.bin_phase (i), 1e-3) << "bin " << i;
		}
		EXPECT_EQ (0.f, fft.bin_power (4095));
		EXPECT_EQ (0.f, fft.bin_phase (4095));
	}
}

/* Means over the blocks since the reset: the same block three times is
 * that block, two blocks are their mean, calculate does not divide twice,
 * and silence stays at power and phase 0. */
TEST (FFT, AveragesTheBlocksSinceTheReset)
{
	uint32_t const n = 256;
	std::vector<float> a = cosine (n, 5, 1.0, 0.5), b = cosine (n, 5, 3.0, 0.5);
	std::vector<float> zero (n, 0.f);

	FFT one (n), three (n), mixed (n), silent (n);
	one.analyze (a.data ());
	one.calculate ();
	for (int i = 0; i < 3; ++i) {
		three.analyze (a.data ());
	}
	three.calculate ();
	mixed.analyze (a.data ());
	mixed.analyze (b.data ());
	mixed.calculate ();
	mixed.calculate ();
	silent.analyze (zero.data (), FFT::WINDOW_HANN);
	silent.calculate ();

	double const pa = std::pow (n / 2.0, 2), pb = 9.0 * pa;
	EXPECT_NEAR (1.0, one.bin_power (5) / pa, 1e-4);
	for (uint32_t i = 0; i < n / 2; ++i) {
		ASSERT_FLOAT_EQ (one.bin_power (i), three.bin_power (i)) << i;
		ASSERT_FLOAT_EQ (one.bin_phase (i), three.bin_phase (i)) << i;
		ASSERT_EQ (0.f, silent.bin_power (i)) << i;
		ASSERT_EQ (0.f, silent.bin_phase (i)) << i;
	}
	EXPECT_NEAR (1.0, mixed.bin_power (5) / ((pa + pb) / 2), 1e-4);
	EXPECT_NEAR (0.5, mixed.bin_phase (5), 1e-4);

	/* a reset forgets everything before it */
	mixed.reset ();
	mixed.analyze (b.data ());
	mixed.calculate ();
	EXPECT_NEAR (1.0, mixed.bin_power (5) / pb, 1e-4);
}
