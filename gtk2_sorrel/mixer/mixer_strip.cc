#include "mixer/mixer_strip.h"

#include "config/timers.h"
#include "console/marten_widgets.h"

MixerStrip::MixerStrip ()
{
	_reset_connection = Timers::rapid_connect (sigc::mem_fun (*this, &MixerStrip::slate_reset));
}

MixerStrip::~MixerStrip ()
{
	_reset_connection.disconnect ();
}

void
MixerStrip::set_route (boost::shared_ptr<SORREL::Route> r)
{
	_route = r;
	if (_route) {
		display_slate_text (_route->name ());
	}
}

void
MixerStrip::set_slate (MartenSlate* s)
{
	_slate = s;
}

void
MixerStrip::set_slate_text (std::string text)
{
	if (text.empty ()) {
		return;
	}
	_slate_time = time (0);
	_temporary = true;
	display_slate_text (text);
}

void
MixerStrip::slate_reset ()
{
	if (_route && _temporary && time (0) > _slate_time + 1) {
		display_slate_text (_route->name ());
		_temporary = false;
	}
}

void
MixerStrip::display_slate_text (std::string const& t)
{
	if (_slate) {
		_slate->text = t;
		_slate->redraw ();
	}
}
