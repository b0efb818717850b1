/* The multi-tone delay detector on loops of known delay, gain and
 * polarity, run block by block as an engine would. */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "sorrel/mtdm.h"

using namespace SORREL;

namespace {

/* runs the detector through a delay line for about three windows; a
 * block is never longer than the delay, as in a real loop */
void
run_loop (MTDM& m, uint32_t delay, float gain, uint32_t block = 256)
{
	const uint32_t total = 3 * MTDM::window;
	std::vector<float> sent (total + block, 0.f);
	std::vector<float> in (block);
	for (uint32_t t = 0; t < total; t += block) {
		for (uint32_t i = 0; i < block; ++i) {
			in[i] = t + i >= delay ? sent[t + i - delay] * gain : 0.f;
		}
		m.process (block, in.data (), &sent[t]);
	}
}

} // namespace

TEST (MTDM, FindsTheDelayOfALoop)
{
	struct {
		uint32_t delay;
		float gain;
		uint32_t block;
	} const cases[] = {
		{ 1, 1.f, 1 },         { 15, 0.5f, 8 },    { 16, 1.f, 16 },     { 256, 1.f, 256 },
		{ 1023, 0.01f, 1000 }, { 4097, 1.f, 512 }, { 16383, 1.f, 256 },
	};
	for (auto const& c : cases) {
		MTDM m;
		run_loop (m, c.delay, c.gain, c.block);
		ASSERT_EQ (m.resolve (), 0) << c.delay;
		EXPECT_NEAR (m.del (), c.delay, 1e-3) << "gain " << c.gain;
		EXPECT_LT (m.err (), 0.05) << c.delay;
		EXPECT_FALSE (m.inv ());
		EXPECT_NEAR (m.get_peak (), 0.495f * c.gain, 0.1f * c.gain) << "the level that came back";
	}
}

TEST (MTDM, InvertedLoopDisagreesUntilTakenInverted)
{
	MTDM m;
	run_loop (m, 300, -1.f);
	ASSERT_EQ (m.resolve (), 0);
	EXPECT_GT (m.err (), 0.3) << "polarity turns the highest tone alone";
	m.invert ();
	/* the window already there, read again at once as the set-up's poll does */
	ASSERT_EQ (m.resolve (), 0);
	EXPECT_LT (m.err (), 0.05);
	EXPECT_NEAR (m.del (), 300, 1e-3);
	run_loop (m, 300, -1.f);
	ASSERT_EQ (m.resolve (), 0);
	EXPECT_LT (m.err (), 0.05);
	EXPECT_NEAR (m.del (), 300, 1e-3);
	EXPECT_TRUE (m.inv ());
}

TEST (MTDM, SilenceAndNoiseAreNoSignal)
{
	MTDM m;
	EXPECT_LT (m.resolve (), 0) << "no whole window yet";
	run_loop (m, 100, 0.f);
	EXPECT_LT (m.resolve (), 0);

	MTDM n;
	std::vector<float> noise (256), out (256);
	uint32_t seed = 1;
	for (uint32_t done = 0; done < 3 * MTDM::window; done += 256) {
		for (float& x : noise) {
			seed = seed * 1664525u + 1013904223u;
			x = ((seed >> 8) / 16777216.f - 0.5f) * 0.5f;
		}
		n.process (256, noise.data (), out.data ());
	}
	EXPECT_TRUE (n.resolve () < 0 || n.err () > 0.3) << "noise gives no solid delay";
}
