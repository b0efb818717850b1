#include "processors/latency_gui.h"

#include <algorithm>

#include <gtkmm/image.h>
#include <gtkmm/stock.h>

#include "sorrel/latent.h"
#include "sorrel/plugin_insert.h"

#include "config/i18n.h"
#include "config/utils.h"

using namespace SORREL;

namespace {

/* the units of the step buttons, in the choice's order */
const char* const unit_names[] = { N_ ("sample"), N_ ("msec"), N_ ("period") };

} // namespace

LatencyGUI::LatencyGUI (boost::shared_ptr<PluginInsert> pi, samplecnt_t sample_rate, samplecnt_t period_size)
	: Gtk::VBox (false, 12)
	, _insert (pi)
	, _sample_rate (sample_rate)
	, _period_size (period_size)
	, _adjustment (0, 0, (double) sample_rate, 1, (double) (float) (sample_rate * 0.001), 0)
	, _bar (_adjustment)
	, _button_row (false, 12)
	, _reset (_ ("Reset"))
{
	for (const char* u : unit_names) {
		_units.append_text (_ (u));
	}
	_units.set_active (0);
	_plus.set_image (*Gtk::manage (new Gtk::Image (Gtk::Stock::ADD, Gtk::ICON_SIZE_BUTTON)));
	_minus.set_image (*Gtk::manage (new Gtk::Image (Gtk::Stock::REMOVE, Gtk::ICON_SIZE_BUTTON)));
	_bar.set_draw_value (false);
	_bar.set_name ("ProcessorControlSlider");
	_bar.set_size_request (-1, 25);
	_slider_row.pack_start (_bar, true, true);
	_slider_row.pack_start (_time, false, false, 6);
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
	pack_start (_slider_row, true, true);
	pack_start (_button_row, true, true);
	show_time ();
}

void
LatencyGUI::set_shown (samplecnt_t l)
{
	const bool was = _ignore_change;
	_ignore_change = true;
	_adjustment.set_value ((double) std::min (l, _sample_rate));
	_ignore_change = was;
	show_time ();
}

void
LatencyGUI::refresh ()
{
	samplecnt_t l = _insert->plugin_latency ();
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
	_insert->unset_user_latency ();
	set_shown (_insert->plugin_latency ());
}

void
LatencyGUI::finish ()
{
	show_time ();
	if (!_ignore_change) {
		_insert->set_user_latency ((samplecnt_t) _adjustment.get_value ());
	}
}

void
LatencyGUI::show_time ()
{
	_time.set_text (SORREL_UI_UTILS::samples_as_time_string ((int64_t) _adjustment.get_value (),
								 (float) _sample_rate, true));
}

void
LatencyGUI::change_latency_from_button (int direction)
{
	double step = 1.0;
	switch (_units.get_active_row_number ()) {
	case 1:
		step = (double) _sample_rate * 0.001;
		break;
	case 2:
		step = (double) _period_size;
		break;
	default:
		break;
	}
	const double v = _adjustment.get_value () + (direction > 0 ? step : -step);
	_adjustment.set_value (std::max (0.0, std::min ((double) _sample_rate, v)));
}

LatencyWindow::LatencyWindow (boost::shared_ptr<PluginInsert> pi, samplecnt_t sample_rate, samplecnt_t period_size)
	: SorrelWindow (_ ("Edit Latency"))
	, _gui (pi, sample_rate, period_size)
{
	add (_gui);
	_gui.show_all ();
}
