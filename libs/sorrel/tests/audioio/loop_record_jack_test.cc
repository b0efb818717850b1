/* Recording while the transport loops, in real time on a JACK server the
 * test starts itself ("jackd -d dummy" under a private name): each pass
 * round the loop becomes a region of the one take, stacked over the one
 * before, and the pass chosen to lie on top is the one that plays. */
#include <algorithm>

#include <gtest/gtest.h>
#include <jack/jack.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/location.h"
#include "sorrel/playlist.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_media.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_record.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"

#include "jack_session_fixture.h"

using namespace SORREL;

namespace {

class LoopRecordJackTest : public SorrelTest::JackSessionTest
{
protected:
	/* in step with its clients: a server that went on without a late
	 * engine (a busy machine) would leave a block out of the take */
	LoopRecordJackTest ()
		: JackSessionTest ({ "-r", "48000", "-p", "256", "-C", "2", "-P", "2" }, { "--sync", "-t", "10000" })
	{
	}
};

std::vector<Sample>
played (Playlist const& pl, samplepos_t at, samplecnt_t n)
{
	std::vector<Sample> b (n);
	EXPECT_TRUE (pl.read (b.data (), at, n, 0, true));
	return b;
}

} // namespace

TEST_F (LoopRecordJackTest, EachPassRoundTheLoopIsARegionOfItsOwnStackedOverTheLastOne)
{
	/* an earlier region under the loop stays under the passes when
	 * recording is layered, and is cut away under them when not */
	for (bool layered : { true, false }) {
		SCOPED_TRACE (layered ? "layered" : "not layered");
		auto s = make_session (layered ? "loop-layered" : "loop-replacing");
		s->config.set_layered_record_mode (layered);
		/* each recorded sample tells which one it was */
		uint32_t count = 0; // the client's process thread's only
		SorrelTest::FeedClient src ("counter", [&count] { return (float) count++; });
		ASSERT_TRUE (src.client);
		auto t = s->routes ().new_audio_track (1, 2, nullptr, 1, "Voice").front ();
		t->input ()->disconnect_all ();
		ASSERT_EQ (engine->connect ("counter:out", "Unit-Test:Voice/audio_in 1"), 0);

		const samplepos_t ls = rate / 2, le = rate;
		const samplecnt_t len = le - ls;
		const std::string tone = folder (layered ? "under-a.wav" : "under-b.wav");
		SorrelTest::write_tone (tone, rate, 1, 440.0, 0.5, rate);
		std::vector<boost::shared_ptr<AudioFileSource>> src_files = s->media ().import_audio_file (tone);
		ASSERT_EQ (src_files.size (), 1u);
		t->playlist ()->add_region (
			AudioRegion::create (*s, Region::SourceList (src_files.begin (), src_files.end ()), "Under", 0,
					     rate),
			ls / 2);

		Location* loop = new Location (*s, ls, le, "Loop", Location::IsAutoLoop);
		s->locations ()->add (loop);
		s->ranges ().set_auto_loop_location (loop);
		const uint32_t undo_before = s->undo ().undo_depth ();
		t->rec_enable_control ()->set_value (1.0);
		s->record ().maybe_enable_record ();
		s->transport ().request_play_loop (true, true);
		/* into the third pass, far enough for it to reach the inputs */
		ASSERT_TRUE (SorrelTest::eventually ([&] { return t->get_captured_samples (2) > len / 4; }));
		EXPECT_EQ (s->record ().record_status (), SessionRecord::Recording);
		s->transport ().request_play_loop (false, true);
		ASSERT_TRUE (SorrelTest::eventually ([&] { return s->undo ().undo_depth () == undo_before + 1; }))
			<< "the passes are one undo step";

		std::vector<boost::shared_ptr<AudioRegion>> passes;
		std::vector<boost::shared_ptr<Region>> kept; // by position
		for (auto const& r : t->playlist ()->region_list ()) {
			if (r->name ().find ("Voice-") == 0) {
				passes.push_back (boost::dynamic_pointer_cast<AudioRegion> (r));
			} else {
				kept.push_back (r);
			}
		}
		ASSERT_EQ (passes.size (), 3u);
		std::sort (passes.begin (), passes.end (),
			   [] (auto const& a, auto const& b) { return a->start () < b->start (); });
		const samplecnt_t latency = t->capture_latency ();
		for (size_t k = 0; k < 3; ++k) {
			EXPECT_EQ (passes[k]->name (), "Voice-1." + std::to_string (k + 1));
			EXPECT_EQ (passes[k]->audio_source (0), passes[0]->audio_source (0)) << "one take: " << k;
			EXPECT_EQ (passes[k]->position (), k == 0 ? ls - latency : ls) << k;
			if (k > 0) {
				EXPECT_EQ (passes[k]->start (), passes[k - 1]->start () + passes[k - 1]->length ())
					<< "each pass goes on where the last one ended: " << k;
				EXPECT_GT (passes[k]->layer (), passes[k - 1]->layer ()) << "later ones on top: " << k;
			}
		}
		EXPECT_EQ (passes[0]->end (), le) << "the first pass ends where the loop goes round";
		EXPECT_EQ (passes[1]->length (), len);
		EXPECT_GT (passes[2]->length (), len / 4);
		EXPECT_LE (passes[2]->length (), len);
		if (layered) {
			ASSERT_EQ (kept.size (), 1u) << "what was there stays under the passes";
			EXPECT_EQ (kept[0]->position (), ls / 2);
			EXPECT_EQ (kept[0]->length (), (samplecnt_t) rate);
			EXPECT_LT (kept[0]->layer (), passes[0]->layer ());
		} else {
			ASSERT_EQ (kept.size (), 2u) << "what lay before and after the take stays";
			EXPECT_EQ (kept[0]->position (), ls / 2);
			EXPECT_EQ (kept[0]->end (), ls - latency) << "cut where the take begins";
			EXPECT_EQ (kept[1]->position (), le) << "and where it ends";
			EXPECT_EQ (kept[1]->end (), ls / 2 + rate);
		}

		/* the counter's samples: what plays at the loop's start is the
		 * top pass's, and raising another one plays that one */
		Playlist& pl = *t->playlist ();
		std::vector<Sample> first (1);
		passes[0]->audio_source (0)->read (first.data (), 0, 1);
		/* clear of the regions' fades */
		const samplepos_t at = ls + len / 8;
		for (size_t k : { 2, 0, 1 }) {
			pl.raise_region_to_top (passes[k]);
			const std::vector<Sample> got = played (pl, at, 64);
			const double want = first[0] + (double) (passes[k]->start () + (at - passes[k]->position ()));
			for (size_t i = 0; i < got.size (); ++i) {
				ASSERT_EQ (got[i], (float) (want + i)) << "pass " << k << " at " << i;
			}
		}
		t->rec_enable_control ()->set_value (0.0);
		engine->disconnect ("counter:out", "Unit-Test:Voice/audio_in 1");
	}
}
