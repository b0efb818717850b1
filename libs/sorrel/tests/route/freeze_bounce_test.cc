/* Freezing a track, bouncing ranges of it. */
#include <cmath>
#include <dirent.h>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "session_fixture.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/playlist.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/session_media.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/source.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

const char* const reverb_uri = "http://martenzeta.invalid/vk/lv2/ambia_plus/stereo";

/* the loudest difference between two renders, in dBFS */
double
difference_db (Rendered const& a, Rendered const& b)
{
	EXPECT_EQ (a.chans.size (), b.chans.size ());
	double peak = 0.0;
	for (size_t c = 0; c < std::min (a.chans.size (), b.chans.size ()); ++c) {
		EXPECT_EQ (a.chans[c].size (), b.chans[c].size ());
		for (size_t i = 0; i < std::min (a.chans[c].size (), b.chans[c].size ()); ++i) {
			peak = std::max (peak, (double) std::fabs (a.chans[c][i] - b.chans[c][i]));
		}
	}
	return peak > 0.0 ? 20.0 * std::log10 (peak) : -400.0;
}

std::set<std::string>
files_in (std::string const& dir)
{
	std::set<std::string> out;
	if (DIR* d = opendir (dir.c_str ())) {
		while (dirent* e = readdir (d)) {
			if (e->d_name[0] != '.') {
				out.insert (e->d_name);
			}
		}
		closedir (d);
	}
	return out;
}

std::vector<Sample>
samples_of (Region const& r, uint32_t chan)
{
	std::vector<Sample> v ((size_t) r.length (), 0.f);
	boost::dynamic_pointer_cast<AudioSource> (r.source (chan))->read (v.data (), r.start (), r.length ());
	return v;
}

/* What reaches the master bus while the transport rolls, both channels:
 * the sum of the tracks, before the master's own strip (whose noise
 * stage the library shares with the tracks' strips, so that its output
 * also follows what the other strips ran before). */
class Heard : public Processor
{
public:
	Heard (Session& s, samplecnt_t frames)
		: Processor (s, "heard")
		, _got (2, std::vector<float> ((size_t) frames, 0.f))
	{
	}
	void run (BufferSet& bufs, samplepos_t pos, pframes_t n) noexcept override
	{
		if (!Route::rt_block_rolling ()) {
			return;
		}
		for (uint32_t c = 0; c < 2 && c < bufs.count (); ++c) {
			for (pframes_t i = 0; i < n; ++i) {
				if (pos + i >= 0 && (size_t) (pos + i) < _got[c].size ()) {
					_got[c][(size_t) (pos + i)] = bufs.channel (c)[i];
				}
			}
		}
	}
	Rendered got () const
	{
		Rendered r;
		r.chans = _got;
		return r;
	}

private:
	std::vector<std::vector<float>> _got;
};

Rendered
heard (Session& s, samplecnt_t frames, std::function<Rendered (Session&, samplecnt_t)> const& render)
{
	boost::shared_ptr<Heard> h (new Heard (s, frames));
	EXPECT_EQ (s.routes ().master_out ()->add_processor (h, 0), 0);
	render (s, frames);
	s.routes ().master_out ()->remove_processor (h);
	return h->got ();
}

} // namespace

/* The frozen track plays what its processing made: the session's render
 * nulls against the live one; unfrozen it processes live again; both
 * states come back from the session file. */
TEST_F (SessionTest, AFrozenTrackRendersAsItsLiveProcessingAcrossUnfreezeSaveAndReload)
{
	/* the reverb adds noise of its own (peaks near -80 dB) that runs on
	 * from one render to the next; processing run twice or not at all
	 * differs near the signal's level */
	const double kNull = -70.0;
	std::shared_ptr<PluginInfo> verb = lv2_plugin (reverb_uri);
#if defined(__SANITIZE_THREAD__)
	if (!verb) {
		/* the thread checker's build makes the engine without the plug-ins */
		GTEST_SKIP () << "the reverb plug-in is not in this build";
	}
#endif
	ASSERT_TRUE (verb) << "the reverb plug-in is not in the run tree";
	const samplecnt_t tone = rate / 2;
	const samplecnt_t frames = tone + Track::freeze_tail (rate);
	auto render = [this] (Session& s, samplecnt_t n) { return render_from_reset (s, n); };
	Rendered live;
	{
		auto s = make_session ("freeze");
		auto t = add_tone_track (*s, 2, 0.25, (int) tone, "Verb", 440.0);
		ASSERT_EQ (t->add_processor (boost::shared_ptr<Processor> (new PluginInsert (
						     *s, "reverb", PluginInsert::factory_for (*verb, rate), 2)),
					     0),
			   0);
		t->gain_control ()->set_value (0.5, Kiln::Controllable::NoGroup);
		ASSERT_TRUE (t->can_be_frozen ());

		live = heard (*s, frames, render);
		ASSERT_EQ (live.chans.size (), 2u);
		ASSERT_GT (rms (live.chans[0], tone + rate / 10, tone + rate / 5), 1e-4) << "no reverb tail";
		const Rendered live_out = render_from_reset (*s, frames);

		InterThreadInfo info;
		ASSERT_EQ (t->freeze (info), 0);
		EXPECT_EQ (t->freeze_state (), Track::Frozen);
		ASSERT_TRUE (t->frozen_playlist ());
		EXPECT_FLOAT_EQ (info.progress.load (), 1.f);
		EXPECT_EQ (t->playlist ()->n_regions (), 1u) << "the track's own playlist stays as it was";
		/* processing that still ran would come on top of the render */
		EXPECT_LT (difference_db (live, heard (*s, frames, render)), kNull) << "frozen";
		EXPECT_LT (difference_db (live_out, render_from_reset (*s, frames)), kNull) << "frozen, master out";
		ASSERT_EQ (s->state ().save_state (""), 0);
	}
	{
		auto s = load_session ("freeze");
		auto t = boost::dynamic_pointer_cast<AudioTrack> (s->routes ().route_by_name ("Verb"));
		ASSERT_TRUE (t);
		EXPECT_EQ (t->freeze_state (), Track::Frozen);
		EXPECT_LT (difference_db (live, heard (*s, frames, render)), kNull) << "frozen, reloaded";

		t->unfreeze ();
		EXPECT_EQ (t->freeze_state (), Track::UnFrozen);
		EXPECT_FALSE (t->frozen_playlist ());
		EXPECT_LT (difference_db (live, heard (*s, frames, render)), kNull) << "unfrozen";
		ASSERT_EQ (s->state ().save_state (""), 0);
	}
	auto s = load_session ("freeze");
	auto t = boost::dynamic_pointer_cast<AudioTrack> (s->routes ().route_by_name ("Verb"));
	ASSERT_TRUE (t);
	EXPECT_FALSE (t->frozen_playlist ());
	EXPECT_NE (t->freeze_state (), Track::Frozen);
	EXPECT_LT (difference_db (live, heard (*s, frames, render)), kNull) << "unfrozen, reloaded";
}

