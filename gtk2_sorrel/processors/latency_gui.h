/* LatencyGUI: the latency a plug-in insert reports, as the user states it
 * in place of the plug-in's own: a slider in samples with the value as a
 * time, buttons that step it by a sample, a millisecond or a period, and
 * "Reset" back to the plug-in's latency. LatencyWindow ("Edit Latency")
 * holds one for an insert. LatencyBarController is the bar, and
 * LatencyGUIControllable the controllable that a bar needs.
 *
 * GUI thread only. */
#pragma once

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>

#include "kiln/controllable.h"

#include "sorrel/types.h"

#include "config/sorrel_window.h"
#include "controls/slider_controller.h"

namespace SORREL {
class PluginInsert;
}

class LatencyGUI;

/* The controllable the bar asks for: the adjustment's own value and
 * bounds, the interface value being the sample count itself. */
class LatencyGUIControllable : public Kiln::Controllable
{
public:
	explicit LatencyGUIControllable (LatencyGUI* g)
		: Kiln::Controllable ("ignoreMe")
		, _latency_gui (g)
	{
	}

	void set_value (double, GroupControlDisposition) override;
	double get_value () const override;
	double internal_to_interface (double i, bool) const override { return i; }
	double interface_to_internal (double i, bool) const override { return i; }
	double lower () const override;
	double upper () const override;

private:
	LatencyGUI* _latency_gui;
};

/* the bar, labelled with its value as a time */
class LatencyBarController : public SorrelWidgets::BarController
{
public:
	LatencyBarController (Gtk::Adjustment&, LatencyGUI*);
	std::string get_label (double&) override;

private:
	LatencyGUI* _latency_gui;
};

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
	LatencyBarController& bar () { return _bar; }
	Gtk::Button& minus_button () { return _minus; }
	Gtk::Button& plus_button () { return _plus; }
	Gtk::Button& reset_button () { return _reset; }
	Gtk::ComboBoxText& units () { return _units; }
	SORREL::samplecnt_t sample_rate () const { return _sample_rate; }

	/* the step units' texts, translated once for every editor */
	static std::vector<std::string> unit_strings;

private:
	boost::shared_ptr<SORREL::PluginInsert> _insert;
	SORREL::samplecnt_t _sample_rate;
	SORREL::samplecnt_t _period_size;
	bool _ignore_change = false;
	Gtk::Adjustment _adjustment;
	LatencyBarController _bar;
	Gtk::HBox _slider_row;
	Gtk::HBox _button_row;
	Gtk::Button _minus;
	Gtk::Button _plus;
	Gtk::Button _reset;
	Gtk::ComboBoxText _units;

	void finish ();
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
