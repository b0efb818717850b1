/*
 * Turns a plug-in insert's timing figures into four text values and a coloured bar. While
 * updating, a timer runs update_cpu_label, which stores the figures in microseconds, sets the
 * labels and queues a redraw; draw_bar then paints from those stored figures without fetching
 * again. Each expose builds a Scale from the current block size and sample rate, so a changed
 * cycle length shows at the next redraw. _valid links the two halves: while it is false the
 * figures are not drawn.
 */
#include "processors/plugin_load_stats_gui.h"

#include <algorithm>
#include <cmath>

#include <gdkmm/general.h>
#include <gtkmm/separator.h>

#include "kiln/compose.h"
#include "sorrel/audioengine.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/session.h"

#include "guikit/colors.h"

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
	// N_ only marks the titles for translation; the lookup happens through _() in the loop. Titles
	// and values must stay in the same order, since one index pairs them.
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
		// All four values share this table column, so the width requested on one label holds for
		// the whole column and the bar does not shift as digits change.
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
	// The first fetch is made at once, so that the labels need not wait for the first timer tick.
	// Pair each start with a stop: assigning the connection does not disconnect an earlier one.
	update_cpu_label ();
	_update_connection = Timers::second_connect (sigc::mem_fun (*this, &PluginLoadStatsGui::update_cpu_label));
}

void
PluginLoadStatsGui::stop_updating ()
{
	// Marks the stored figures as stale, so the sort keys fall back to their values for no data.
	_valid = false;
	_update_connection.disconnect ();
}

void
PluginLoadStatsGui::clear_stats ()
{
	// Clears the insert's figures only; the labels and the bar follow at the next fetch.
	_insert->clear_stats ();
}

