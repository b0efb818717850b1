/*
 * Keeps one route's gain slider and level meter in step with the engine. set_controls must bind a
 * route first; until then the gain is null and slider moves are ignored. A user's move goes from
 * the adjustment through gain_adjusted to the control, and a change of the control comes back
 * through show_gain, which refreshes the slider and its text.
 */
#include "lanes/lane_meter.h"

#include <cmath>
#include <cstdio>

#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "sorrel/automation_list.h"
#include "sorrel/decibels.h"
#include "sorrel/route.h"

#include "config/i18n.h"

LaneMeter::LaneMeter (SORREL::Session* s, int fader_length, int fader_girth)
	: SessionHandlePtr (s)
	, _level_meter (s)
	, _gain_adjustment (0.0, 0.0, 1.0, 0.01, 0.1, 0)
	, _gain_slider (&_gain_adjustment, boost::shared_ptr<Kiln::Controllable> (), fader_length, fader_girth)
	, _ignore_adjustment (false)
{
	_gain_slider.set_tooltip_text (_ ("Fader"));
	_gain_adjustment.signal_value_changed ().connect (sigc::mem_fun (*this, &LaneMeter::gain_adjusted));
}

LaneMeter::~LaneMeter ()
{
	_gain_connections.drop_connections ();
}

void
LaneMeter::set_controls (boost::shared_ptr<SORREL::Route> r)
{
	// The old route's callbacks go first, or its gain would still move this slider after the
	// rebinding.
	_gain_connections.drop_connections ();
	_gain = r ? r->gain_control () : boost::shared_ptr<SORREL::AutomationControl> ();
	_level_meter.set_meter (r ? r->peak_meter ().get () : 0);
	_gain_slider.set_controllable (_gain);
	if (!_gain) {
		return;
	}
	_gain_slider.set_default_value (_gain->internal_to_interface (_gain->normal ()));
	_gain->Changed.connect (
		_gain_connections, invalidator (*this),
		[this] (bool, Kiln::Controllable::GroupControlDisposition) { show_gain (); }, Guikit::UI::instance ());
	if (SORREL::AutomationList* l = _gain->alist ().get ()) {
		l->automation_state_changed.connect (
			_gain_connections, invalidator (*this),
			[this] (SORREL::AutoState) { update_gain_sensitive (); }, Guikit::UI::instance ());
	}
	show_gain ();
}

void
LaneMeter::show_gain ()
{
	if (!_gain) {
		return;
	}
	// set_value makes the adjustment emit value_changed, which runs gain_adjusted; the flag keeps
	// a display update from being written back to the control as a user's move.
	_ignore_adjustment = true;
	_gain_adjustment.set_value (_gain->get_interface ());
	_ignore_adjustment = false;
	double const g = _gain->get_value ();
	char buf[32];
	snprintf (buf, sizeof buf, "%.1f", SORREL::accurate_coefficient_to_dB ((float) g));
	_gain_slider.set_text (buf);
	_gain_slider.set_tooltip_text (string_compose (_ ("Fader: %1 dB"), buf));
}

void
LaneMeter::gain_adjusted ()
{
	if (_ignore_adjustment || !_gain) {
		return;
	}
	_gain->set_interface ((float) _gain_adjustment.get_value ());
}

void
LaneMeter::update_gain_sensitive ()
{
	SORREL::AutomationList const* l = _gain ? _gain->alist ().get () : 0;
	// Without a gain control or a list the slider stays usable; only the Play state locks it.
	_gain_slider.set_sensitive (!l || l->automation_state () != SORREL::Play);
}
