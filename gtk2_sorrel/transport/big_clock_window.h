/* BigClockWindow: a tool window around the application's big clock,
 * built by the "big-clock" window proxy's creator. The clock is not
 * owned: it outlives the window. It follows the playhead from the moment
 * the window is built, and its drawing scales with the window, which keeps
 * the clock's proportions.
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

protected:
	void on_unmap ();
	void on_realize ();
	bool on_key_press_event (GdkEventKey*);

private:
	AudioClock& clock;
	int natural_width;
	int natural_height;

	void clock_size_reallocated (Gtk::Allocation&);
};
