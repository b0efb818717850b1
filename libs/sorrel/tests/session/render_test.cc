/* Renders keep their own place and never wait on an engine that is gone. */
#include <atomic>
#include <vector>

#include <kiln/tsan_lock.h>

#include "session_fixture.h"
#include "sorrel/session_render.h"
#include "sorrel/session_transport.h"

using namespace SORREL;
using namespace SorrelTest;

/* With the engine stopped a render runs in the calling thread, and
 * transport requests apply at once: the case where one could reach the
 * transport in the middle of a render. */
TEST_F (SessionTest, ARenderKeepsItsPlaceWhenTheTransportIsStoppedOrMovedUnderIt)
{
	struct Case {
		const char* why;
		bool locate;
	};
	const Case cases[] = {
		{ "a stop held the render on one block", false },
		{ "a locate back to the start and a stop rendered the start again", true },
	};
	auto s = make_session ("place");
	add_tone_track (*s, 1, 0.1, rate);
	engine->stop ();

	const samplepos_t start = 1000;
	const samplecnt_t length = 20 * block + 17;
	for (auto const& c : cases) {
		std::vector<samplepos_t> positions;
		samplecnt_t frames = 0;
		const int r = s->renderer ().render (
			start, start + length, [&] (Sample const* const*, uint32_t, pframes_t nf, samplepos_t pos) {
				positions.push_back (pos);
				frames += nf;
				if (positions.size () == 3) {
					if (c.locate) {
						s->transport ().request_locate (start);
					}
					s->transport ().request_transport_speed (0.0);
				}
				/* a render that lost its place would not end by itself */
				return frames > 2 * length ? 1 : 0;
			});
		EXPECT_EQ (r, 0) << c.why;
		EXPECT_EQ (frames, length) << c.why;
		for (size_t i = 1; i < positions.size (); ++i) {
			ASSERT_EQ (positions[i], positions[i - 1] + block) << c.why << ", block " << i;
		}
	}
}

/* A render handed to a process thread that will not run it ends as
 * incomplete, and the session renders again afterwards. */
TEST_F (SessionTest, ARenderArmedForAnEngineThatStopsEndsUnrun)
{
	auto s = make_session ("orphan");
	EXPECT_FALSE (s->renderer ().render_orphaned ()) << "no render";
	bool called = false;
	{
		/* the process thread cannot take the render up while the process
		 * lock is held */
		Kiln::TsanLock lm (engine->process_lock ());
		ASSERT_EQ (s->renderer ().start_render (0, rate,
							[&] (Sample const* const*, uint32_t, pframes_t, samplepos_t) {
								called = true;
								return 0;
							}),
			   0);
		engine->stop ();
	}
	EXPECT_TRUE (s->renderer ().render_orphaned ());
	EXPECT_TRUE (s->renderer ().end_render ());
	EXPECT_FALSE (s->renderer ().render_orphaned ());
	EXPECT_FALSE (s->renderer ().end_render ()) << "nothing left to end";
	EXPECT_FALSE (engine->freewheeling ());

	ASSERT_EQ (engine->start (), 0);
	Rendered out;
	EXPECT_EQ (s->renderer ().render (0, 4 * block,
					  [&] (Sample const* const* ch, uint32_t n, pframes_t nf, samplepos_t) {
						  return out.collect (ch, n, nf);
					  }),
		   0)
		<< "the next render runs";
	EXPECT_FALSE (called) << "the dropped render's callback ran";
	EXPECT_EQ (out.chans.size () ? out.chans[0].size () : 0u, (size_t) 4 * block);
}

/* A stop and a locate asked for while a render is under way are not the
 * render's: the transport takes them once it is over. */
TEST_F (SessionTest, TransportRequestsMadeDuringARenderApplyAfterIt)
{
	auto s = make_session ("after");
	add_tone_track (*s, 1, 0.1, rate);
	s->transport ().request_transport_speed (1.0);
	ASSERT_TRUE (eventually ([&] { return s->transport ().transport_rolling (); }));

	std::atomic<bool> done (false);
	{
		/* no process cycle between the requests and the render's start */
		Kiln::TsanLock lm (engine->process_lock ());
		s->transport ().request_locate (4321);
		s->transport ().request_stop ();
		auto none = [] (Sample const* const*, uint32_t, pframes_t, samplepos_t) { return 0; };
		ASSERT_EQ (s->renderer ().start_render (0, 8 * block, none, [&] (bool) { done = true; }), 0);
	}
	ASSERT_TRUE (eventually ([&] { return done.load (); }));
	EXPECT_TRUE (eventually ([&] { return !s->transport ().transport_rolling (); })) << "the stop was lost";
	EXPECT_TRUE (eventually ([&] { return s->transport ().transport_sample () == 4321; })) << "the locate was lost";
}
