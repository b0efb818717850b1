/* BigClockWindow: a tool window around the application's big clock,
 * built by the "big-clock" window proxy's creator. The clock is not
 * owned: it outlives the window.
 *
 * GUI thread only; building it allocates.
 */
#pragma once

#include "config/sorrel_window.h"

class AudioClock;

class BigClockWindow : public SorrelWindow
{
  public:
	BigClockWindow (AudioClock&);

  private:
	AudioClock& clock;
};
