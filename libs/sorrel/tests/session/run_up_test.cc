/* Run-ups to playing and recording: the pre-roll length, recording with
 * a pre-roll, the count-in, and where "auto-return" goes back to. */
#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "sorrel/audio_track.h"
#include "sorrel/location.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/region.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_record.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/tempo.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

TEST_F (SessionTest, PrerollIsSecondsOrBarsBeforeThePosition)
{
	auto s = make_session ("preroll");
	struct Row {
		const char* why;
		float setting;
		samplepos_t at;
		samplecnt_t want;
	};
	/* 120 quarters a minute in 4/4: a bar is two seconds */
	const Row rows[] = {
		{ "two seconds", 2.f, 10 * rate, 2 * rate },
		{ "a quarter of a second", 0.25f, 10 * rate, rate / 4 },
		{ "none", 0.f, 10 * rate, 0 },
		{ "one bar", -1.f, 10 * rate, 2 * rate },
		{ "four bars", -4.f, 10 * rate, 8 * rate },
		{ "a bar, with less than a bar before the position: all there is", -1.f, rate, rate },
	};
	for (Row const& r : rows) {
		Config->set_preroll_seconds (r.setting);
		EXPECT_EQ (s->transport ().preroll_samples (r.at), r.want) << r.why;
	}
	/* bars follow the tempo */
	s->tempo_map ().add_tempo (0, 240, 4);
	Config->set_preroll_seconds (-2.f);
	EXPECT_EQ (s->transport ().preroll_samples (10 * rate), 2 * rate);
	Config->set_preroll_seconds (2.f);
}

/* The test runs the cycles, so every block is one it chose. */
TEST_F (SessionTest, RecordingWithAPrerollRollsFromBeforeAndKeepsOnlyFromTheRecordPoint)
{
	auto s = make_session ("rec-preroll");
	auto t = s->routes ().new_audio_track (1, 2, 0, 1, "Voice").front ();
	t->rec_enable_control ()->set_value (1.0);
	ASSERT_EQ (engine->stop (), 0);

	const samplepos_t rec_in = 3 * rate + 77; // no whole number of blocks
	const samplecnt_t preroll = rate;
	s->record ().request_preroll_record_trim (rec_in, preroll);
	EXPECT_EQ (s->transport ().transport_sample (), rec_in - preroll);
	EXPECT_TRUE (s->transport ().transport_rolling ());
	while (s->transport ().transport_sample () < rec_in + rate / 2) {
		engine->process_callback (block);
	}
	EXPECT_EQ (s->record ().record_status (), SessionRecord::Recording);
	const samplepos_t end = s->transport ().transport_sample ();
	s->transport ().request_stop ();
	s->record ().finish_capture (); // no process thread runs to do it
	ASSERT_EQ (t->playlist ()->n_regions (), 1u);
	boost::shared_ptr<Region> take = t->playlist ()->region_list ().front ();
	EXPECT_EQ (take->position (), rec_in - t->capture_latency ());
	EXPECT_EQ (take->length (), end - rec_in);

	/* the next plain recording keeps all it rolls over */
	s->record ().maybe_enable_record ();
	const samplepos_t from = s->transport ().transport_sample ();
	s->transport ().request_transport_speed (1.0);
	for (int i = 0; i < 8; ++i) {
		engine->process_callback (block);
	}
	s->transport ().request_stop ();
	s->record ().finish_capture ();
	ASSERT_EQ (t->playlist ()->n_regions (), 2u);
	EXPECT_EQ (t->playlist ()->region_list ().back ()->length (), 8 * block);
	EXPECT_EQ (t->playlist ()->region_list ().back ()->position (), from - t->capture_latency ());
	engine->start ();
}