/* A freeze that cannot be done or is cancelled leaves no file and the
 * track as it was. */
TEST_F (SessionTest, AFreezeThatIsCancelledOrRefusedLeavesNothingBehind)
{
	auto s = make_session ("nofreeze");
	auto stereo = add_tone_track (*s, 2, 0.25, rate / 4, "Stereo");
	auto mono = add_tone_track (*s, 1, 0.25, rate / 4, "Mono");
	EXPECT_FALSE (mono->can_be_frozen ()) << "a mono track's strip makes two channels of one";
	const std::set<std::string> before = files_in (s->audio_path ());

	struct Case {
		const char* why;
		boost::shared_ptr<AudioTrack> track;
	};
	for (auto const& c : { Case { "cancelled", stereo }, Case { "refused", mono } }) {
		InterThreadInfo info;
		info.cancel = true;
		EXPECT_NE (c.track->freeze (info), 0) << c.why;
		EXPECT_EQ (c.track->freeze_state (), Track::NoFreeze) << c.why;
		EXPECT_FALSE (c.track->frozen_playlist ()) << c.why;
		EXPECT_FALSE (c.track->bounce_range (0, 1000, info, true)) << c.why;
		EXPECT_EQ (files_in (s->audio_path ()), before) << c.why;
	}
}

/* A bounce without processing holds the playlist's samples of the range;
 * with processing, what the track's processing made of it. */
TEST_F (SessionTest, ABounceHoldsTheRangeAsTheTrackPlaysIt)
{
	auto s = make_session ("bounce");
	const samplecnt_t tone = rate / 4;
	auto t = add_tone_track (*s, 2, 0.25, (int) tone, "Bounce");
	{
		/* a second copy after a gap: a range may cross both edges */
		boost::shared_ptr<Region> first = t->playlist ()->region_list ().front ();
		Region::SourceList srcs { first->source (0), first->source (1) };
		t->playlist ()->add_region (AudioRegion::create (*s, srcs, "again"), tone + 500);
	}
	t->gain_control ()->set_value (0.5, Kiln::Controllable::NoGroup);

	struct Case {
		samplepos_t start, end;
	};
	for (auto const& c : { Case { 1000, 2000 }, Case { tone - 300, tone + 800 }, Case { 0, 1 } }) {
		InterThreadInfo info;
		boost::shared_ptr<Region> r = t->bounce_range (c.start, c.end, info, false);
		ASSERT_TRUE (r) << c.start;
		ASSERT_EQ (r->length (), c.end - c.start) << c.start;
		ASSERT_EQ (r->n_channels (), 2u);
		for (uint32_t ch = 0; ch < 2; ++ch) {
			std::vector<Sample> want ((size_t) (c.end - c.start), 0.f);
			t->playlist ()->read (want.data (), c.start, c.end - c.start, ch);
			EXPECT_EQ (samples_of (*r, ch), want) << c.start << ", channel " << ch;
		}
		EXPECT_NE (s->media ().source_by_id (r->source (0)->id ()), nullptr)
			<< "the session keeps the new files";
	}
	EXPECT_EQ (t->playlist ()->n_regions (), 2u) << "a bounce leaves the playlist alone";

	/* through the processing: the gain is in it, and the same range
	 * bounced again is the same */
	InterThreadInfo info;
	boost::shared_ptr<Region> a = t->bounce_range (0, tone, info, true);
	boost::shared_ptr<Region> b = t->bounce_range (0, tone, info, true);
	ASSERT_TRUE (a && b);
	ASSERT_EQ (a->length (), tone);
	std::vector<Sample> plain (tone, 0.f);
	t->playlist ()->read (plain.data (), 0, tone, 0);
	std::vector<Sample> const processed = samples_of (*a, 0);
	EXPECT_NEAR (rms (processed, 0, tone), 0.5 * rms (plain, 0, tone), 0.01);
	EXPECT_EQ (processed, samples_of (*b, 0));
}
