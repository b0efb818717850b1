/* MainClock: the primary and secondary transport clocks. GUI thread. */
#pragma once

#include "transport/audio_clock.h"

class MainClock : public AudioClock
{
  public:
	MainClock (std::string const& clock_name, std::string const& widget_name, bool primary);

  private:
	bool is_primary;
};
