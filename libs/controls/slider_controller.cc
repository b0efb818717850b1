/*
 * Joins a fader to a spin button and lets a bar show the fader's value as text. Either adjustment
 * passes its value to the other, with _spin_ignore stopping the echo; BarController listens to the
 * value as well and renews its label.
 */
#include "controls/slider_controller.h"

namespace SorrelWidgets {

// The spin adjustment copies range and steps once, here; the handlers below carry over just the
// value.
SliderController::SliderController (Gtk::Adjustment* adj, boost::shared_ptr<Kiln::Controllable> mc, int orientation,
				    int span, int girth)
	: SorrelFader (*adj, orientation, span, girth)
	, binding_proxy (mc)
	, _ctrl (mc)
	, spin_adjustment (adj->get_value (), adj->get_lower (), adj->get_upper (), adj->get_step_increment (),
			   adj->get_page_increment (), 0)
	, spin_button (spin_adjustment, 0, 2)
	, _spin_ignore (false)
{
	spin_button.set_numeric (true);
	_adjustment.signal_value_changed ().connect (sigc::mem_fun (*this, &SliderController::ctrl_adjusted));
	spin_adjustment.signal_value_changed ().connect (sigc::mem_fun (*this, &SliderController::spin_adjusted));
}

bool
SliderController::on_button_press_event (GdkEventButton* ev)
{
	// The binding proxy sees the press first, and the fader gets it if the proxy does not take it.
	if (binding_proxy.button_press_handler (ev)) {
		return true;
	}
	return SorrelFader::on_button_press_event (ev);
}

void
SliderController::ctrl_adjusted ()
{
	/* the two adjustments follow each other without a loop */
	_spin_ignore = true;
	spin_adjustment.set_value (_adjustment.get_value ());
	_spin_ignore = false;
}

void
SliderController::spin_adjusted ()
{
	if (_spin_ignore) {
		return;
	}
	// This comes back through ctrl_adjusted, which sets the spin value under the guard.
	_adjustment.set_value (spin_adjustment.get_value ());
}

BarController::BarController (Gtk::Adjustment& adj, boost::shared_ptr<Kiln::Controllable> mc)
	: Gtk::Alignment (.5, .5, 1.0, 1.0)
	, _slider (&adj, mc, 60, 16)
{
	add (_slider);
	adj.signal_value_changed ().connect (sigc::mem_fun (*this, &BarController::update_label));
	/* a subclass's label is not there yet during construction */
	signal_realize ().connect (sigc::mem_fun (*this, &BarController::update_label));
}

void
BarController::update_label ()
{
	double v = _slider.get_adjustment ().get_value ();
	_slider.set_text (get_label (v));
}

} // namespace SorrelWidgets
