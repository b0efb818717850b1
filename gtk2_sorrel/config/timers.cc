/*
 * Keeps five GUI timers in one lazily built set and hands out connections to their signals. All
 * access goes through get_timers (), so callers and suspenders share the same timers and the same
 * suspend count. The fps timer's period can be changed at run time, with fps_interval_for ()
 * working out a value for a session.
 */
#include "config/timers.h"

#include <cmath>
#include <cstdint>

#include <glib.h>

#include "kiln/timer.h"

namespace {

class StandardTimer : public Kiln::StandardTimer
{
public:
	explicit StandardTimer (unsigned int interval)
		: Kiln::StandardTimer (interval, Glib::MainContext::get_default ())
	{
	}

protected:
	bool on_elapsed () { return Kiln::StandardTimer::on_elapsed (); }
};

class BlinkTimer : public Kiln::BlinkTimer
{
public:
	explicit BlinkTimer (unsigned int interval)
		: Kiln::BlinkTimer (interval, Glib::MainContext::get_default ())
	{
	}

protected:
	bool on_elapsed () { return Kiln::BlinkTimer::on_elapsed (); }
};

struct TimerSet {
	TimerSet ()
		: blink (240)
		, second (1000)
		, rapid (100)
		, super_rapid (40)
		, fps (40)
		, suspend_count (0)
	{
	}

	BlinkTimer blink;
	StandardTimer second;
	StandardTimer rapid;
	StandardTimer super_rapid;
	StandardTimer fps;
	gint suspend_count;
};

TimerSet&
get_timers ()
{
	// Constructed by the first call, whichever function makes it, and kept until the program
	// exits.
	static TimerSet timers;
	return timers;
}

} // namespace

namespace Timers {

sigc::connection
blink_connect (sigc::slot<void, bool> const& slot)
{
	return get_timers ().blink.connect (slot);
}

sigc::connection
second_connect (sigc::slot<void> const& slot)
{
	return get_timers ().second.connect (slot);
}

sigc::connection
rapid_connect (sigc::slot<void> const& slot)
{
	return get_timers ().rapid.connect (slot);
}

sigc::connection
super_rapid_connect (sigc::slot<void> const& slot)
{
	return get_timers ().super_rapid.connect (slot);
}

sigc::connection
fps_connect (sigc::slot<void> const& slot)
{
	return get_timers ().fps.connect (slot);
}

void
set_fps_interval (unsigned int interval)
{
	get_timers ().fps.set_interval (interval);
}

unsigned int
fps_interval ()
{
	return get_timers ().fps.get_interval ();
}

unsigned int
fps_interval_for (double sample_rate, double nominal_sample_rate, double timecode_fps)
{
	// The negated comparison also catches NaN, which a plain test for <= 0 would let through.
	if (timecode_fps == 0 || !(nominal_sample_rate > 0)) {
		return 40;
	}
	// Half of 1000 ms over the frame rate: 48000 Hz at nominal speed and 25 fps gives 500 / 25 =
	// 20 ms.
	double const ms = std::floor (sample_rate * 500.0 / (nominal_sample_rate * timecode_fps));
	// At 100 fps the result 5 becomes 8; NaN lands here too.
	if (!(ms >= 8.0)) {
		return 8;
	}
	// Converting a double too large for the type is undefined, hence the cap.
	return ms < 4294967295.0 ? (unsigned int) ms : 4294967295u;
}

TimerSuspender::TimerSuspender ()
{
	TimerSet& t = get_timers ();
	// The add returns the old count, so only the outermost suspender sets the flags.
	if (g_atomic_int_add (&t.suspend_count, 1) == 0) {
		t.rapid.suspended = true;
		t.super_rapid.suspended = true;
		t.fps.suspended = true;
	}
}

TimerSuspender::~TimerSuspender ()
{
	TimerSet& t = get_timers ();
	// True only when the count reaches zero, so inner suspenders leave the timers paused.
	if (g_atomic_int_dec_and_test (&t.suspend_count)) {
		t.rapid.suspended = false;
		t.super_rapid.suspended = false;
		t.fps.suspended = false;
	}
}

} // namespace Timers
