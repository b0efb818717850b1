/* The region filters: reverse and polarity write the region's sound,
 * changed, as new files of the session; strip-silence cuts a region at
 * the silences its analysis finds. */
#include <cmath>
#include <cstring>

#include <glibmm/miscutils.h>
#include <sndfile.h>
#include <unistd.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/import_status.h"
#include "sorrel/region_filters.h"
#include "sorrel/session_media.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

/* a file of those channels (equal lengths) brought into the session */
Region::SourceList
source_of (Session& s, std::string const& path, std::vector<std::vector<float>> const& chans)
{
	SF_INFO info;
	memset (&info, 0, sizeof (info));
	info.samplerate = 48000;
	info.channels = (int) chans.size ();
	info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
	SNDFILE* sf = sf_open (path.c_str (), SFM_WRITE, &info);
	EXPECT_NE (sf, nullptr);
	size_t const n = chans[0].size ();
	std::vector<float> frames (n * chans.size ());
	for (size_t i = 0; i < n; ++i) {
		for (size_t c = 0; c < chans.size (); ++c) {
			frames[i * chans.size () + c] = chans[c][i];
		}
	}
	sf_writef_float (sf, frames.data (), (sf_count_t) n);
	sf_close (sf);
	std::vector<boost::shared_ptr<AudioFileSource>> got = s.media ().import_audio_file (path);
	return Region::SourceList (got.begin (), got.end ());
}

std::vector<float>
samples_of (AudioRegion const& r, uint32_t chan)
{
	std::vector<float> v ((size_t) r.length ());
	r.audio_source (chan)->read (v.data (), r.start (), r.length ());
	return v;
}

} // namespace

class RegionFiltersTest : public SessionTest
{
protected:
	void SetUp () override
	{
		SessionTest::SetUp ();
		s = make_session ("filters");
	}
	std::unique_ptr<Session> s;
};

/* Each filter gives one region on new files in the audio folder, the
 * source's samples of the region transformed channel by channel; the
 * original files stay as they were. */
TEST_F (RegionFiltersTest, ReverseAndPolarityWriteTheTransformedSamplesAsNewFiles)
{
	std::vector<std::vector<float>> chans (2, std::vector<float> (3000));
	for (size_t i = 0; i < 3000; ++i) {
		chans[0][i] = (float) i / 4000.f;
		chans[1][i] = -0.5f + (float) ((i * 7) % 1000) / 1000.f;
	}
	Region::SourceList src = source_of (*s, folder ("ramp.wav"), chans);
	ASSERT_EQ (2u, src.size ());

	struct Case {
		char const* what;
		std::function<Filter*()> make;
		std::function<float (std::vector<float> const&, size_t)> expect;
	} const cases[] = {
		{ "reverse", [&] { return new Reverse (*s); },
		  [] (std::vector<float> const& v, size_t i) { return v[v.size () - 1 - i]; } },
		{ "polarity", [&] { return new Polarity (*s); },
		  [] (std::vector<float> const& v, size_t i) { return -v[i]; } },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		boost::shared_ptr<AudioRegion> r = AudioRegion::create (*s, src, "ramp", 500, 2000);
		r->set_position (7000);
		r->set_scale_amplitude (0.5f);
		std::unique_ptr<Filter> f (c.make ());
		ASSERT_EQ (0, r->apply (*f));
		ASSERT_EQ (1u, f->new_regions.size ());
		boost::shared_ptr<AudioRegion> nr = boost::dynamic_pointer_cast<AudioRegion> (f->new_regions[0]);
		ASSERT_TRUE (nr);
		EXPECT_EQ (7000, nr->position ());
		EXPECT_EQ (2000, nr->length ());
		EXPECT_EQ (0.5f, nr->scale_amplitude ());
		ASSERT_EQ (2u, nr->n_channels ());
		for (uint32_t ch = 0; ch < 2; ++ch) {
			boost::shared_ptr<AudioFileSource> fs =
				boost::dynamic_pointer_cast<AudioFileSource> (nr->source (ch));
			ASSERT_TRUE (fs);
			EXPECT_NE (fs, src[ch]);
			EXPECT_EQ (s->audio_path (), Glib::path_get_dirname (fs->path ()));
			EXPECT_TRUE (s->media ().source_by_id (fs->id ()));
			std::vector<float> const before = samples_of (*r, ch);
			std::vector<float> const after = samples_of (*nr, ch);
			ASSERT_EQ (before.size (), after.size ());
			for (size_t i = 0; i < after.size (); ++i) {
				ASSERT_EQ (c.expect (before, i), after[i]) << "channel " << ch << " sample " << i;
			}
		}
		/* the source is untouched */
		EXPECT_EQ (chans[0][500], samples_of (*r, 0)[0]);
	}
}

TEST_F (RegionFiltersTest, FiltersRefuseARegionTheyCannotTake)
{
	Region::SourceList src = source_of (*s, folder ("tiny.wav"), { std::vector<float> (100, 0.25f) });
	boost::shared_ptr<AudioRegion> r = AudioRegion::create (*s, src, "tiny");
	StripSilence strip (*s, StripSilence::SilenceMap (), 64);
	EXPECT_NE (0, r->apply (strip)) << "a region the analysis did not see";
	EXPECT_TRUE (strip.new_regions.empty ());

	/* an audio folder that cannot take files: told, and nothing left behind */
	std::string const audio = s->audio_path ();
	ASSERT_EQ (0, rename (audio.c_str (), (audio + ".away").c_str ()));
	write_file (audio, "not a folder");
	Messages told;
	Reverse rev (*s);
	EXPECT_NE (0, r->apply (rev));
	EXPECT_TRUE (rev.new_regions.empty ());
	EXPECT_EQ (1, told.count ("no new files for region \"tiny\""));
	unlink (audio.c_str ());
	ASSERT_EQ (0, rename ((audio + ".away").c_str (), audio.c_str ()));
}

