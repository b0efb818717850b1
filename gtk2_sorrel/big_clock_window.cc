/*
 * Shows the clock widget it is given inside a titled window.
 */
#include "big_clock_window.h"

#include "audio_clock.h"
#include "i18n.h"

BigClockWindow::BigClockWindow (AudioClock& c)
	: SorrelWindow (_("Big Clock"))
	, clock (c)
{
	add (clock);
	clock.show ();
}
