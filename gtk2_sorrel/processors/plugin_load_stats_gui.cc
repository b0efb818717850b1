#include "processors/plugin_load_stats_gui.h"

#include <algorithm>
#include <cmath>

#include <gtkmm/separator.h>

#include "kiln/compose.h"
#include "sorrel/audioengine.h"
#include "sorrel/plugin_insert.h"

#include "config/i18n.h"
#include "config/timers.h"

using namespace SORREL;

PluginLoadStatsGui::PluginLoadStatsGui (boost::shared_ptr<PluginInsert> pi)
	: Gtk::Table (1, 1, false)
	, _insert (pi)
	, _reset_button (_ ("Reset"))
	, _min_us (0)
	, _max_us (0)
	, _avg_us (0)
	, _dev_us (0)
	, _valid (false)
{
	char const* const titles[] = { N_ ("Minimum"), N_ ("Maximum"), N_ ("Average"), N_ ("Std.Dev") };
	Gtk::Label* values[] = { &_min_label, &_max_label, &_avg_label, &_dev_label };
	for (int i = 0; i < 4; ++i) {
		Gtk::Label* t = Gtk::manage (new Gtk::Label (_ (titles[i])));
		t->set_alignment (1.0, 0.5);
		values[i]->set_alignment (1.0, 0.5);
		attach (*t, 0, 1, i, i + 1, Gtk::FILL, Gtk::SHRINK, 2, 0);
		attach (*values[i], 1, 2, i, i + 1, Gtk::FILL, Gtk::SHRINK, 2, 0);
	}
	{
		/* wide enough for the widest value the column shows */
		int tw, th;
		_dev_label.create_pango_layout (string_compose (_ ("%1 [ms]"), 99.123))->get_pixel_size (tw, th);
		_dev_label.set_size_request (tw, -1);
	}
	attach (*Gtk::manage (new Gtk::VSeparator), 2, 3, 0, 4, Gtk::FILL, Gtk::FILL, 4, 0);
	_bar_area.set_size_request (360, 32);
	attach (_bar_area, 3, 4, 0, 4, Gtk::EXPAND | Gtk::FILL, Gtk::FILL, 4, 4);
	_reset_button.set_name ("generic button");
	attach (_reset_button, 4, 5, 2, 4, Gtk::FILL, Gtk::SHRINK, 0, 0);
	_reset_button.signal_clicked.connect (sigc::mem_fun (*this, &PluginLoadStatsGui::clear_stats));
	_bar_area.signal_expose_event ().connect (sigc::mem_fun (*this, &PluginLoadStatsGui::draw_bar));
}

PluginLoadStatsGui::~PluginLoadStatsGui ()
{
	_update_connection.disconnect ();
}

void
PluginLoadStatsGui::start_updating ()
{
	update_cpu_label ();
	_update_connection = Timers::second_connect (sigc::mem_fun (*this, &PluginLoadStatsGui::update_cpu_label));
}

void
PluginLoadStatsGui::stop_updating ()
{
	_valid = false;
	_update_connection.disconnect ();
}

void
PluginLoadStatsGui::clear_stats ()
{
	_insert->clear_stats ();
}

void
PluginLoadStatsGui::update_cpu_label ()
{
	_valid = _insert->get_stats (_min_us, _max_us, _avg_us, _dev_us);
	if (_valid) {
		/* the extremes to 10 us, the mean and its spread to 1 us */
		_min_label.set_text (string_compose (_ ("%1 [ms]"), rint ((double) _min_us * 0.1) * 0.01));
		_max_label.set_text (string_compose (_ ("%1 [ms]"), rint ((double) _max_us * 0.1) * 0.01));
		_avg_label.set_text (string_compose (_ ("%1 [ms]"), rint (_avg_us) * 0.001));
		_dev_label.set_text (string_compose (_ ("%1 [ms]"), rint (_dev_us) * 0.001));
	} else {
		for (Gtk::Label* l : { &_min_label, &_max_label, &_avg_label, &_dev_label }) {
			l->set_text ("-");
		}
	}
	_bar_area.queue_draw ();
}

bool
PluginLoadStatsGui::draw_bar (GdkEventExpose*)
{
	Glib::RefPtr<Gdk::Window> win = _bar_area.get_window ();
	if (!win) {
		return true;
	}
	Cairo::RefPtr<Cairo::Context> cr = win->create_cairo_context ();
	double const w = _bar_area.get_width (), h = _bar_area.get_height ();
	cr->rectangle (0, 0, w, h);
	cr->set_source_rgb (0.1, 0.1, 0.1);
	cr->fill ();
	AudioEngine* e = AudioEngine::instance ();
	double const budget =
		e && e->sample_rate () > 0 ? 1e6 * e->samples_per_cycle () / (double) e->sample_rate () : 0;
	if (!_valid || budget <= 0) {
		return true;
	}
	/* the spread from minimum to maximum, the average across it */
	double const x0 = w * std::min (1.0, _min_us / budget), x1 = w * std::min (1.0, _max_us / budget);
	cr->rectangle (x0, h * 0.25, std::max (1.0, x1 - x0), h * 0.5);
	cr->set_source_rgb (0.3, 0.6, 0.3);
	cr->fill ();
	double const xa = w * std::min (1.0, _avg_us / budget);
	cr->rectangle (xa - 1, 0, 2, h);
	cr->set_source_rgb (0.9, 0.9, 0.9);
	cr->fill ();
	return true;
}
