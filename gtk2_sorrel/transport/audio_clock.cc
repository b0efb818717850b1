#include "transport/audio_clock.h"

AudioClock::AudioClock (std::string const& clock_name, bool transient, std::string const& widget_name, bool, bool,
                        bool, bool, bool)
	: _name (clock_name)
	, _transient (transient)
{
	set_name (widget_name);
}
