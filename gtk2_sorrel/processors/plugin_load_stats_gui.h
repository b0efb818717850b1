/* PluginLoadStatsGui: how long one plug-in insert takes per cycle: the
 * minimum, maximum, average and standard deviation as text and as a bar
 * against the cycle's time budget, fetched once a second while updating,
 * and a Reset that starts the insert's gathering afresh.
 *
 * GUI thread only. */
#pragma once

#include <cstdint>
#include <string>

#include <boost/shared_ptr.hpp>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/table.h>

#include "controls/sorrel_button.h"

namespace SORREL {
class PluginInsert;
}

class PluginLoadStatsGui : public Gtk::Table
{
public:
	PluginLoadStatsGui (boost::shared_ptr<SORREL::PluginInsert>);
	~PluginLoadStatsGui ();

	void start_updating ();
	void stop_updating ();
	void update_cpu_label ();
	void clear_stats ();

	/* for sorting and the tests: the last fetch, or -1 / 0 without one */
	double avg_load_key () const { return _valid ? _avg_us : -1.0; }
	uint64_t max_load_key () const { return _valid ? _max_us : 0; }
	Gtk::Label& min_label () { return _min_label; }
	Gtk::Label& avg_label () { return _avg_label; }
	Gtk::DrawingArea& bar_area () { return _bar_area; }

	/* where a time in milliseconds lies on a bar w pixels wide for a cycle
	 * of budget_ms, and the bar's eight ticks */
	struct Scale {
		Scale (double budget_ms, double w);
		double pos (double ms) const;
		double tick_value (int i) const;
		int tick_x (int i) const;
		std::string tick_text (int i) const;
		double budget, e, l, w;
	};
	/* the bar's top and bottom for an area of the given height */
	static void bar_geometry (int height, int& y0, int& y1);

private:
	boost::shared_ptr<SORREL::PluginInsert> _insert;
	sigc::connection _update_connection;
	Gtk::Label _min_label;
	Gtk::Label _max_label;
	Gtk::Label _avg_label;
	Gtk::Label _dev_label;
	SorrelWidgets::SorrelButton _reset_button;
	Gtk::DrawingArea _bar_area;
	uint64_t _min_us;
	uint64_t _max_us;
	double _avg_us;
	double _dev_us;
	bool _valid;

	bool draw_bar (GdkEventExpose*);
};
