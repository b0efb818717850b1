/* Time stretch and pitch shift of an audio region: the new region's length
 * and the tone's frequency, measured by its zero crossings. */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <sndfile.h>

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
	size_t const from = s.size () / 4, to = s.size () * 3 / 4;
	double first = -1, last = -1;
	int n = 0;
	for (size_t i = from + 1; i < to; ++i) {
		if (s[i - 1] < 0.f && s[i] >= 0.f) {
			double const at = (double) (i - 1) + s[i - 1] / (s[i - 1] - s[i]);
			if (first < 0) {
				first = at;
			} else {
				++n;
			}
			last = at;
		}
	}
	return n > 0 ? n * rate / (last - first) : 0.0;
}

/* the largest magnitude, and the RMS over the middle half */
struct Level {
	double peak = 0.0;
	double steady = 0.0;
};

Level
level_of (std::vector<Sample> const& s)
{
	Level l;
	for (Sample x : s) {
		l.peak = std::max (l.peak, (double) std::fabs (x));
	}
	l.steady = rms (std::vector<float> (s.begin (), s.end ()), s.size () / 4, s.size () * 3 / 4);
	return l;
}

/* the first channel of a sound file */
std::vector<Sample>
read_first_channel (std::string const& path)
{
	SF_INFO info = {};
	SNDFILE* sf = sf_open (path.c_str (), SFM_READ, &info);
	if (!sf || info.channels < 1) {
		return std::vector<Sample> ();
	}
	std::vector<float> all ((size_t) info.frames * (size_t) info.channels);
	const sf_count_t got = sf_readf_float (sf, all.data (), info.frames);
	sf_close (sf);
	std::vector<Sample> first ((size_t) got);
	for (size_t i = 0; i < first.size (); ++i) {
		first[i] = all[i * (size_t) info.channels];
	}
	return first;
}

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
		std::unique_ptr<RBEffect> fx (c.pitching ? (RBEffect*) new Pitch (*s, req) : new RBStretch (*s, req));
		ASSERT_EQ (0, fx->run (r, &progress)) << c.what;
		ASSERT_EQ (1u, fx->new_regions.size ()) << c.what;
		boost::shared_ptr<AudioRegion> out =
			boost::dynamic_pointer_cast<AudioRegion> (fx->new_regions.front ());
		ASSERT_TRUE (out) << c.what;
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
	for (TimeFXRequest* req : { &cancelled, &zero }) {
		RBStretch fx (*s, *req);
		EXPECT_EQ (-1, fx.run (r));
		EXPECT_TRUE (fx.new_regions.empty ());
	}
}

/* A stretch is the length the stretch dialog shows for its percentage
 * (the source's length times the percentage, cut to a sample), on every
 * channel; and a steady tone comes out as loud as the stretcher itself
 * makes it: the rubberband tool, given the same file and ratio with its
 * default processing (the options of "Crisp monophonic instrumental").
 * How loud that is moves by some per cent with the ratio and with the
 * last bits of the input, so only the tool can say. */
TEST_F (SessionTest, AStretchIsTheLengthAskedAndNoLouderThanTheStretcherMakesIt)
{
	struct Case {
		double percent;
		int frames;
		samplecnt_t length;
	} const cases[] = {
		{ 190.978, 288000, 550016 },
		/* 0.9 in single precision lies below it */
		{ 90.0, 48000, 43200 },
		{ 50.0, 48001, 24000 },
	};
	ASSERT_EQ (0, std::system ("command -v rubberband >/dev/null"))
		<< "the rubberband tool (package rubberband-cli) is not installed";
	const double amplitude = 0.5;
	int n = 0;
	for (Case const& c : cases) {
		SCOPED_TRACE (c.percent);
		auto s = make_session ("stretch-" + std::to_string (n));
		const std::string name = "Tone" + std::to_string (n++);
		auto t = add_tone_track (*s, 2, amplitude, c.frames, name);
		boost::shared_ptr<AudioRegion> r =
			boost::dynamic_pointer_cast<AudioRegion> (t->playlist ()->region_list ().front ());
		ASSERT_TRUE (r && r->n_channels () == 2);
		/* as the dialog gives it */
		ASSERT_EQ (c.length, (samplecnt_t) (c.percent * (c.frames * 0.01)));
		TimeFXRequest req;
		req.time_fraction = (float) (c.percent * 0.01);
		req.pitch_fraction = 1.f;
		RBStretch fx (*s, req);
		ASSERT_EQ (0, fx.run (r));
		ASSERT_EQ (1u, fx.new_regions.size ());
		boost::shared_ptr<AudioRegion> out = boost::dynamic_pointer_cast<AudioRegion> (fx.new_regions.front ());
		ASSERT_TRUE (out && out->n_channels () == 2);
		EXPECT_EQ (c.length, out->length ());
		std::vector<Sample> ours;
		for (uint32_t ch = 0; ch < 2; ++ch) {
			EXPECT_EQ (c.length, out->audio_source (ch)->length ()) << "channel " << ch;
			std::vector<Sample> buf ((size_t) out->length ());
			out->audio_source (ch)->read (buf.data (), out->start (), out->length ());
			if (ch == 0) {
				ours = buf;
			}
		}
		const Level got = level_of (ours);
		const std::string theirs = tmp.file (name + "-theirs.wav");
		char ratio[32];
		snprintf (ratio, sizeof ratio, "%.9g", (double) req.time_fraction);
		const std::string cmd = "rubberband -q -t " + std::string (ratio) + " '" +
					tmp.file (name + "-src.wav") + "' '" + theirs + "' >/dev/null 2>&1";
		ASSERT_EQ (0, std::system (cmd.c_str ()));
		const std::vector<Sample> tool = read_first_channel (theirs);
		ASSERT_NEAR ((double) c.length, (double) tool.size (), 2.0) << "the tool's own length";
		const Level ref = level_of (tool);
		EXPECT_NEAR (ref.steady, got.steady, ref.steady * 0.01);
		/* its edges overshoot a little, ours no more */
		EXPECT_LE (got.peak, ref.peak * 1.01) << "the tool peaks at " << ref.peak;
	}
}
