/* Timers: the GUI's five shared periodic timers (blink 240 ms with the
 * blink phase, second 1000 ms, rapid 100 ms, super-rapid 40 ms, fps 40 ms
 * until set) and the counted suspender of the three fast ones.
 *
 * Ticks run in the GUI thread (the default main context). Connect and
 * disconnect there; the suspender's count is changed atomically. The set is
 * built on first use.
 */
#pragma once

#include <sigc++/connection.h>
#include <sigc++/slot.h>

namespace Timers {

sigc::connection blink_connect (sigc::slot<void, bool> const&);
sigc::connection second_connect (sigc::slot<void> const&);
sigc::connection rapid_connect (sigc::slot<void> const&);
sigc::connection super_rapid_connect (sigc::slot<void> const&);
sigc::connection fps_connect (sigc::slot<void> const&);

void set_fps_interval (unsigned int ms);
unsigned int fps_interval ();

/* The fps period for a session: about half a timecode frame, at least
 * 8 ms, and 40 ms when there is no timecode rate. */
unsigned int fps_interval_for (double sample_rate, double nominal_sample_rate, double timecode_fps);

/* Pauses rapid, super-rapid and fps for its lifetime; nests. */
class TimerSuspender
{
public:
	TimerSuspender ();
	~TimerSuspender ();

private:
	TimerSuspender (TimerSuspender const&) = delete;
	TimerSuspender& operator= (TimerSuspender const&) = delete;
};

} // namespace Timers
