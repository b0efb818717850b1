/* Punch recording in real time, on a JACK server the test starts itself
 * ("jackd -d dummy" under a private name): what a track fed by another
 * client keeps is exactly the punch range. */
#include <atomic>

#include <gtest/gtest.h>
#include <jack/jack.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/location.h"
#include "sorrel/playlist.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_record.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"

#include "jack_session_fixture.h"

using namespace SORREL;

namespace {

class PunchJackTest : public SorrelTest::JackSessionTest
{
protected:
	/* in step with its clients: a server that went on without a late
	 * engine (a busy machine) would leave a block out of the take */
	PunchJackTest ()
		: JackSessionTest ({ "-r", "48000", "-p", "256", "-C", "2", "-P", "2" }, { "--sync", "-t", "10000" })
	{
	}
};

} // namespace

TEST_F (PunchJackTest, TheTakeCoversExactlyThePunchRange)
{
	auto s = make_session ("punch");
	SorrelTest::FeedClient src ("source", [] { return 0.25f; });
	ASSERT_TRUE (src.client);
	auto t = s->routes ().new_audio_track (1, 2, nullptr, 1, "Voice").front ();
	t->input ()->disconnect_all ();
	ASSERT_EQ (engine->connect ("source:out", "Unit-Test:Voice/audio_in 1"), 0);

	const samplepos_t ps = rate / 2 + 77, pe = rate + 1001;
	Location* punch = new Location (*s, ps, pe, "Punch", Location::IsAutoPunch);
	s->locations ()->add (punch);
	s->ranges ().set_auto_punch_location (punch);
	s->config.set_punch_in (true);
	s->config.set_punch_out (true);

	const uint32_t undo_before = s->undo ().undo_depth ();
	t->rec_enable_control ()->set_value (1.0);
	s->record ().maybe_enable_record ();
	s->transport ().request_locate (0, true);
	ASSERT_TRUE (SorrelTest::eventually (
		[&] { return s->transport ().transport_sample () > pe + t->capture_latency () + 4096; }));
	EXPECT_EQ (s->record ().record_status (), SessionRecord::Recording);
	s->transport ().request_stop ();
	ASSERT_TRUE (SorrelTest::eventually ([&] { return s->undo ().undo_depth () == undo_before + 1; }));

	ASSERT_EQ (t->playlist ()->n_regions (), 1u);
	boost::shared_ptr<AudioRegion> take =
		boost::dynamic_pointer_cast<AudioRegion> (t->playlist ()->region_list ().front ());
	ASSERT_TRUE (take);
	EXPECT_EQ (take->position (), ps);
	EXPECT_EQ (take->length (), pe - ps);
	/* all of it is what the other client sent */
	std::vector<Sample> got (take->length ());
	take->audio_source (0)->read (got.data (), take->start (), take->length ());
	size_t other = 0;
	for (Sample v : got) {
		other += v != 0.25f;
	}
	EXPECT_EQ (other, 0u);
}
