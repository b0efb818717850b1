/* Punch recording and the loop and punch ranges the transport follows.
 * The test runs the cycles itself, so every block is one it chose. */
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sorrel/audio_track.h"
#include "sorrel/location.h"
#include "sorrel/playlist.h"
#include "sorrel/region.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_record.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

// A table of rolls checks where a take begins and ends for the settings of punch-in and punch-out.
// Material is placed earlier on the timeline by the capture latency, so an edge set by the roll or
// the stop is expected at that sample less lat, while an edge set by the punch range is expected
// exactly there.
TEST_F (SessionTest, PunchInAndOutKeepExactlyThePunchRange)
{
	auto s = make_session ("punch");
	auto t = s->routes ().new_audio_track (1, 2, 0, 1, "Voice").front ();
	t->rec_enable_control ()->set_value (1.0);
	// With the engine stopped the cycles run in this thread, and the asserts on the transport can
	// directly follow the requests.
	ASSERT_EQ (engine->stop (), 0);
	const samplecnt_t lat = t->capture_latency ();

	/* edges in no whole number of blocks */
	const samplepos_t ps = 2 * rate + 77, pe = 3 * rate + 1001;
	Location* punch = new Location (*s, ps, pe, "Punch", Location::IsAutoPunch);
	s->locations ()->add (punch);
	s->ranges ().set_auto_punch_location (punch);

	struct Row {
		const char* why;
		bool in, out;
		samplepos_t roll_from;
		/* the take's timeline range; an empty one: no take */
		samplepos_t take_start, take_end;
	};
	// The roll must go past pe by at least lat, or the last material before the punch-out would
	// not have come in yet.
	const samplepos_t from = rate + 13, to = 4 * rate;
	const Row rows[] = {
		{ "punch in and out", true, true, from, ps, pe },
		{ "punch in only: on to the stop", true, false, from, ps, to - lat },
		{ "punch out only: from the roll", false, true, from, from - lat, pe },
		{ "no punch: all the roll", false, false, from, from - lat, to - lat },
		{ "a roll from inside the range", true, true, ps + rate / 3, ps + rate / 3 - lat, pe },
		{ "a roll from after the range", true, true, pe + lat + 1, 0, 0 },
	};
	for (Row const& r : rows) {
		// Emptied so that the region count below is this row's take alone.
		t->playlist ()->clear ();
		s->config.set_punch_in (r.in);
		s->config.set_punch_out (r.out);
		// Armed again for each row, and before the locate, whose second argument starts the roll.
		s->record ().maybe_enable_record ();
		s->transport ().request_locate (r.roll_from, true);
		ASSERT_TRUE (s->transport ().transport_rolling ()) << r.why;
		while (s->transport ().transport_sample () < to) {
			// The last block is cut short to land on to exactly, since two rows expect the take to
			// end at to - lat.
			engine->process_callback (
				(pframes_t) std::min<samplecnt_t> (block, to - s->transport ().transport_sample ()));
		}
		ASSERT_EQ (s->transport ().transport_sample (), to) << r.why;
		s->transport ().request_stop ();
		// No process thread is running to complete the take, so this has to come before the
		// playlist is read.
		s->record ().finish_capture ();
		// The last row rolls from pe + lat + 1; less the latency its first sample belongs at pe +
		// 1, already outside the range.
		if (r.take_end <= r.take_start) {
			EXPECT_EQ (t->playlist ()->n_regions (), 0u) << r.why;
			continue;
		}
		ASSERT_EQ (t->playlist ()->n_regions (), 1u) << r.why;
		boost::shared_ptr<Region> take = t->playlist ()->region_list ().front ();
		EXPECT_EQ (take->position (), r.take_start) << r.why;
		EXPECT_EQ (take->position () + take->length (), r.take_end) << r.why;
		ASSERT_EQ (1u, s->record ().last_capture ().size ()) << r.why;
		// The last capture holds weak references, hence the lock.
		EXPECT_EQ (take, s->record ().last_capture ().front ().lock ())
			<< r.why << ": the last capture is that take";
	}

	/* a range moved while armed is the one the next roll keeps */
	t->playlist ()->clear ();
	s->config.set_punch_in (true);
	s->config.set_punch_out (true);
	punch->set (ps + 500, pe - 500);
	s->record ().maybe_enable_record ();
	s->transport ().request_locate (from, true);
	while (s->transport ().transport_sample () < to) {
		// Whole blocks will do here, as the punch-out and not the stop ends this take.
		engine->process_callback (block);
	}
	s->transport ().request_stop ();
	s->record ().finish_capture ();
	ASSERT_EQ (t->playlist ()->n_regions (), 1u);
	EXPECT_EQ (t->playlist ()->region_list ().front ()->position (), ps + 500);
	// Both edges moved in by 500: pe - ps is rate + 924, which leaves rate - 76.
	EXPECT_EQ (t->playlist ()->region_list ().front ()->length (), pe - ps - 1000);
	s->config.set_punch_in (false);
	s->config.set_punch_out (false);
	engine->start ();
}