void
PluginLoadStatsGui::update_cpu_label ()
{
	_valid = _insert->get_stats (_min_us, _max_us, _avg_us, _dev_us);
	if (_valid) {
		/* the extremes to 10 us, the mean and its spread to 1 us */
		_min_label.set_text (string_compose (_ ("%1 [ms]"), rint ((double) _min_us * 0.1) * 0.01));
		// Scaling by 0.1, rounding, then scaling by 0.01 keeps two decimals of a millisecond: 1234
		// us becomes 123, shown as 1.23. The average and deviation keep three.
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

// e sets how strongly the axis is bent: half the budget in milliseconds, but at least 1. l is the
// logarithm at the budget itself, which pos and tick_value both divide the axis by. A budget of 10
// ms gives e = 5 and l = ln 6, about 1.79.
PluginLoadStatsGui::Scale::Scale (double budget_ms, double width)
	: budget (budget_ms)
	, e (0.5 * budget_ms <= 1.0 ? 1.0 : 0.5 * budget_ms)
	, l (log1p (e))
	, w (width)
{
}

double
PluginLoadStatsGui::Scale::pos (double ms) const
{
	/* logarithmic: the budget lands on the eighth of nine ticks, overruns
	 * use the last ninth */
	return log1p (ms * e / budget) * (8.0 * w) / (9.0 * l);
}

double
PluginLoadStatsGui::Scale::tick_value (int i) const
{
	// The inverse of pos at i ninths of the width. With a 10 ms budget, tick 8 gives (6 - 1) * 10
	// / 5 = 10 ms and tick 4 gives (sqrt 6 - 1) * 2, about 2.9 ms.
	return (exp (i * l / 8.0) - 1.0) * budget / e;
}

int
PluginLoadStatsGui::Scale::tick_x (int i) const
{
	// The 2 is the bar's left margin, which pos leaves out and its callers add themselves.
	return (int) trunc (i * w / 9.0) + 2;
}

std::string
PluginLoadStatsGui::Scale::tick_text (int i) const
{
	double const v = tick_value (i);
	// One decimal above 10 ms, two up to it, to keep the tick labels short.
	double const m = v > 10 ? 10 : 100;
	return string_compose ("%1", rint (v * m) / m);
}

void
PluginLoadStatsGui::bar_geometry (int height, int& y0, int& y1)
{
	// Setting the lowest bit makes the top odd, clearing it makes the bottom even. A height of 32
	// gives y0 = 5 and y1 = (32 - 15) & ~1 = 16, which leaves the space below for the tick labels.
	y0 = (height / 7) | 1;
	y1 = (height - 3 * y0) & ~1;
}

static void
load_gradient_path (Cairo::RefPtr<Cairo::Context> const& cr, double w, double alpha)
{
	/* green up to two thirds of the bar, yellow, then red past the budget */
	Cairo::RefPtr<Cairo::LinearGradient> g = Cairo::LinearGradient::create (2, 0, w, 0);
	g->add_color_stop_rgba (0.0, 0, 1, 0, alpha);
	g->add_color_stop_rgba (2.0 / 3.0, 0, 1, 0, alpha);
	g->add_color_stop_rgba (13.0 / 18.0, 0.8, 0.8, 0, alpha);
	g->add_color_stop_rgba (5.0 / 6.0, 0.8, 0.8, 0, alpha);
	g->add_color_stop_rgba (8.0 / 9.0, 1, 0, 0, alpha);
	cr->set_source (g);
}

bool
PluginLoadStatsGui::draw_bar (GdkEventExpose* ev)
{
	Glib::RefPtr<Gdk::Window> win = _bar_area.get_window ();
	if (!win) {
		return true;
	}
	Cairo::RefPtr<Cairo::Context> cr = win->create_cairo_context ();
	if (ev) {
		cr->rectangle (ev->area.x, ev->area.y, ev->area.width, ev->area.height);
		cr->clip ();
	}
	int const W = _bar_area.get_width (), H = _bar_area.get_height ();
	int y0, y1;
	bar_geometry (H, y0, y1);
	int const hb = y1 - y0;
	// Two pixels stay free on either side of the bar.
	int const w = W - 4;

	AudioEngine* engine = AudioEngine::instance ();
	double const rate = _insert->session ().nominal_sample_rate ();
	// Without an engine the block counts as zero, which selects the 1 ms budget below.
	double const block = engine ? engine->samples_per_cycle () : 0;
	/* a budget of zero would make every position undefined */
	Scale const scale (rate > 0 && block > 0 ? 1000.0 * block / rate : 1.0, w);

	Gdk::Color const bg = get_style ()->get_bg (Gtk::STATE_NORMAL);
	Gdk::Color const fg = get_style ()->get_fg (Gtk::STATE_NORMAL);
	cr->rectangle (0, 0, W, H);
	Gdk::Cairo::set_source_color (cr, bg);
	cr->fill ();

	cr->save ();
	Guikit::rounded_rectangle (cr, 2, y0, w, hb, 7);
	cr->set_source_rgba (0, 0, 0, 1);
	cr->set_line_width (1);
	cr->stroke_preserve ();
	if (_valid) {
		// The whole bar gets a faint gradient, then the stretch from minimum to maximum is painted
		// over it in stronger colour. Clipping to the outline in between cuts off a maximum that
		// runs past the bar's end.
		load_gradient_path (cr, w, 0.2);
		cr->fill_preserve ();
		cr->clip ();
		double const lo = scale.pos (_min_us * 0.001), hi = scale.pos (_max_us * 0.001);
		Guikit::rounded_rectangle (cr, 2 + lo, y0, hi - lo, hb, 7);
		load_gradient_path (cr, w, 0.8);
		cr->fill ();
	} else {
		cr->set_source_rgba (0.4, 0.3, 0.1, 0.5);
		cr->fill ();
	}
	// Drops the clip, since the tick labels lie below the bar.
	cr->restore ();

	Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (get_pango_context ());
	cr->set_line_width (1);
	for (int i = 1; i <= 8; ++i) {
		int const x = scale.tick_x (i);
		cr->move_to (x - 0.5, y0);
		cr->line_to (x - 0.5, y1);
		cr->set_source_rgba (1, 1, 1, 1);
		cr->stroke ();
		layout->set_text (scale.tick_text (i));
		int tw, th;
		layout->get_pixel_size (tw, th);
		cr->move_to (x - tw / 2.0, y1 + 1);
		Gdk::Cairo::set_source_color (cr, fg);
		layout->show_in_cairo_context (cr);
	}
	{
		int tw, th;
		layout->set_text ("0");
		cr->move_to (3, y1 + 1);
		layout->show_in_cairo_context (cr);
		layout->set_text (_ ("[ms]"));
		layout->get_pixel_size (tw, th);
		cr->move_to (W - 3 - tw, y1 + 1);
		layout->show_in_cairo_context (cr);
	}

	if (_valid) {
		// Rounding and then adding 1.5 puts the one-pixel line on a pixel centre, as for the
		// ticks: the margin of 2 less one half.
		double const a = round (scale.pos (_avg_us * 0.001));
		double const mx = a + 1.5;
		// This end may be negative. With a 10 ms budget, -1 ms still has a finite position left of
		// the bar and is clipped, while -3 ms makes log1p's argument -1.5 and yields NaN, caught
		// by the isfinite test.
		double const lo = scale.pos ((_avg_us - _dev_us) * 0.001);
		double const hi = scale.pos ((_avg_us + _dev_us) * 0.001);
		cr->move_to (mx, y0 - 1);
		cr->line_to (mx - 5, y0 - 6);
		cr->line_to (mx + 5, y0 - 6);
		cr->close_path ();
		Gdk::Cairo::set_source_color (cr, fg);
		cr->fill ();

		cr->save ();
		Guikit::rounded_rectangle (cr, 2, y0, w, hb, 7);
		cr->clip ();
		std::vector<double> const dots = { 1, 2 };
		cr->set_dash (dots, 0);
		cr->set_line_cap (Cairo::LINE_CAP_ROUND);
		cr->set_line_width (1);
		cr->set_source_rgba (0, 0, 0, 1);
		cr->move_to (mx, y0 - 0.5);
		cr->line_to (mx, y1 + 0.5);
		cr->stroke ();
		// The whiskers below are solid lines, so the dots must end here.
		cr->unset_dash ();
		/* a spread below zero has no position: no whiskers then */
		if (std::isfinite (hi - lo) && hi - lo > 2) {
			cr->set_line_cap (Cairo::LINE_CAP_BUTT);
			double const ym = y0 + trunc (hb / 2) + 0.5;
			double const q = trunc (hb / 4);
			double const xa = floor (2 + lo), xb = ceil (2 + hi);
			cr->move_to (xa, ym);
			cr->line_to (xb, ym);
			cr->move_to (xa - 0.5, ym - q);
			cr->line_to (xa - 0.5, ym + q);
			cr->move_to (xb - 0.5, ym - q);
			cr->line_to (xb - 0.5, ym + q);
			cr->stroke ();
		}
		cr->restore ();
	}
	return true;
}
