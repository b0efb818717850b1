/* The note onset detector on tones that start at known times: every
 * detection function finds each note once, near its start; spectral
 * difference, high-frequency content and Kullback-Liebler also find a
 * change of note without a gap; the silence threshold
 * keeps quiet notes out and the clean-up merges near onsets. */
#include <algorithm>
#include <cmath>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/onset_detector.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

struct Note {
	samplepos_t at;
	samplecnt_t length;
	float freq;
	float gain;
};

std::vector<float>
tones (std::vector<Note> const& notes, samplecnt_t frames)
{
	std::vector<float> d (frames, 0.f);
	for (Note const& n : notes) {
		for (samplecnt_t i = 0; i < n.length && n.at + i < frames; ++i) {
			/* a 2 ms rise and a 10 ms release, as a played note has */
			float const env = std::min ({ 1.f, (float) i / 96.f, (float) (n.length - i) / 480.f });
			d[n.at + i] +=
				n.gain * env * std::sin (2.f * (float) M_PI * n.freq * (float) i / 48000.f + 0.3f);
		}
	}
	return d;
}

boost::shared_ptr<AudioRegion>
region_of (Session& s, char const* name, std::vector<float> const& data, samplepos_t where)
{
	auto src = AudioFileSource::create (s, name, data.data (), (samplecnt_t) data.size ());
	Region::SourceList sl;
	sl.push_back (src);
	boost::shared_ptr<AudioRegion> r = AudioRegion::create (s, sl, name, 0, (samplecnt_t) data.size ());
	r->set_position (where);
	return r;
}

std::vector<samplepos_t>
onsets (AudioRegion const& r, int function, float silence_db, float gap_ms)
{
	OnsetDetector d (48000.f);
	d.set_function (function);
	d.set_silence_threshold (silence_db);
	d.set_peak_threshold (0.3f);
	d.reset ();
	std::vector<samplepos_t> found;
	EXPECT_EQ (0, d.run ("", r, 0, found));
	OnsetDetector::cleanup_onsets (found, 48000.f, gap_ms);
	return found;
}

void
expect_near_each (std::vector<samplepos_t> const& found, std::vector<samplepos_t> const& expected)
{
	ASSERT_EQ (found.size (), expected.size ()) << ::testing::PrintToString (found);
	for (size_t k = 0; k < found.size (); ++k) {
		EXPECT_NEAR (found[k], expected[k], 48 * 12) << "onset " << k; // 12 ms
	}
}

} // namespace

TEST_F (SessionTest, OnsetDetectorFindsTheStartOfEachNote)
{
	auto s = make_session ("notes");
	samplepos_t const where = 7000;
	/* notes with rests between, of several pitches and levels, not on
	 * hop boundaries */
	std::vector<Note> const apart = {
		{ 4800, 12000, 440.f, 0.5f },
		{ 26011, 9000, 660.f, 0.3f },
		{ 45000, 14000, 330.f, 0.6f },
		{ 70123, 10000, 880.f, 0.4f },
	};
	auto r = region_of (*s, "apart", tones (apart, 96000), where);
	char const* const names[] = {
		"energy",          "spectral difference", "high-frequency content",   "complex domain",
		"phase deviation", "kullback-liebler",    "modified kullback-liebler"
	};
	std::vector<samplepos_t> expected;
	for (Note const& n : apart) {
		expected.push_back (where + n.at);
	}
	for (int f = OnsetDetector::EnergyBased; f <= OnsetDetector::ModifiedKullbackLiebler; ++f) {
		SCOPED_TRACE (names[f]);
		expect_near_each (onsets (*r, f, -90.f, 3.f), expected);
	}

	/* one note after the other at the same level: only the spectrum tells */
	std::vector<Note> const legato = {
		{ 4800, 19200, 440.f, 0.5f },
		{ 24000, 19200, 660.f, 0.5f },
		{ 43200, 19200, 523.f, 0.5f },
	};
	auto l = region_of (*s, "legato", tones (legato, 72000), 0);
	for (int f : { (int) OnsetDetector::SpectralDifference, (int) OnsetDetector::HighFrequencyContent,
		       (int) OnsetDetector::KullbackLiebler }) {
		SCOPED_TRACE (names[f]);
		expect_near_each (onsets (*l, f, -90.f, 3.f), { 4800, 24000, 43200 });
	}
}

TEST_F (SessionTest, OnsetDetectorSilenceThresholdAndGap)
{
	auto s = make_session ("quiet");
	/* the second note 8 dB down: its frames below -15 dB, the others' above */
	std::vector<Note> const notes = {
		{ 4800, 9600, 440.f, 0.5f },
		{ 24000, 9600, 440.f, 0.2f },
		{ 48000, 9600, 440.f, 0.5f },
	};
	auto r = region_of (*s, "quiet", tones (notes, 72000), 0);
	expect_near_each (onsets (*r, OnsetDetector::ComplexDomain, -90.f, 3.f), { 4800, 24000, 48000 });
	expect_near_each (onsets (*r, OnsetDetector::ComplexDomain, -15.f, 3.f), { 4800, 48000 });

	struct Case {
		std::vector<samplepos_t> in;
		float gap_ms;
		std::vector<samplepos_t> out;
	} const cases[] = {
		{ { 900, 100, 100, 150 }, 0.f, { 100, 150, 900 } },
		{ { 100, 150, 300, 5000 }, 3.f, { 100, 300, 5000 } }, // 3 ms = 144
		{ { 100, 200, 300, 400 }, 100.f, { 100 } },
		{ {}, 3.f, {} },
	};
	for (Case const& c : cases) {
		std::vector<samplepos_t> t = c.in;
		OnsetDetector::cleanup_onsets (t, 48000.f, c.gap_ms);
		EXPECT_EQ (t, c.out) << ::testing::PrintToString (c.in);
	}

	OnsetDetector d (48000.f);
	std::vector<samplepos_t> none;
	EXPECT_NE (0, d.run ("", *r, 2, none)) << "no such channel";
	d.set_function (7);
	EXPECT_NE (0, d.run ("", *r, 0, none)) << "no such function";
	EXPECT_TRUE (none.empty ());
}
