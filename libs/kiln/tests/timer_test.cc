/* Periodic timers on a main context that the test runs itself. */

#include <vector>

#include <gtest/gtest.h>

#include <kiln/timer.h>

namespace {

/* Runs ctx until done() holds; the timers themselves end the wait. */
template <typename F>
void
iterate_until (Glib::RefPtr<Glib::MainContext> const& ctx, F done)
{
	// The condition is tested before the first iteration and after each dispatch, so a wait that
	// already holds returns at once.
	while (!done ()) {
		// Passing true blocks until a source is ready: some timer on ctx must still be running, or
		// the wait never ends.
		ctx->iteration (true);
	}
}

} // namespace

TEST (Timer, StandardTimerTicksItsSlotsAndStopsWithoutThem)
{
	// The context is private to the test, so slots run inside iterate_until in this thread and
	// plain ints can count them.
	Glib::RefPtr<Glib::MainContext> ctx = Glib::MainContext::create ();
	Kiln::StandardTimer t (5, ctx);
	EXPECT_EQ (t.connection_count (), 0u);
	EXPECT_FALSE (t.running ());

	int a = 0, b = 0;
	sigc::connection ca = t.connect ([&a] () { ++a; });
	sigc::connection cb = t.connect ([&b] () { ++b; });
	EXPECT_EQ (t.connection_count (), 2u);
	EXPECT_TRUE (t.running ());
	iterate_until (ctx, [&] () { return a >= 3; });
	// One tick calls both slots before iteration returns, so the counts match here.
	EXPECT_EQ (a, b);

	ca.disconnect ();
	int const a_then = a;
	iterate_until (ctx, [&] () { return b >= a_then + 2; });
	EXPECT_EQ (a, a_then); /* the other slot stays connected */

	cb.disconnect ();
	iterate_until (ctx, [&] () { return !t.running (); }); /* the next tick stops it */
}

TEST (Timer, BlinkPhaseAlternatesAndSuspensionSilences)
{
	Glib::RefPtr<Glib::MainContext> ctx = Glib::MainContext::create ();
	Kiln::BlinkTimer blink (5, ctx);
	Kiln::StandardTimer fast (5, ctx);

	std::vector<bool> phases;
	blink.connect ([&phases] (bool on) { phases.push_back (on); });
	int ticks = 0;
	fast.connect ([&ticks] () { ++ticks; });

	iterate_until (ctx, [&] () { return phases.size () >= 4; });
	for (size_t i = 1; i < phases.size (); ++i) {
		EXPECT_NE (phases[i], phases[i - 1]);
	}

	fast.suspended = true;
	int const ticks_then = ticks;
	size_t const blinks_then = phases.size ();
	// The blink timer, at the same interval, serves as the clock while the other is silent;
	// waiting for ticks itself would hang.
	iterate_until (ctx, [&] () { return phases.size () >= blinks_then + 4; });
	EXPECT_EQ (ticks, ticks_then);

	fast.resume ();
	iterate_until (ctx, [&] () { return ticks > ticks_then; });
}

TEST (Timer, NewIntervalKeepsConnections)
{
	Glib::RefPtr<Glib::MainContext> ctx = Glib::MainContext::create ();
	// The first tick comes at interval 40 and switches to 2; reaching n = 5 shows that the slot
	// outlived the change.
	Kiln::StandardTimer t (40, ctx);
	int n = 0;
	t.connect ([&] () {
		if (++n == 1) {
			t.set_interval (2); /* from inside a tick, too */
		}
	});
	iterate_until (ctx, [&] () { return n >= 5; });
	EXPECT_EQ (t.get_interval (), 2u);
	EXPECT_EQ (t.connection_count (), 1u);
}
