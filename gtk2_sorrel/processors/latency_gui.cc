/*
 * Makes one adjustment, counted in samples, the meeting point of the slider, the step buttons and
 * the insert. A change made with the slider or the buttons runs finish, which gives the value to
 * the insert as the user's latency. Values that come from the insert go through set_shown, which
 * raises _ignore_change so that finish does not hand them back as a user's choice. Nothing here
 * listens to the insert, so refresh has to be called to show a latency that changed elsewhere.
 */
#include "processors/latency_gui.h"

#include <algorithm>

#include <gtkmm/image.h>
#include <gtkmm/stock.h>

#include "sorrel/latent.h"
#include "sorrel/plugin_insert.h"

#include "kiln/compose.h"
#include "kiln/error.h"

#include "config/flag_holder.h"
#include "config/i18n.h"
#include "config/utils.h"

using namespace SORREL;

std::vector<std::string> LatencyGUI::unit_strings;

void
LatencyGUIControllable::set_value (double v, GroupControlDisposition)
{
	// Goes through the adjustment, so a value set here reaches the insert by way of finish like a
	// move of the slider.
	_latency_gui->adjustment ().set_value (v);
}

double
LatencyGUIControllable::get_value () const
{
	return _latency_gui->adjustment ().get_value ();
}

double
LatencyGUIControllable::lower () const
{
	return _latency_gui->adjustment ().get_lower ();
}

double
LatencyGUIControllable::upper () const
{
	return _latency_gui->adjustment ().get_upper ();
}

LatencyBarController::LatencyBarController (Gtk::Adjustment& adj, LatencyGUI* g)
	: SorrelWidgets::BarController (adj, boost::shared_ptr<Kiln::Controllable> (new LatencyGUIControllable (g)))
	, _latency_gui (g)
{
	slider ().get_spin_button ().set_digits (0);
}

std::string
LatencyBarController::get_label (double&)
{
	return SORREL_UI_UTILS::samples_as_time_string ((int64_t) _latency_gui->adjustment ().get_value (),
							(float) _latency_gui->sample_rate (), true);
}

// The range is 0 to one second's worth of samples, and the page step is a millisecond, 48 samples
// at 48000. The bar and its controllable read the adjustment through this object, so _adjustment
// has to be built before _bar.
LatencyGUI::LatencyGUI (boost::shared_ptr<PluginInsert> pi, samplecnt_t sample_rate, samplecnt_t period_size)
	: Gtk::VBox (false, 12)
	, _insert (pi)
	, _sample_rate (sample_rate)
	, _period_size (period_size)
	, _adjustment (0, 0, (double) sample_rate, 1, (double) (float) (sample_rate * 0.001), 0)
	, _bar (_adjustment, this)
	, _button_row (false, 12)
	, _reset (_ ("Reset"))
{
	// Filled by the first editor only. change_latency_from_button relies on this order: sample,
	// msec, period.
	if (unit_strings.empty ()) {
		for (char const* u : { N_ ("sample"), N_ ("msec"), N_ ("period") }) {
			unit_strings.push_back (_ (u));
		}
	}
	for (std::string const& u : unit_strings) {
		_units.append_text (u);
	}
	_units.set_active_text (unit_strings.front ());
	_plus.set_image (*Gtk::manage (new Gtk::Image (Gtk::Stock::ADD, Gtk::ICON_SIZE_BUTTON)));
	_minus.set_image (*Gtk::manage (new Gtk::Image (Gtk::Stock::REMOVE, Gtk::ICON_SIZE_BUTTON)));
	_slider_row.pack_start (_bar, true, true);
	_button_row.pack_start (_reset, true, true);
	_button_row.pack_start (_minus, true, true);
	_button_row.pack_start (_plus, true, true);
	_button_row.pack_start (_units, true, true);
	_minus.signal_clicked ().connect ([this] () { change_latency_from_button (-1); });
	_plus.signal_clicked ().connect ([this] () { change_latency_from_button (1); });
	_reset.signal_clicked ().connect (sigc::mem_fun (*this, &LatencyGUI::reset));
	/* the plug-in's own latency, not applied as the user's */
	_adjustment.set_value ((double) std::min (_insert->plugin_latency (), _sample_rate));
	_adjustment.signal_value_changed ().connect (sigc::mem_fun (*this, &LatencyGUI::finish));
	_bar.set_size_request (-1, 25);
	_bar.set_name ("ProcessorControlSlider");
	pack_start (_slider_row, true, true);
	pack_start (_button_row, true, true);
}

void
LatencyGUI::set_shown (samplecnt_t l)
{
	/* restored on the way out, however it is left */
	FlagHolder hold (_ignore_change);
	// A latency above one second is shown as the upper bound: at 48000, 60000 samples appear as
	// 48000. The insert keeps its 60000, since finish is muted meanwhile.
	_adjustment.set_value ((double) std::min (l, _sample_rate));
}

void
LatencyGUI::refresh ()
{
	samplecnt_t l = _insert->plugin_latency ();
	// The global zero-latency switch wins over the user's value, and that one over the plug-in's
	// own.
	if (Latent::_zero_latency.load ()) {
		l = 0;
	} else if (_insert->user_latency_in_force ()) {
		l = _insert->user_latency ();
	}
	set_shown (l);
}

void
LatencyGUI::reset ()
{
	// The user's value is dropped first; showing the plug-in's latency must then not set a new
	// one, which set_shown sees to.
	_insert->unset_user_latency ();
	set_shown (_insert->plugin_latency ());
}

void
LatencyGUI::finish ()
{
	if (!_ignore_change) {
		// The fraction is cut off: an adjustment at 44.1 gives the insert 44 samples.
		_insert->set_user_latency ((samplecnt_t) _adjustment.get_value ());
	}
}

void
LatencyGUI::change_latency_from_button (int direction)
{
	// The combo returns the translated text, so it is compared with the translated strings and not
	// with the English words.
	std::string const unit = _units.get_active_text ();
	double step;
	if (unit == unit_strings[0]) {
		step = 1.0;
	} else if (unit == unit_strings[1]) {
		// Not rounded: at 44100 a click moves the adjustment by 44.1.
		step = (double) _sample_rate * 0.001;
	} else if (unit == unit_strings[2]) {
		step = (double) _period_size;
	} else {
		Kiln::fatal << string_compose (_ ("programming error: %1 (%2)"),
					       "illegal string in latency GUI units combo", unit)
			    << endmsg;
		abort (); /*NOTREACHED*/
	}
	/* the adjustment keeps the value within its bounds */
	_adjustment.set_value (_adjustment.get_value () + (direction > 0 ? step : -step));
}

LatencyWindow::LatencyWindow (boost::shared_ptr<PluginInsert> pi, samplecnt_t sample_rate, samplecnt_t period_size)
	: SorrelWindow (_ ("Edit Latency"))
	, _gui (pi, sample_rate, period_size)
{
	add (_gui);
	_gui.show_all ();
}