/* In real time on the dummy back end, at a tempo that makes the bar short. */
TEST_F (SessionTest, ACountInHoldsTheTransportForABarOfClicksThenRecordsFromThere)
{
	auto s = make_session ("count-in");
	auto t = s->routes ().new_audio_track (1, 2, 0, 1, "Voice").front ();
	t->rec_enable_control ()->set_value (1.0);
	/* the master hears the clicks alone */
	t->master_assign_control ()->set_value (0.0);
	s->tempo_map ().add_tempo (0, 960, 4);
	const samplecnt_t beat = rate / 16, bar = 4 * beat;

	struct Row {
		const char* why;
		std::function<void ()> start;
		samplepos_t record_point;
	};
	const samplepos_t playhead = 5 * rate;
	const Row rows[] = {
		{ "asked for", [&] { s->record ().request_count_in_record (); }, playhead },
		{ "a roll while armed with \"count-in\" on",
		  [&] {
			  s->config.set_count_in (true);
			  s->record ().maybe_enable_record ();
			  s->transport ().request_transport_speed (1.0);
		  },
		  playhead },
		{ "with \"punch-in\" on: from the punch range's start",
		  [&] {
			  s->config.set_count_in (false);
			  s->config.set_punch_in (true);
			  s->locations ()->add (new Location (*s, 7 * rate, 8 * rate, "Punch", Location::IsAutoPunch));
			  s->record ().request_count_in_record ();
		  },
		  7 * rate },
	};
	for (Row const& r : rows) {
		s->transport ().request_locate (playhead);
		ASSERT_TRUE (eventually ([&] { return s->transport ().transport_sample () == playhead; })) << r.why;
		const size_t takes = t->playlist ()->n_regions ();
		/* what the master hears: the clicks, and the silent track after them */
		boost::shared_ptr<Tap> heard (new Tap (*s, (size_t) (bar + 4 * beat)));
		ASSERT_EQ (s->routes ().master_out ()->add_processor (heard, 0), 0);
		r.start ();
		ASSERT_TRUE (s->record ().count_in_pending ()) << r.why;
		ASSERT_TRUE (eventually ([&] { return s->transport ().transport_sample () == r.record_point; }))
			<< r.why;
		/* the transport speed reads 0 and the record state armed until it is
		 * over: read first, and counted only when the count-in was still on
		 * after (the engine ends it before it sets the speed) */
		for (;;) {
			const double speed = s->transport ().transport_speed ();
			const bool recording = s->record ().record_status () == SessionRecord::Recording;
			if (!s->record ().count_in_pending ()) {
				break;
			}
			EXPECT_EQ (speed, 0.0) << r.why;
			EXPECT_FALSE (recording) << r.why;
			std::this_thread::yield ();
		}
		ASSERT_TRUE (eventually ([&] {
			return s->record ().actively_recording () &&
			       s->transport ().transport_sample () > r.record_point + bar;
		})) << r.why;
		s->transport ().request_stop ();
		ASSERT_TRUE (eventually ([&] { return s->transport ().transport_stopped (); })) << r.why;
		ASSERT_EQ (t->playlist ()->n_regions (), takes + 1) << r.why;
		EXPECT_EQ (t->playlist ()->region_list ().back ()->position (), r.record_point - t->capture_latency ())
			<< r.why;

		/* one click on each beat, the bar's first higher, then silence */
		ASSERT_TRUE (eventually ([&] { return heard->full (); })) << r.why;
		std::vector<float> const got = heard->got ();
		size_t first = 0;
		while (first < got.size () && got[first] == 0.f) {
			++first;
		}
		ASSERT_LT (first, got.size ()) << r.why << ": no click heard";
		auto crossings = [&] (size_t from, size_t n) {
			int k = 0;
			for (size_t i = from + 1; i < from + n && i < got.size (); ++i) {
				k += (got[i - 1] < 0.f) != (got[i] < 0.f);
			}
			return k;
		};
		const size_t burst = rate / 50;
		for (int b = 0; b < 4; ++b) {
			const size_t at = first + b * beat;
			EXPECT_GT (rms (got, at, at + burst / 2), 0.05) << r.why << ", beat " << b;
			EXPECT_LT (rms (got, at + burst, at + beat), 1e-6) << r.why << ", after beat " << b;
			/* 2 kHz then 1 kHz: twice the sign changes in the same time */
			EXPECT_NEAR (crossings (at, burst), b == 0 ? 80 : 40, 2) << r.why << ", beat " << b;
		}
		EXPECT_LT (rms (got, first + bar, got.size ()), 1e-6) << r.why << ": clicks after the bar";
		s->routes ().master_out ()->remove_processor (heard);
	}
	s->config.set_punch_in (false);
}

TEST_F (SessionTest, AStopWithAutoReturnGoesBackToTheAskedPlaceOnceElseToTheRollsStart)
{
	auto s = make_session ("return");
	ASSERT_EQ (engine->stop (), 0);
	struct Row {
		const char* why;
		bool auto_return;
		samplepos_t asked; // below -1: nothing asked
		samplepos_t want;
	};
	const samplepos_t start = 2 * rate;
	const Row rows[] = {
		{ "to where the roll started", true, -1, start },
		{ "to the place asked for", true, 7 * rate, 7 * rate },
		{ "asked once: the next stop goes to the roll's start again", true, -2, start },
		{ "without auto-return: where it stopped", false, 7 * rate, start + 10 * block },
		{ "and what was asked is not kept for later", true, -2, start },
	};
	for (Row const& r : rows) {
		s->config.set_auto_return (r.auto_return);
		s->transport ().request_locate (start);
		if (r.asked >= -1) {
			s->transport ().set_requested_return_sample (r.asked);
		}
		s->transport ().request_transport_speed (1.0);
		for (int i = 0; i < 10; ++i) {
			engine->process_callback (block);
		}
		s->transport ().request_stop ();
		engine->process_callback (block);
		EXPECT_EQ (s->transport ().transport_sample (), r.want) << r.why;
	}
	engine->start ();
}