/* Tone, silence, tone: the analysis finds the silence in the middle, and
 * stripping leaves the two tones, each reaching at most one fade length
 * into the silence and fading over it. All silence leaves nothing. */
TEST_F (RegionFiltersTest, StripSilenceKeepsTheTonesWithinOneFadeLength)
{
	std::vector<float> v (40000, 0.f);
	for (size_t i = 0; i < 10000; ++i) {
		v[i] = v[30000 + i] = 0.5f * (float) std::sin (2.0 * M_PI * 1000.0 * (double) i / 48000.0);
	}
	Region::SourceList src = source_of (*s, folder ("tst.wav"), { v });
	boost::shared_ptr<AudioRegion> r = AudioRegion::create (*s, src, "tst");
	r->set_position (5000);
	samplecnt_t const fade = 256;

	/* the silence leaves the fades their room beside the tones */
	AudioIntervalResult const silences = find_silence (*r, 0.001f, 1000, fade);
	ASSERT_EQ (1u, silences.size ());
	EXPECT_NEAR (15000 + fade, silences.front ().first, 2);
	EXPECT_NEAR (35000 - fade, silences.front ().second, 2);
	AudioIntervalResult const bare = find_silence (*r, 0.001f, 1000);
	ASSERT_EQ (1u, bare.size ());
	EXPECT_NEAR (15000, bare.front ().first, 2);
	EXPECT_NEAR (35000, bare.front ().second, 2);
	/* silence is at least the minimum length, before the fades take theirs */
	EXPECT_EQ (1u, find_silence (*r, 0.001f, 19000, 9000).size ());
	EXPECT_TRUE (find_silence (*r, 0.001f, 19000, 10100).empty ()) << "nothing left between the fades";
	EXPECT_TRUE (find_silence (*r, 0.001f, 21000, 0).empty ());

	StripSilence::SilenceMap m;
	m[r] = silences;
	StripSilence strip (*s, m, fade);
	ASSERT_EQ (0, r->apply (strip));
	ASSERT_EQ (2u, strip.new_regions.size ());
	boost::shared_ptr<AudioRegion> a = boost::dynamic_pointer_cast<AudioRegion> (strip.new_regions[0]);
	boost::shared_ptr<AudioRegion> b = boost::dynamic_pointer_cast<AudioRegion> (strip.new_regions[1]);
	ASSERT_TRUE (a && b);
	EXPECT_EQ (5000, a->position ());
	EXPECT_LE (15000, a->end ());
	EXPECT_GE (15000 + fade, a->end ());
	EXPECT_GE (35000, b->position ());
	EXPECT_LE (35000 - fade, b->position ());
	EXPECT_EQ (45000, b->end ());
	for (auto const& p : { a, b }) {
		EXPECT_EQ (src[0], p->source (0));
		EXPECT_EQ (fade, p->fade_in_length ());
		EXPECT_EQ (fade, p->fade_out_length ());
		EXPECT_EQ (p->position () - r->position (), p->start ());
	}

	Region::SourceList quiet = source_of (*s, folder ("quiet.wav"), { std::vector<float> (5000, 0.f) });
	boost::shared_ptr<AudioRegion> q = AudioRegion::create (*s, quiet, "quiet");
	m.clear ();
	m[q] = find_silence (*q, 0.001f, 1000, fade);
	ASSERT_EQ (1u, m[q].size ());
	EXPECT_EQ (std::make_pair (q->position (), q->end ()), m[q].front ()) << "no fade at the region's edges";
	StripSilence all (*s, m, fade);
	ASSERT_EQ (0, q->apply (all));
	EXPECT_TRUE (all.new_regions.empty ());
}

/* The analysis with an info record: a full scan ends at progress 1 with
 * the same silences; a set cancel flag ends it before the first block. */
TEST_F (RegionFiltersTest, SilenceAnalysisReportsProgressAndStopsOnCancel)
{
	std::vector<float> v (200000, 0.f);
	for (size_t i = 0; i < 10000; ++i) {
		v[100000 + i] = 0.5f * (float) std::sin (2.0 * M_PI * 1000.0 * (double) i / 48000.0);
	}
	Region::SourceList src = source_of (*s, folder ("long.wav"), { v });
	boost::shared_ptr<AudioRegion> r = AudioRegion::create (*s, src, "long");

	InterThreadInfo info;
	AudioIntervalResult const found = find_silence (*r, 0.001f, 1000, 0, &info);
	EXPECT_EQ (find_silence (*r, 0.001f, 1000), found);
	ASSERT_EQ (2u, found.size ());
	EXPECT_FLOAT_EQ (1.f, info.progress);

	InterThreadInfo cancelled;
	cancelled.cancel = true;
	EXPECT_TRUE (find_silence (*r, 0.001f, 1000, 0, &cancelled).empty ());
	EXPECT_FLOAT_EQ (0.f, cancelled.progress);
}