// Handing the loop role to b must take it from a and be signalled before the call returns, as told
// is read straight after.
TEST_F (SessionTest, OneLoopAndOnePunchRangeAndALoopFollowsItsMovedRange)
{
	auto s = make_session ("ranges");
	Location* a = new Location (*s, 1000, 5000, "Loop", Location::IsAutoLoop);
	Location* b = new Location (*s, 2000, 9000, "Other", Location::IsRangeMarker);
	s->locations ()->add (a);
	s->locations ()->add (b);
	Location* told = nullptr;
	Kiln::ScopedConnection c;
	s->ranges ().auto_loop_location_changed.connect_same_thread (c, [&] (Location* l) { told = l; });
	s->ranges ().set_auto_loop_location (b);
	EXPECT_EQ (s->locations ()->auto_loop_location (), b);
	EXPECT_FALSE (a->is_auto_loop ()) << "only one loop range";
	EXPECT_EQ (told, b);
	s->ranges ().set_auto_punch_location (a);
	EXPECT_EQ (s->locations ()->auto_punch_location (), a);
	s->ranges ().set_auto_punch_location (nullptr);
	EXPECT_EQ (s->locations ()->auto_punch_location (), nullptr);

	/* off the engine, one block at a time */
	engine->remove_session ();
	const pframes_t blk = 256;
	s->transport ().request_play_loop (true, true);
	ASSERT_EQ (s->transport ().transport_sample (), 2000);
	s->process (blk);
	/* the range moves under the rolling transport: it wraps at the new end */
	const samplepos_t ls = 1500, le = 3001;
	// The transport is at 2256 after one block from 2000, which lies inside the new range too, so
	// no jump is expected yet.
	b->set (ls, le);
	samplepos_t pos = s->transport ().transport_sample ();
	for (int i = 0; i < 40; ++i) {
		s->process (blk);
		pos += blk;
		if (pos >= le) {
			// The overshoot carries into the next pass: 2256, 2512, 2768, then 3024 is 23 past
			// 3001 and becomes 1523. The loop is 1501 long, more than a block, so one subtraction
			// is enough.
			pos = ls + (pos - le);
		}
		ASSERT_EQ (s->transport ().transport_sample (), pos) << "block " << i;
	}
	s->transport ().request_play_loop (false, true);
}

/* With the engine running the process thread moves the transport; its
 * notifier tells where a locate went, and each wrap of the loop. */
TEST_F (SessionTest, TheNotifierTellsLocatesAndLoopWraps)
{
	auto s = make_session ("notices");
	// Guards told, which the handlers fill while the test thread reads it.
	std::mutex m;
	std::vector<std::string> told;
	Kiln::ScopedConnectionList c;
	s->transport ().PositionChanged.connect_same_thread (c, [&] (samplepos_t p) {
		std::lock_guard<std::mutex> lm (m);
		told.push_back ("position " + std::to_string (p));
	});
	s->transport ().Located.connect_same_thread (c, [&] (samplepos_t p) {
		std::lock_guard<std::mutex> lm (m);
		told.push_back ("located " + std::to_string (p));
	});
	std::atomic<int> loops { 0 };
	s->transport ().TransportLooped.connect_same_thread (c, [&] () { ++loops; });
	auto seen = [&] () {
		std::lock_guard<std::mutex> lm (m);
		// The copy is made before the lock is released, so callers can compare it freely.
		return told;
	};

	s->transport ().request_locate (12345);
	// Waits for both notices, as the comparison below checks their order as well.
	ASSERT_TRUE (eventually ([&] { return seen ().size () >= 2; }));
	EXPECT_EQ (seen (), (std::vector<std::string> { "position 12345", "located 12345" }));

	/* a loop of a few blocks, played twice round at least */
	s->locations ()->add (new Location (*s, 1000, 1000 + 4 * block + 7, "Loop", Location::IsAutoLoop));
	// The loop is 7 samples longer than four blocks, so its end does not stay on a block edge from
	// one pass to the next.
	s->transport ().request_play_loop (true, true);
	ASSERT_TRUE (eventually ([&] { return loops.load () >= 2; }));
	s->transport ().request_play_loop (false, true);
}
