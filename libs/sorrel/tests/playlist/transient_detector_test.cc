/* The percussive onset detector on a click track: each click found once,
 * within a few milliseconds, and nothing in the silence between; the
 * threshold keeps quiet clicks out. */
#include <cmath>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/transient_detector.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

/* 10 ms clicks of a decaying 1 kHz tone, the odd ones quieter */
std::vector<float>
click_track (std::vector<samplepos_t> const& at, samplecnt_t frames, float loud, float quiet)
{
	std::vector<float> d (frames, 0.f);
	for (size_t k = 0; k < at.size (); ++k) {
		float const a = k % 2 ? quiet : loud;
		for (int i = 0; i < 480 && at[k] + i < frames; ++i) {
			d[at[k] + i] = a * std::exp (-i / 120.f) * std::sin (2.f * (float) M_PI * 1000.f * i / 48000.f);
		}
	}
	return d;
}

} // namespace

TEST_F (SessionTest, TransientDetectorFindsEachClickOfAClickTrack)
{
	auto s = make_session ("clicks");
	/* not on block boundaries, some close together */
	std::vector<samplepos_t> const clicks = { 1000, 12345, 24001, 30000, 47999, 60777, 61900, 90000 };
	std::vector<float> const data = click_track (clicks, 96000, 0.8f, 0.01f);
	auto src = AudioFileSource::create (*s, "clicks", data.data (), (samplecnt_t) data.size ());
	ASSERT_TRUE (src);
	Region::SourceList sl;
	sl.push_back (src);
	samplepos_t const where = 5000;
	boost::shared_ptr<AudioRegion> r = AudioRegion::create (*s, sl, "clicks", 0, (samplecnt_t) data.size ());
	r->set_position (where);

	struct Case {
		char const* name;
		float threshold_db; // -80: none
		bool quiet_ones;
	} const cases[] = {
		{ "every click", -80.f, true },
		{ "the loud ones above -35 dB", -35.f, false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.name);
		TransientDetector td (48000.f);
		td.reset ();
		td.set_threshold (c.threshold_db > -80.f ? std::pow (10.f, c.threshold_db * 0.05f) : 0.f);
		td.set_sensitivity (4, 40.f);
		std::vector<samplepos_t> found;
		ASSERT_EQ (0, td.run ("", *r, 0, found));
		td.update_positions (*r, 0, found);

		std::vector<samplepos_t> expected;
		for (size_t k = 0; k < clicks.size (); ++k) {
			if (c.quiet_ones || k % 2 == 0) {
				expected.push_back (where + clicks[k]);
			}
		}
		ASSERT_EQ (found.size (), expected.size ());
		for (size_t k = 0; k < found.size (); ++k) {
			EXPECT_NEAR (found[k], expected[k], 48 * 2) << "click " << k; // 2 ms
		}
	}
	TransientDetector td (48000.f);
	std::vector<samplepos_t> none;
	EXPECT_NE (0, td.run ("", *r, 3, none)) << "no such channel";
	EXPECT_NE (0, td.run ("/tmp/kept-analysis", *r, 0, none)) << "no file to keep it in";
	EXPECT_TRUE (none.empty ());
}
