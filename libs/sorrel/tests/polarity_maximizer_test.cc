/* The polarity analysis over tracks, through the project's Vamp library:
 * two tracks that cancel get one of them inverted, and the mix then
 * doubles. */
#include <cmath>
#include <cstdlib>

#include "sorrel/audio_track.h"
#include "sorrel/mute_control.h"
#include "sorrel/polarity_maximizer.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

const int frames = 48000;

class PolarityMaximizerTest : public SessionTest
{
protected:
	double level (Session& s)
	{
		Rendered out = render_from_reset (s, frames);
		return out.chans.empty () ? 0.0 : rms (out.chans[0], frames / 2, frames);
	}
};

} // namespace

/* One track is the other inverted: the mix cancels; every variant
 * proposes inverting exactly one of them, its gain is +3 dB over the
 * channels' own against silence now, and applying it doubles the mix. */
TEST_F (PolarityMaximizerTest, TwoTracksThatCancelAreMadeToAdd)
{
	auto s = make_session ("flip");
	auto a = add_tone_track (*s, 1, 0.2, frames, "A", 440.0);
	auto b = add_tone_track (*s, 1, -0.2, frames, "B", 440.0);
	ASSERT_TRUE (a && b);

	b->mute_control ()->set_value (1.0);
	const double single = level (*s);
	b->mute_control ()->set_value (0.0);
	ASSERT_GT (single, 0.01);
	EXPECT_LT (level (*s), single * 0.01) << "the two cancel";

	PolarityMaximizer::SrcList srcs;
	srcs.push_back (PolarityMaximizer::Src (a->playlist (), a));
	srcs.push_back (PolarityMaximizer::Src (b->playlist (), b));
	PolarityMaximizer pm (srcs, 0, frames, rate);
	int reports = 0;
	ASSERT_TRUE (pm.analyse ([&] (samplecnt_t done, samplecnt_t total) {
		++reports;
		EXPECT_LE (done, total);
	})) << pm.error ();
	EXPECT_GT (reports, 0);
	ASSERT_EQ (pm.n_channels (), 2u);
	for (int v = 0; v < PolarityMaximizer::variants; ++v) {
		SCOPED_TRACE (v);
		ASSERT_EQ (pm.proposal (v).size (), 2u);
		EXPECT_NE (pm.proposal (v)[0], pm.proposal (v)[1]) << "one of the two inverted";
		EXPECT_NEAR (pm.calc_gain (pm.proposal (v)), 3.01, 0.05);
	}
	EXPECT_EQ (pm.current (), std::vector<bool> ({ false, false }));
	EXPECT_EQ (pm.calc_gain (pm.current ()), -200.f) << "the sum is silent now";
	EXPECT_NEAR (pm.correlation ()[1], -1.0, 1e-3);

	pm.apply (pm.proposal (0));
	EXPECT_EQ (pm.current (), pm.proposal (0));
	EXPECT_NEAR (level (*s), 2 * single, 0.05 * single) << "the mix doubles instead of cancelling";
}

/* Without the analysis library there is no proposal but a clear error;
 * nothing to analyse is no error. */
TEST_F (PolarityMaximizerTest, MissingAnalysisAndNothingToAnalyse)
{
	auto s = make_session ("missing");
	auto a = add_tone_track (*s, 1, 0.2, 4800, "A");
	PolarityMaximizer::SrcList srcs { PolarityMaximizer::Src (a->playlist (), a) };

	const char* old = getenv ("VAMP_PATH");
	const std::string saved = old ? old : "";
	setenv ("VAMP_PATH", tmp.file ("no-plugins").c_str (), 1);
	PolarityMaximizer pm (srcs, 0, 4800, rate);
	EXPECT_FALSE (pm.analyse ());
	EXPECT_NE (pm.error ().find ("flipscan2"), std::string::npos) << pm.error ();
	if (old) {
		setenv ("VAMP_PATH", saved.c_str (), 1);
	} else {
		unsetenv ("VAMP_PATH");
	}

	PolarityMaximizer none (PolarityMaximizer::SrcList (), 0, 4800, rate);
	EXPECT_TRUE (none.analyse ());
	EXPECT_EQ (none.n_channels (), 0u);
}
