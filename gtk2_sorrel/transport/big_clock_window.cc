#include "transport/big_clock_window.h"

#include "transport/audio_clock.h"
#include "app/i18n.h"

BigClockWindow::BigClockWindow (AudioClock& c)
	: SorrelWindow (_("Big Clock"))
	, clock (c)
{
	add (clock);
	clock.show ();
}
