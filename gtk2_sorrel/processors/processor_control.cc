/*
 * Builds both a slider and a button, packs only the one that suits the parameter, and keeps it in
 * step with the control in both directions. Changes of the control come in through
 * control_changed, the user's go out through slider_adjusted or button_clicked, and
 * _updating_from_control keeps the first from setting off the second. The control is held weakly,
 * so a method that needs it locks it first and does nothing, or falls back to a default, once it
 * has expired. Whether the widget shows is kept in _visible_flag, which set_state restores and
 * add_state saves.
 */
#include "processors/processor_control.h"

#include <cmath>

#include "guikit/gtk_ui.h"
#include "guikit/utils.h"
#include "kiln/compose.h"
#include "kiln/string_convert.h"
#include "kiln/xml++.h"
#include "sorrel/automation_control.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_transport.h"
#include "sorrel/value_as_string.h"

#include "config/gui_object_state.h"
#include "config/ui_configuration.h"

using namespace SORREL;

// The adjustment starts with a gain's position in a range of 0 to 1; the slider branch below
// replaces the range and increments with the parameter's own. The size given to the slider grows
// with the UI scale but has a floor: scale 2 gives 26, while scale 0.8 gives 10.4, rounded to 10
// and raised to 13.
ProcessorControl::ProcessorControl (boost::shared_ptr<AutomationControl> c, std::string const& label, Session* s)
	: _alignment (0.5, 0.5, 1.0, 1.0)
	, _control (c)
	, _adjustment (gain_to_slider_position_with_max (1.0, Config->get_max_gain ()), 0, 1, 0.01, 0.1)
	, _slider (&_adjustment, boost::shared_ptr<Kiln::Controllable> (), 0,
		   std::max (13, (int) rint (13 * UIConfiguration::instance ().get_ui_scale ())))
	, _slider_tooltip (&_slider, false, 0)
	, _updating_from_control (false)
	, _visible_flag (false)
	, _label (label)
	, _session (s)
{
	_alignment.set_padding (0, 0, 4, 4);
	_slider.set_controllable (c);
	_button.set_elements (SorrelWidgets::SorrelButton::led_default_elements);

	ParameterDescriptor const& d = c->desc ();
	if (d.toggled) {
		_button.set_text (_label);
		_button.set_led_left (true);
		_button.set_name ("processor control button");
		_alignment.add (_button);
		_button.show ();
		_button.signal_clicked.connect (sigc::mem_fun (*this, &ProcessorControl::button_clicked));
		_button.signal_led_clicked.connect (sigc::mem_fun (*this, &ProcessorControl::button_clicked_event));
	} else {
		_slider.set_name ("ProcessorControlSlider");
		_slider.set_text (_label);
		_alignment.add (_slider);
		_slider.show ();
		// The adjustment holds interface values, not the control's internal ones, so whatever goes
		// into it is converted here and in control_changed, and converted back in slider_adjusted.
		double const lower = c->internal_to_interface (d.lower);
		double const upper = c->internal_to_interface (d.upper);
		_adjustment.set_lower (lower);
		_adjustment.set_upper (upper);
		_adjustment.set_step_increment (c->internal_to_interface (d.lower + d.smallstep));
		_adjustment.set_page_increment (c->internal_to_interface (d.lower + d.largestep));
		_slider.set_default_value (c->internal_to_interface (d.normal));
		_slider.StartGesture.connect (sigc::mem_fun (*this, &ProcessorControl::start_touch));
		_slider.StopGesture.connect (sigc::mem_fun (*this, &ProcessorControl::end_touch));
		// Connected last, so that nothing done to the adjustment during setup can write to the
		// control.
		_adjustment.signal_value_changed ().connect (sigc::mem_fun (*this, &ProcessorControl::slider_adjusted));
	}

	Guikit::UI* gui = Guikit::UI::instance ();
	c->Changed.connect (
		_connections, invalidator (*this),
		[this] (bool, Kiln::Controllable::GroupControlDisposition) { control_changed (); }, gui);
	if (c->alist ()) {
		c->alist ()->automation_state_changed.connect (
			_connections, invalidator (*this), [this] (AutoState) { control_automation_state_changed (); },
			gui);
		// The signal reports later changes only; the state the control already has must be applied
		// by hand.
		control_automation_state_changed ();
	}

	// control_changed leaves the tooltip alone when the slider already stands at the value, and
	// for a switch, so set_tooltip has to follow for the first text.
	control_changed ();
	set_tooltip ();
	/* the persistent tooltip says it, also while dragging */
	_slider.set_has_tooltip (false);
}

ProcessorControl::~ProcessorControl ()
{
	// The handlers capture this, so they must be cut off before the members go.
	_connections.drop_connections ();
}

