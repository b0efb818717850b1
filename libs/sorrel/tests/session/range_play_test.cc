/* Range play: the transport plays each range in turn and stops after the
 * last; ending and cancelling it. The test runs the cycles, so every block
 * is one it chose. */
#include <list>
#include <vector>

#include <gtest/gtest.h>

#include "sorrel/location.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_transport.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {
/* runs blocks until the transport stops (or max blocks): where the
 * transport is after each */
std::vector<samplepos_t>
roll_until_stopped (Session& s, AudioEngine& e, pframes_t block, int max = 2000)
{
	std::vector<samplepos_t> after;
	while (s.transport ().transport_rolling () && max-- > 0) {
		e.process_callback (block);
		s.emit_pending_rt_notices ();
		after.push_back (s.transport ().transport_sample ());
	}
	return after;
}
} // namespace

TEST_F (SessionTest, RangePlayPlaysEachRangeThenStopsAtTheLastEnd)
{
	auto s = make_session ("ranges");
	ASSERT_EQ (engine->stop (), 0);
	s->config.set_auto_return (false);

	struct Row {
		const char* why;
		std::list<AudioRange> ranges;
	};
	const Row rows[] = {
		{ "one range", { AudioRange (rate, 2 * rate - 1, 0) } },
		{ "one range ending inside a block", { AudioRange (rate + 7, rate + 5 * block + 10, 0) } },
		{ "two ranges, the second before the first",
		  { AudioRange (3 * rate, 3 * rate + 4 * block, 0),
		    AudioRange (rate / 2, rate / 2 + 2 * block - 1, 1) } },
	};
	for (Row const& r : rows) {
		s->transport ().request_locate (0);
		s->transport ().request_play_range (&r.ranges, true);
		EXPECT_TRUE (s->transport ().get_play_range ()) << r.why;
		EXPECT_EQ (s->transport ().current_audio_range ().size (), r.ranges.size ()) << r.why;
		EXPECT_EQ (s->transport ().transport_sample (), r.ranges.front ().start) << r.why;
		std::vector<samplepos_t> const after = roll_until_stopped (*s, *engine, block);
		ASSERT_TRUE (s->transport ().transport_stopped ()) << r.why;
		ASSERT_FALSE (after.empty ()) << r.why;

		/* every block inside a range, each range played from its start on
		 * until a block reaches its end; a locate to the next range is
		 * made by the block after that */
		auto range = r.ranges.begin ();
		samplepos_t next = range->start; // where the next block plays from
		for (size_t i = 0; i + 1 < after.size (); ++i) {
			const samplepos_t from = after[i] - block;
			if (from != next) {
				ASSERT_GE (next, range->end + 1) << r.why << ": left the range early";
				++range;
				ASSERT_NE (range, r.ranges.end ()) << r.why << ": rolled past the last range";
				EXPECT_EQ (from, range->start) << r.why << ": not at the next range's start";
			}
			next = after[i];
		}
		EXPECT_EQ (std::next (range), r.ranges.end ()) << r.why << ": a range was not played";
		/* the last block reached the end from inside the range */
		EXPECT_LE (next, range->end) << r.why;
		EXPECT_GE (next + block, range->end + 1) << r.why;
		EXPECT_EQ (s->transport ().transport_sample (), r.ranges.back ().end + 1)
			<< r.why << ": stopped elsewhere";
		EXPECT_FALSE (s->transport ().get_play_range ()) << r.why;
		EXPECT_TRUE (s->transport ().current_audio_range ().empty ()) << r.why;
	}
	s->config.set_auto_return (true);
	engine->start ();
}

TEST_F (SessionTest, RangePlayReturnsToTheAskedPlaceWithAutoReturn)
{
	auto s = make_session ("range-return");
	ASSERT_EQ (engine->stop (), 0);
	s->config.set_auto_return (true);
	s->transport ().request_bounded_roll (2 * rate, 2 * rate + 3 * block);
	roll_until_stopped (*s, *engine, block);
	EXPECT_EQ (s->transport ().transport_sample (), 2 * rate) << "back to the roll's start";

	std::list<AudioRange> one { AudioRange (4 * rate, 4 * rate + block, 0) };
	s->transport ().request_play_range (&one, true);
	s->transport ().set_requested_return_sample (rate);
	roll_until_stopped (*s, *engine, block);
	EXPECT_EQ (s->transport ().transport_sample (), (samplepos_t) rate) << "back to the place asked for";
	engine->start ();
}

