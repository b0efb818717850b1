/* PluginLoadStatsGui: how long one plug-in insert takes per cycle: the
 * minimum, maximum, average and standard deviation as text and as a bar
 * against the cycle's time budget, fetched once a second while updating,
 * and a Reset that starts the insert's gathering afresh.
 *
 * GUI thread only. */
#pragma once

#include <cstdint>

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