void
ProcessorControl::set_tooltip ()
{
	boost::shared_ptr<AutomationControl> c = _control.lock ();
	if (!c) {
		return;
	}
	std::string const tip =
		Guikit::markup_escape_text (_label + ": " + value_as_string (c->desc (), c->get_value ()));
	_slider_tooltip.set_tip (tip);
	_button.set_tooltip_markup (Guikit::markup_escape_text (tip));
}

void
ProcessorControl::control_changed ()
{
	boost::shared_ptr<AutomationControl> c = _control.lock ();
	if (!c) {
		return;
	}
	// Setting the adjustment emits its value_changed at once. With the flag up slider_adjusted
	// returns early; otherwise the value would be written straight back to the control.
	_updating_from_control = true;
	if (c->toggled ()) {
		_button.set_active (c->get_value () > 0.5);
	} else {
		double const v = c->internal_to_interface (c->get_value ());
		if (v != _adjustment.get_value ()) {
			_adjustment.set_value (v);
			set_tooltip ();
		}
	}
	_updating_from_control = false;
}

void
ProcessorControl::slider_adjusted ()
{
	if (_updating_from_control) {
		return;
	}
	boost::shared_ptr<AutomationControl> c = _control.lock ();
	if (!c) {
		return;
	}
	// The control's notice of this change comes back through control_changed. If the value
	// converts back to the same position nothing happens there; if it differs, the slider moves to
	// it under the flag, so no loop arises.
	c->set_value (c->interface_to_internal (_adjustment.get_value ()), Kiln::Controllable::NoGroup);
	set_tooltip ();
}

void
ProcessorControl::button_clicked ()
{
	boost::shared_ptr<AutomationControl> c = _control.lock ();
	if (!c) {
		return;
	}
	// The new value is the opposite of what the button shows, not of what the control holds. As
	// the button is switched below without waiting, a quick second click starts from the new state
	// and sends the opposite value.
	bool const was = _button.get_active ();
	c->set_value (was ? 0.0 : 1.0, Kiln::Controllable::NoGroup);
	/* at once, not when the engine's notice arrives */
	_button.set_active (!was);
	set_tooltip ();
}

samplepos_t
ProcessorControl::touch_position () const
{
	return _session ? _session->transport ().transport_sample () : 0;
}

void
ProcessorControl::start_touch ()
{
	boost::shared_ptr<AutomationControl> c = _control.lock ();
	if (c) {
		c->start_touch (touch_position ());
	}
}

void
ProcessorControl::end_touch ()
{
	boost::shared_ptr<AutomationControl> c = _control.lock ();
	if (c) {
		c->stop_touch (touch_position ());
	}
}

void
ProcessorControl::control_automation_state_changed ()
{
	boost::shared_ptr<AutomationControl> c = _control.lock ();
	if (!c || !c->alist ()) {
		return;
	}
	// Play is tested as a bit of the state. While it is set the widget is insensitive, so the user
	// cannot move a value that automation is driving.
	bool const playing = c->alist ()->automation_state () & Play;
	if (c->toggled ()) {
		_button.set_sensitive (!playing);
	} else {
		_slider.set_sensitive (!playing);
	}
}

void
ProcessorControl::set_visible (bool yn)
{
	if (yn) {
		_alignment.show ();
	} else {
		_alignment.hide ();
	}
	_visible_flag = yn;
}

void
ProcessorControl::hide_things ()
{
	// Only ever hides: for use after something has shown the box regardless of the flag.
	if (!_visible_flag) {
		_alignment.hide ();
	}
}

std::string
ProcessorControl::state_id () const
{
	boost::shared_ptr<AutomationControl> c = _control.lock ();
	// A control with id 42 gives "control 42". set_state looks its node up by this text, so
	// changing the format loses saved visibility.
	return string_compose ("control %1", c ? c->id ().to_s () : std::string ());
}

void
ProcessorControl::set_state (XMLNode const* node)
{
	XMLNode* n = GUIObjectState::get_node (node, state_id ());
	// A node without a readable "visible" leaves the visibility as it is. Only when there is no
	// node at all does the descriptor's inline_ctrl decide, and an expired control then means
	// hidden.
	if (n) {
		std::string v;
		bool visible;
		if (n->get_property ("visible", v) && Kiln::string_to_bool (v, visible)) {
			set_visible (visible);
		}
		return;
	}
	boost::shared_ptr<AutomationControl> c = _control.lock ();
	set_visible (c && c->desc ().inline_ctrl);
}

void
ProcessorControl::add_state (XMLNode* node) const
{
	XMLNode* c = new XMLNode ("Object");
	c->set_property ("id", state_id ());
	std::string v;
	Kiln::bool_to_string (_visible_flag, v);
	c->set_property ("visible", v);
	// The node is handed over uncopied, so it must not be deleted here.
	node->add_child_nocopy (*c);
}
