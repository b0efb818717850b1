/* Time stretch and pitch shift of an audio region: the new region's length
 * and the tone's frequency, measured by its zero crossings. */
#include <cmath>
#include <vector>

#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/playlist.h"
#include "sorrel/progress.h"
#include "sorrel/source.h"
#include "sorrel/timefx.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

/* rising zero crossings per second over the middle half, away from the
 * stretcher's edges */
double
frequency_of (std::vector<Sample> const& s, int rate)
{
	// The bounds cut off a quarter at each end: of 48000 samples, 12000 to 36000 are searched.
	size_t const from = s.size () / 4, to = s.size () * 3 / 4;
	double first = -1, last = -1;
	int n = 0;
	for (size_t i = from + 1; i < to; ++i) {
		if (s[i - 1] < 0.f && s[i] >= 0.f) {
			// Linear interpolation between the two samples: -0.25 followed by 0.75 crosses a
			// quarter of the way, at i - 1 + 0.25. The test above makes the divisor negative, so
			// it can't be zero.
			double const at = (double) (i - 1) + s[i - 1] / (s[i - 1] - s[i]);
			if (first < 0) {
				first = at;
			} else {
				// The first crossing isn't counted, which makes n the number of whole periods
				// between first and last.
				++n;
			}
			last = at;
		}
	}
	// 500 periods over 24000 samples at 48000 per second give 1000 Hz. With fewer than two
	// crossings there is no period to measure, and the result is 0.
	return n > 0 ? n * rate / (last - first) : 0.0;
}

// Keeps what the effect reports in order, so that a test can look at the last value.
struct Recorder : public Progress {
	void set_overall_progress (float f) override { seen.push_back (f); }
	std::vector<float> seen;
};

} // namespace

TEST_F (SessionTest, StretchAndPitchShiftChangeLengthAndFrequencyAsAsked)
{
	struct Case {
		char const* what;
		bool pitching;
		float time, pitch;
		double length_ratio, freq;
	} const cases[] = {
		{ "stretch to 200 %", false, 2.f, 1.f, 2.0, 1000.0 },
		{ "shrink to 50 %", false, 0.5f, 1.f, 0.5, 1000.0 },
		{ "up an octave", true, 1.f, 2.f, 1.0, 2000.0 },
	};
	auto s = make_session ("timefx");
	int const frames = rate; // one second
	auto t = add_tone_track (*s, 1, 0.5, frames);
	boost::shared_ptr<AudioRegion> r =
		boost::dynamic_pointer_cast<AudioRegion> (t->playlist ()->region_list ().front ());
	ASSERT_TRUE (r);

	for (Case const& c : cases) {
		TimeFXRequest req;
		req.time_fraction = c.time;
		req.pitch_fraction = c.pitch;
		Recorder progress;
		// The cast gives both arms of the conditional one pointer type; their own types differ.
		std::unique_ptr<RBEffect> fx (c.pitching ? (RBEffect*) new Pitch (*s, req) : new RBStretch (*s, req));
		ASSERT_EQ (0, fx->run (r, &progress)) << c.what;
		ASSERT_EQ (1u, fx->new_regions.size ()) << c.what;
		boost::shared_ptr<AudioRegion> out =
			boost::dynamic_pointer_cast<AudioRegion> (fx->new_regions.front ());
		ASSERT_TRUE (out) << c.what;
		// The tolerance is one percent of the source's length, not of the new one.
		EXPECT_NEAR (c.length_ratio * frames, (double) out->length (), frames * 0.01) << c.what;

		std::vector<Sample> buf ((size_t) out->length ());
		out->audio_source (0)->read (buf.data (), out->start (), out->length ());
		EXPECT_NEAR (c.freq, frequency_of (buf, rate), c.freq * 0.01) << c.what;

		ASSERT_FALSE (progress.seen.empty ()) << c.what;
		EXPECT_FLOAT_EQ (1.f, progress.seen.back ()) << c.what;
	}
	/* the original is left as it was */
	EXPECT_EQ (frames, r->length ());
}

TEST_F (SessionTest, ACancelledOrImpossibleTimeEffectMakesNothing)
{
	auto s = make_session ("timefx-cancel");
	auto t = add_tone_track (*s, 1, 0.5, 4800);
	boost::shared_ptr<Region> r = t->playlist ()->region_list ().front ();

	TimeFXRequest cancelled;
	cancelled.time_fraction = 2.f;
	cancelled.pitch_fraction = 1.f;
	cancelled.cancel = true;
	TimeFXRequest zero; // fractions of 0
	// Both requests must fail the same way: -1 and no region left in new_regions.
	for (TimeFXRequest* req : { &cancelled, &zero }) {
		RBStretch fx (*s, *req);
		EXPECT_EQ (-1, fx.run (r));
		EXPECT_TRUE (fx.new_regions.empty ());
	}
}
