/* ClockGroup: keeps the clocks added to it in one display mode; a mode
 * chosen on any member spreads to all of them. The clocks are not owned.
 * GUI thread only. */
#pragma once

#include <set>

#include <sigc++/trackable.h>

#include "transport/audio_clock.h"

class ClockGroup : public sigc::trackable
{
public:
	ClockGroup ();
	~ClockGroup ();

	void add (AudioClock&);
	void remove (AudioClock&);
	void set_clock_mode (AudioClock::Mode);
	AudioClock::Mode clock_mode () const { return group_mode; }

private:
	std::set<AudioClock*> members;
	bool propagating;
	AudioClock::Mode group_mode;

	void one_clock_changed (AudioClock*);
};