TEST_F (SessionTest, EndingOrCancellingRangePlayRollsOnOrStops)
{
	auto s = make_session ("range-end");
	ASSERT_EQ (engine->stop (), 0);
	s->config.set_auto_return (false);
	struct Row {
		const char* why;
		std::function<void ()> end;
		bool rolls_on;
	};
	const Row rows[] = {
		{ "ended, leaving it rolling", [&] { s->transport ().request_play_range (nullptr, true); }, true },
		{ "ended, not leaving it rolling", [&] { s->transport ().request_play_range (nullptr, false); },
		  false },
		{ "cancelled", [&] { s->transport ().request_cancel_play_range (); }, true },
		{ "a stop", [&] { s->transport ().request_stop (); }, false },
		{ "loop play",
		  [&] {
			  s->locations ()->add (new Location (*s, 9 * rate, 10 * rate, "Loop", Location::IsAutoLoop));
			  s->transport ().request_play_loop (true, false);
		  },
		  true },
	};
	for (Row const& r : rows) {
		s->transport ().request_bounded_roll (rate, 2 * rate);
		engine->process_callback (block);
		ASSERT_TRUE (s->transport ().get_play_range ()) << r.why;
		r.end ();
		EXPECT_FALSE (s->transport ().get_play_range ()) << r.why;
		EXPECT_EQ (s->transport ().transport_rolling (), r.rolls_on) << r.why;
		if (r.rolls_on) {
			/* past the range's end, still rolling */
			while (s->transport ().transport_sample () < 2 * rate + 4 * block) {
				engine->process_callback (block);
				s->emit_pending_rt_notices ();
			}
			EXPECT_TRUE (s->transport ().transport_rolling ()) << r.why;
			s->transport ().request_play_loop (false, false);
			s->transport ().request_stop ();
		}
	}
	/* an empty or back-to-front list plays nothing */
	std::list<AudioRange> bad { AudioRange (5 * rate, rate, 0) };
	s->transport ().request_play_range (&bad, false);
	EXPECT_FALSE (s->transport ().get_play_range ());
	EXPECT_TRUE (s->transport ().transport_stopped ());
	s->config.set_auto_return (true);
	engine->start ();
}

/* With "skip-playback" on, a forward roll that reaches a skip range goes
 * on from its end with the next block; off, or over a plain range, it
 * plays through. Turning the option off again is heard at once. */
TEST_F (SessionTest, APlayingTransportJumpsOverSkipRangesWhileTheOptionIsOn)
{
	auto s = make_session ("skips");
	ASSERT_EQ (engine->stop (), 0);
	const samplepos_t from = rate, to = 2 * rate;
	Location* skip =
		new Location (*s, from, to, "skip", Location::Flags (Location::IsRangeMarker | Location::IsSkip));
	s->locations ()->add (skip);
	Location* plain = new Location (*s, 3 * rate, 4 * rate, "plain", Location::IsRangeMarker);
	s->locations ()->add (plain);

	struct Row {
		const char* why;
		bool on;
		bool jumps;
	} const rows[] = {
		{ "on", true, true },
		{ "off", false, false },
		{ "on again", true, true },
	};
	for (Row const& r : rows) {
		SCOPED_TRACE (r.why);
		Config->set_skip_playback (r.on);
		s->transport ().request_locate (from - 3 * block);
		s->transport ().request_transport_speed (1.0);
		std::vector<samplepos_t> starts; // where each block played from
		for (int i = 0; i < 6; ++i) {
			engine->process_callback (block);
			s->emit_pending_rt_notices ();
			starts.push_back (s->transport ().transport_sample () - block);
		}
		s->transport ().request_stop ();
		engine->process_callback (block);
		/* the block reaching into the range plays; the next starts past it */
		bool inside = false;
		for (size_t i = 0; i < starts.size (); ++i) {
			inside = inside || (starts[i] >= from && starts[i] < to);
		}
		EXPECT_NE (r.jumps, inside);
		if (r.jumps) {
			EXPECT_EQ (to, starts[3]) << "the block after the one that reached the start";
		}
	}

	/* a range that is not a skip range plays through */
	Config->set_skip_playback (true);
	s->transport ().request_locate (3 * rate - block);
	s->transport ().request_transport_speed (1.0);
	for (int i = 0; i < 4; ++i) {
		engine->process_callback (block);
	}
	EXPECT_EQ (3 * rate + 3 * block, s->transport ().transport_sample ());
	s->transport ().request_stop ();
	engine->process_callback (block);
	Config->set_skip_playback (false);
	engine->start ();
}
