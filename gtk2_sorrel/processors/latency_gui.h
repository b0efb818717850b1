/* LatencyGUI: the latency a plug-in insert reports, as the user states it
 * in place of the plug-in's own: a slider in samples with the value as a
 * time, buttons that step it by a sample, a millisecond or a period, and
 * "Reset" back to the plug-in's latency. LatencyWindow ("Edit Latency")
 * holds one for an insert.
 *
 * GUI thread only. */
#pragma once

#include <boost/shared_ptr.hpp>
#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/scale.h>

#include "sorrel/types.h"

#include "config/sorrel_window.h"

namespace SORREL {
class PluginInsert;
}

class LatencyGUI : public Gtk::VBox
{
public:
	LatencyGUI (boost::shared_ptr<SORREL::PluginInsert>, SORREL::samplecnt_t sample_rate,
		    SORREL::samplecnt_t period_size);

	/* shows the latency in force now */
	void refresh ();
	void reset ();
	void change_latency_from_button (int direction);

	Gtk::Adjustment& adjustment () { return _adjustment; }
	Gtk::Button& minus_button () { return _minus; }
	Gtk::Button& plus_button () { return _plus; }
	Gtk::Button& reset_button () { return _reset; }
	Gtk::ComboBoxText& units () { return _units; }
	Gtk::Label& time_label () { return _time; }

private:
	boost::shared_ptr<SORREL::PluginInsert> _insert;
	SORREL::samplecnt_t _sample_rate;
	SORREL::samplecnt_t _period_size;
	bool _ignore_change = false;
	Gtk::Adjustment _adjustment;
	Gtk::HScale _bar;
	Gtk::Label _time;
	Gtk::HBox _slider_row;
	Gtk::HBox _button_row;
	Gtk::Button _minus;
	Gtk::Button _plus;
	Gtk::Button _reset;
	Gtk::ComboBoxText _units;

	void finish ();
	void show_time ();
	void set_shown (SORREL::samplecnt_t);
};

class LatencyWindow : public SorrelWindow
{
public:
	LatencyWindow (boost::shared_ptr<SORREL::PluginInsert>, SORREL::samplecnt_t sample_rate,
		       SORREL::samplecnt_t period_size);
	LatencyGUI& gui () { return _gui; }

private:
	LatencyGUI _gui;
};
