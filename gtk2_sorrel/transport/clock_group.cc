/*
 * Spreads one member's mode change to all members, using a flag to stop the resulting signals from
 * starting another round.
 */
#include "transport/clock_group.h"

ClockGroup::ClockGroup ()
	: propagating (false)
	, group_mode (AudioClock::Samples)
{
}

ClockGroup::~ClockGroup ()
{
	members.clear ();
}

void
ClockGroup::add (AudioClock& clock)
{
	// Adding a present member again makes no second connection.
	if (members.insert (&clock).second) {
		clock.ModeSwitched.connect (sigc::bind (sigc::mem_fun (*this, &ClockGroup::one_clock_changed), &clock));
		clock.set_mode (group_mode);
	}
}

void
ClockGroup::remove (AudioClock& clock)
{
	/* its connection stays until the clock or the group goes */
	members.erase (&clock);
}

void
ClockGroup::one_clock_changed (AudioClock* clock)
{
	if (propagating) {
		return;
	}
	set_clock_mode (clock->mode ());
}

void
ClockGroup::set_clock_mode (AudioClock::Mode mode)
{
	group_mode = mode;
	// Set before the loop because a member's set_mode() can re-enter one_clock_changed().
	propagating = true;
	for (AudioClock* c : members) {
		c->set_mode (mode);
	}
	propagating = false;
}
