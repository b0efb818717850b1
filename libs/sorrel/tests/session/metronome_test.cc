/* The metronome: a click on every beat while rolling, higher on each bar's
 * first, off with the option, and only while recording when asked. */
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "sorrel/audio_track.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route.h"
#include "sorrel/session_record.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/tempo.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {
/* where the clicks of got begin, and how many sign changes their first
 * 10 ms hold (the pitch) */
std::vector<std::pair<size_t, int>>
clicks (std::vector<float> const& got, size_t ms10)
{
	std::vector<std::pair<size_t, int>> r;
	for (size_t i = 0; i < got.size ();) {
		if (got[i] == 0.f) {
			++i;
			continue;
		}
		int k = 0;
		for (size_t j = i + 1; j < i + ms10 && j < got.size (); ++j) {
			k += (got[j - 1] < 0.f) != (got[j] < 0.f);
		}
		r.emplace_back (i, k);
		i += 2 * ms10; // past this click
	}
	return r;
}
} // namespace

TEST_F (SessionTest, TheMetronomeClicksOnEveryBeatWhileRolling)
{
	/* the options go back even when a check fails */
	struct Restore {
		~Restore ()
		{
			Config->set_clicking (false);
			Config->set_click_record_only (false);
		}
	} restore;
	auto s = make_session ("click");
	/* 480 quarters a minute in 3/4: a beat every 6000 samples, a bar every 18000 */
	s->tempo_map ().add_tempo (0, 480, 4);
	s->tempo_map ().add_meter (1, 3, 4);
	ASSERT_EQ (engine->stop (), 0);
	const size_t ms10 = rate / 100;
	struct Row {
		const char* why;
		bool clicking, record_only, armed;
		bool heard;
	};
	const Row rows[] = {
		{ "clicking", true, false, false, true },
		{ "off", false, false, false, false },
		{ "only while recording, not recording", true, true, false, false },
		{ "only while recording, recording", true, true, true, true },
	};
	auto t = s->routes ().new_audio_track (1, 2, 0, 1, "Voice").front ();
	t->master_assign_control ()->set_value (0.0); // the master hears the clicks alone
	for (Row const& r : rows) {
		Config->set_clicking (r.clicking);
		Config->set_click_record_only (r.record_only);
		t->rec_enable_control ()->set_value (r.armed ? 1.0 : 0.0);
		if (r.armed) {
			s->record ().maybe_enable_record ();
		}
		s->transport ().request_locate (1000 - block); // between beats
		s->transport ().request_transport_speed (1.0);
		/* the transport may wait a few blocks for the disk readers */
		while (s->transport ().transport_sample () < 1000) {
			engine->process_callback (block);
		}
		ASSERT_EQ (s->transport ().transport_sample (), 1000);
		boost::shared_ptr<Tap> heard (new Tap (*s, 40000));
		ASSERT_EQ (s->routes ().master_out ()->add_processor (heard, 0), 0);
		while (!heard->full ()) {
			engine->process_callback (block);
		}
		s->transport ().request_stop ();
		engine->process_callback (block);
		s->record ().disable_record (false, true);
		s->record ().finish_capture ();
		std::vector<std::pair<size_t, int>> const c = clicks (heard->got (), ms10);
		if (!r.heard) {
			EXPECT_TRUE (c.empty ()) << r.why;
		} else {
			/* beats at 6000, 12000, 18000 (a bar's first), ... 36000, from 1000 on */
			ASSERT_EQ (c.size (), 6u) << r.why;
			for (size_t k = 0; k < c.size (); ++k) {
				const size_t beat = (k + 1) * 6000;
				/* a click's first sample is its tone's zero crossing */
				EXPECT_EQ (c[k].first - 1 + 1000, beat) << r.why << ", click " << k;
				/* 2 kHz on a bar's first beat, 1 kHz on the others */
				EXPECT_NEAR (c[k].second, beat % 18000 == 0 ? 40 : 20, 2) << r.why << ", click " << k;
			}
		}
		s->routes ().master_out ()->remove_processor (heard);
	}
	engine->start ();
}
