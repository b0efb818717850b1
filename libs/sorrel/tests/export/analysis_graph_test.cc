/* The loudness analysis of track ranges and regions: a known tone's
 * figures, one result per range, the progress against the total, and a
 * cancel from the progress slot leaving no result. */
#include <cmath>

#include "sorrel/analysis_graph.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/playlist.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

/* a 1 kHz sine in one channel: the K-weighting adds its own 0.691 dB
 * back at 1 kHz, so the loudness is its mean square in dB */
double
sine_loudness (double amplitude)
{
	return 10 * std::log10 (amplitude * amplitude / 2);
}

class AnalysisGraphTest : public SessionTest
{
};

} // namespace

TEST_F (AnalysisGraphTest, RangesOfAToneAndTheProgress)
{
	auto s = make_session ("ranges");
	auto t = add_tone_track (*s, 1, 0.5, 6 * rate, "Tone");
	ASSERT_TRUE (t);

	AnalysisGraph g (s.get ());
	const std::list<AudioRange> ranges { AudioRange (rate / 2, rate / 2 + 4 * rate - 1, 1),
					     AudioRange (rate, rate + rate / 2 - 1, 2) };
	const samplecnt_t total = 4 * rate + rate / 2;
	g.set_total_samples (total);
	samplecnt_t last = 0;
	bool rising = true;
	Kiln::ScopedConnection c;
	g.Progress.connect_same_thread (c, [&] (samplecnt_t done, samplecnt_t all) {
		rising = rising && done > last && all == total;
		last = done;
	});
	g.analyze_range (t, t->playlist (), ranges);

	EXPECT_TRUE (rising);
	EXPECT_EQ (last, total);
	EXPECT_FALSE (g.canceled ());
	EXPECT_TRUE (g.errors ().empty ()) << g.errors ();
	ASSERT_EQ (g.results ().size (), 2u);
	ExportAnalysisPtr a = g.results ().at ("Tone (1)");
	ASSERT_TRUE (a);
	EXPECT_NEAR (a->integrated_loudness, sine_loudness (0.5), 0.1);
	EXPECT_NEAR (a->sample_peak, 0.5, 0.01);
	EXPECT_EQ (a->channel_count, 1u);
	/* half a second is too short for a gated loudness, not for a peak */
	ExportAnalysisPtr b = g.results ().at ("Tone (2)");
	ASSERT_TRUE (b);
	EXPECT_NEAR (b->sample_peak, 0.5, 0.01);
}

TEST_F (AnalysisGraphTest, RegionAndSilenceAround)
{
	auto s = make_session ("region");
	auto t = add_tone_track (*s, 2, 0.25, 4 * rate, "Stereo");
	ASSERT_TRUE (t);
	boost::shared_ptr<AudioRegion> r =
		boost::dynamic_pointer_cast<AudioRegion> (t->playlist ()->top_region_at (rate));
	ASSERT_TRUE (r);

	AnalysisGraph g (s.get ());
	g.analyze_region (r);
	ASSERT_EQ (g.results ().size (), 1u);
	ExportAnalysisPtr a = g.results ().begin ()->second;
	EXPECT_EQ (g.results ().begin ()->first, r->name ());
	EXPECT_EQ (a->channel_count, 2u);
	/* two equal channels: 3 dB over one */
	EXPECT_NEAR (a->integrated_loudness, sine_loudness (0.25) + 3.01, 0.1);

	/* a range past the region's end measures silence */
	AnalysisGraph quiet (s.get ());
	quiet.analyze_range (t, t->playlist (), { AudioRange (5 * rate, 9 * rate, 1) });
	ASSERT_EQ (quiet.results ().size (), 1u);
	EXPECT_EQ (quiet.results ().begin ()->second->sample_peak, 0.f);
}

TEST_F (AnalysisGraphTest, CancelFromTheProgressLeavesNoResult)
{
	auto s = make_session ("cancel");
	auto t = add_tone_track (*s, 1, 0.5, 4 * rate, "Tone");
	ASSERT_TRUE (t);

	AnalysisGraph g (s.get ());
	int reports = 0;
	Kiln::ScopedConnection c;
	g.Progress.connect_same_thread (c, [&] (samplecnt_t, samplecnt_t) {
		if (++reports == 2) {
			g.cancel ();
		}
	});
	g.analyze_range (t, t->playlist (), { AudioRange (0, 4 * rate - 1, 1), AudioRange (0, rate, 2) });
	EXPECT_TRUE (g.canceled ());
	EXPECT_EQ (reports, 2) << "nothing rendered after the cancel";
	EXPECT_TRUE (g.results ().empty ());
}
