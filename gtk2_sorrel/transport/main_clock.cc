#include "transport/main_clock.h"

MainClock::MainClock (std::string const& clock_name, std::string const& widget_name, bool primary)
	: AudioClock (clock_name, false, widget_name, true, true, false, true, false)
	, is_primary (primary)
{
}
