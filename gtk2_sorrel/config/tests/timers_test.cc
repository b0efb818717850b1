/*
 * Checks the timer periods derived from a timecode rate, then live timers on the default GLib main
 * loop. The slots only update locals, and run_until turns the loop until those locals meet a
 * condition. The second test depends on its order: suspend, release, disconnect, change the
 * period.
 */
#include <gtest/gtest.h>

#include <glibmm/main.h>

#include "config/timers.h"

namespace {

/* turn the default main loop until the condition holds */
template <typename F>
void
run_until (F done)
{
	Glib::RefPtr<Glib::MainContext> ctx = Glib::MainContext::get_default ();
	// A blocking iteration sleeps until a source is ready, so a condition that no live timer can
	// meet hangs the test instead of failing it.
	while (!done ()) {
		ctx->iteration (true);
	}
}

} // namespace

TEST (Timers, FpsPeriodPerTimecodeRate)
{
	struct {
		double rate, nominal, fps;
		unsigned int ms;
		char const* why;
	} const rows[] = {
		{ 48000, 48000, 30, 16, "half of a 33.3 ms frame" },
		{ 48000, 48000, 29.97, 16, "" },
		{ 48000, 48000, 25, 20, "" },
		{ 48000, 48000, 24, 20, "floor of 20.8" },
		{ 48000, 48000, 23.976, 20, "" },
		{ 48000, 48000, 60, 8, "" },
		{ 48000, 48000, 120, 8, "never below 8 ms" },
		{ 48000, 48000, 0, 40, "no timecode rate" },
		{ 44100, 48000, 25, 18, "a pulled-down rate shortens the period" },
		{ 96000, 48000, 30, 33, "" },
		{ 48000, 48000, 10, 50, "slow rates are not capped" },
	};
	for (auto const& r : rows) {
		// The cut to whole ms comes after scaling by rate / nominal: 96000/48000 at 30 fps gives
		// 16.67 * 2 = 33.3, so 33; cutting first would give 32.
		EXPECT_EQ (r.ms, Timers::fps_interval_for (r.rate, r.nominal, r.fps)) << r.fps << " " << r.why;
	}
}

TEST (Timers, SuspenderPausesOnlyTheFastTimersAndNests)
{
	int fast = 0, fps = 0, blinks = 0, seconds = 0;
	bool phase = false, alternated = true;
	sigc::connection c1 = Timers::super_rapid_connect ([&] () { ++fast; });
	sigc::connection c2 = Timers::fps_connect ([&] () { ++fps; });
	sigc::connection c3 = Timers::blink_connect ([&] (bool on) {
		// The post-increment skips the comparison on the first call, when phase holds no earlier
		// blink.
		if (blinks++ && on == phase) {
			alternated = false;
		}
		phase = on;
	});
	sigc::connection c4 = Timers::second_connect ([&] () { ++seconds; });

	{
		Timers::TimerSuspender outer;
		{
			Timers::TimerSuspender inner;
			run_until ([&] () { return blinks >= 2; });
		}
		fast = fps = 0;
		run_until ([&] () { return seconds >= 1 && blinks >= 6; });
		EXPECT_EQ (0, fast) << "still suspended by the outer suspender";
		EXPECT_EQ (0, fps);
	}
	EXPECT_TRUE (alternated) << "blink phases alternate while suspended";

	int late = 0;
	sigc::connection c5 = Timers::rapid_connect ([&] () { ++late; });
	run_until ([&] () { return fast >= 2 && fps >= 2 && late >= 1; });

	c1.disconnect ();
	int const before = fps;
	Timers::set_fps_interval (20);
	EXPECT_EQ (20u, Timers::fps_interval ());
	int const fast_then = fast;
	run_until ([&] () { return fps >= before + 3; });
	EXPECT_EQ (fast_then, fast) << "a disconnected slot is not called again";
	Timers::set_fps_interval (40);
	// The slots capture locals by reference, so they must be gone before the test returns and
	// another loop turn calls them.
	for (sigc::connection* c : { &c2, &c3, &c4, &c5 }) {
		c->disconnect ();
	}
}
