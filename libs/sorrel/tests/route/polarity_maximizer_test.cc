/* The polarity analysis over tracks, through the project's Vamp library:
 * two tracks that cancel get one of them inverted, and the mix then
 * doubles. */
#include <cmath>
#include <cstdlib>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/mute_control.h"
#include "sorrel/playlist.h"
#include "sorrel/polarity_maximizer.h"
#include "sorrel/session_media.h"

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
	PolarityMaximizer pm (srcs, { AudioRange (0, frames - 1, 1) }, rate);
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

/* Several ranges are searched one after the other and nothing between
 * them counts: B cancels A in the two ranges but adds to it, louder, in
 * the gap, which would have it kept as it is. */
TEST_F (PolarityMaximizerTest, OnlyTheRangesAreSearchedNotTheGapsBetween)
{
	auto s = make_session ("ranges");
	auto a = add_tone_track (*s, 1, 0.2, frames, "A", 440.0);
	auto b = add_tone_track (*s, 1, -0.2, frames, "B", 440.0);
	ASSERT_TRUE (a && b);
	/* 440 Hz runs whole cycles up to the gap: in phase with A there */
	const int gap = frames / 4, gap_length = frames / 2;
	const std::string wav = tmp.file ("loud.wav");
	write_tone (wav, rate, 1, 440.0, 0.8, gap_length);
	auto srcs_in = s->media ().import_audio_file (wav);
	b->playlist ()->add_region (
		AudioRegion::create (*s, Region::SourceList (srcs_in.begin (), srcs_in.end ()), "loud"), gap);

	PolarityMaximizer::SrcList srcs { PolarityMaximizer::Src (a->playlist (), a),
					  PolarityMaximizer::Src (b->playlist (), b) };
	/* the second range starts inside a block of the first's end */
	const std::list<AudioRange> ranges { AudioRange (0, gap - 1001, 1),
					     AudioRange (gap + gap_length, frames - 1, 2) };
	const samplecnt_t total = (gap - 1000) + (frames - gap - gap_length);
	PolarityMaximizer pm (srcs, ranges, rate);
	EXPECT_EQ (pm.length (), total);
	samplecnt_t last = 0, whole = 0;
	ASSERT_TRUE (pm.analyse ([&] (samplecnt_t done, samplecnt_t all) {
		last = done;
		whole = all;
	})) << pm.error ();
	EXPECT_EQ (whole, total);
	EXPECT_EQ (last, total);
	EXPECT_NEAR (pm.correlation ()[1], -1.0, 1e-3) << "the gap left out";
	for (int v = 0; v < PolarityMaximizer::variants; ++v) {
		EXPECT_NE (pm.proposal (v)[0], pm.proposal (v)[1]) << "variant " << v;
	}

	/* the span over the gap says the opposite */
	PolarityMaximizer span (srcs, { AudioRange (0, frames - 1, 1) }, rate);
	ASSERT_TRUE (span.analyse ()) << span.error ();
	EXPECT_GT (span.correlation ()[1], 0.3);

	/* empty ranges count for nothing */
	PolarityMaximizer empty (srcs, { AudioRange (100, 99, 1) }, rate);
	EXPECT_EQ (empty.length (), 0);
	EXPECT_TRUE (empty.analyse ());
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
	PolarityMaximizer pm (srcs, { AudioRange (0, 4799, 1) }, rate);
	EXPECT_FALSE (pm.analyse ());
	EXPECT_NE (pm.error ().find ("flipscan2"), std::string::npos) << pm.error ();
	if (old) {
		setenv ("VAMP_PATH", saved.c_str (), 1);
	} else {
		unsetenv ("VAMP_PATH");
	}

	PolarityMaximizer none (PolarityMaximizer::SrcList (), { AudioRange (0, 4799, 1) }, rate);
	EXPECT_TRUE (none.analyse ());
	EXPECT_EQ (none.n_channels (), 0u);
}
