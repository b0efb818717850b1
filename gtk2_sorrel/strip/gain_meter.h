/* GainMeterBase: the widgets through which one gain control is read and
 * set and one engine peak meter watched: a fader, a gain entry in dB (a
 * factor for MIDI), a peak-hold display, a level meter with its scale and
 * tick areas, the meter-point button and menu and the automation-state
 * button and menu. It wires them and packs none; GainMeter packs them
 * into the fader-and-meter column of mixer strips.
 *
 * Every fader gesture (a drag, a wheel step, a double click) and every
 * typed gain is one undo step of the session.
 *
 * GUI thread only; engine signals arrive through the GUI event loop with
 * an invalidation record for the widget. */
#pragma once

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <gtkmm/adjustment.h>
#include <gtkmm/alignment.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/menu.h>
#include <sigc++/connection.h>
#include <sigc++/trackable.h>

#include "controls/focus_entry.h"
#include "controls/slider_controller.h"
#include "controls/sorrel_button.h"
#include "kiln/scoped_connections.h"
#include "kiln/signals.h"
#include "sorrel/automation_control.h"
#include "sorrel/automation_list.h"
#include "sorrel/chan_count.h"
#include "sorrel/config_types.h"
#include "sorrel/session_handle.h"

#include "config/editing.h"
#include "strip/level_meter.h"

namespace SORREL {
class Amp;
class AutomationControl;
class PeakMeter;
class Route;
class RouteGroup;
class Session;
} // namespace SORREL

/* a finished gain gesture or typed gain as one step of the session's undo
 * history; a change that ends where it began leaves none */
void record_gain_change (SORREL::Session&, boost::shared_ptr<SORREL::AutomationControl>, double from, double to);

class GainMeterBase : public SORREL::SessionHandlePtr, public virtual sigc::trackable
{
public:
	GainMeterBase (SORREL::Session*, bool horizontal, int fader_length, int fader_girth);
	virtual ~GainMeterBase ();

	/* a gain control with every meter, for the route; both null
	 * unbinds. The amp that applies the gain is that of the delivery
	 * shown (the route's main outputs or a send): its channels choose
	 * the fader's scale (more MIDI than audio channels a factor 0 .. 2)
	 * and follow its configuration; without an amp the scale stays the
	 * audio one */
	virtual void set_controls (boost::shared_ptr<SORREL::Route>, boost::shared_ptr<SORREL::PeakMeter>,
				   boost::shared_ptr<SORREL::Amp>, boost::shared_ptr<SORREL::AutomationControl>);
	/* a gain without an amp of its own (a VCA master's) */
	void set_controls (boost::shared_ptr<SORREL::Route> r, boost::shared_ptr<SORREL::PeakMeter> pm,
			   boost::shared_ptr<SORREL::AutomationControl> c)
	{
		set_controls (r, pm, boost::shared_ptr<SORREL::Amp> (), c);
	}
	boost::shared_ptr<SORREL::Amp> amp () const { return _amp; }
	boost::shared_ptr<SORREL::PeakMeter> peak_meter () const { return _meter; }

	void update_meters ();
	virtual void setup_meters (int len = 0);
	virtual void hide_all_meters ();
	void set_width (Width, int len = 0);
	Width width () const { return _width; }
	void set_fader_name (char const*);
	void set_meter_strip_name (char const*);

	void show_gain ();
	void effective_gain_display ();
	void reset_peak_display ();
	void reset_route_peak_display (SORREL::Route*);
	void reset_group_peak_display (SORREL::RouteGroup*);
	boost::shared_ptr<SORREL::AutomationControl> get_controllable () const { return _control; }
	SORREL::ChanCount meter_channels () const;
	virtual void redraw_metrics ();

	static std::string meterpt_string (SORREL::MeterPoint);
	static std::string astate_string (SORREL::AutoState);
	static std::string short_astate_string (SORREL::AutoState);

	void set_meter_point (SORREL::Route&, SORREL::MeterPoint);
	void set_route_group_meter_point (SORREL::Route&, SORREL::MeterPoint);

	/* an automation state for every bound gain meter */
	static sigc::signal<void, SORREL::AutoState> ChangeGainAutomationState;

	Kiln::Signal1<bool, GdkEventButton*> MeterButtonPressed;

	/* the widgets, for owners to pack and for the tests */
	SorrelWidgets::SliderController& fader () { return *_fader; }
	Gtk::Adjustment& gain_adjustment () { return _gain_adjustment; }
	SorrelWidgets::FocusEntry gain_display;
	SorrelWidgets::FocusEntry peak_display;
	Gtk::DrawingArea meter_metric_area;
	Gtk::DrawingArea meter_ticks1_area;
	Gtk::DrawingArea meter_ticks2_area;
	LevelMeterHBox& level_meter () { return *_level_meter; }
	SorrelWidgets::SorrelButton gain_automation_state_button;
	Gtk::Menu gain_astate_menu;
	SorrelWidgets::SorrelButton meter_point_button;
	Gtk::Menu meter_point_menu;
	float max_peak () const { return _max_peak; }
	SORREL::DataType data_type () const { return _data_type; }
	boost::shared_ptr<SORREL::Route> route () const { return _route; }

	/* handlers, reachable for the tests */
	void fader_moved ();
	void gain_activated ();
	bool gain_key_press (GdkEventKey*);
	bool gain_focused (GdkEventFocus*);
	void amp_start_touch ();
	void amp_stop_touch ();
	void gain_changed ();
	void setup_gain_adjustment ();
	void update_gain_sensitive ();
	void gain_automation_state_changed ();
	bool gain_automation_state_button_event (GdkEventButton*);
	void set_gain_astate (SORREL::AutoState);
	bool meter_press (GdkEventButton*);
	void meter_point_clicked (SORREL::MeterPoint);
	bool peak_button_press (GdkEventButton*);
	bool peak_button_release (GdkEventButton*);
	bool level_meter_button_press (GdkEventButton*);

protected:
	boost::shared_ptr<SORREL::Route> _route;
	boost::shared_ptr<SORREL::PeakMeter> _meter;
	boost::shared_ptr<SORREL::Amp> _amp;
	boost::shared_ptr<SORREL::AutomationControl> _control;
	std::vector<sigc::connection> _handler_connections;
	Kiln::ScopedConnectionList _model_connections;
	bool _ignore_changes;
	Gtk::Adjustment _gain_adjustment;
	SorrelWidgets::SliderController* _fader;
	LevelMeterHBox* _level_meter;
	Width _width;

private:
	static std::string _astate_string (SORREL::AutoState, bool shrt);
	void color_handler (bool);
	/* gain position <-> gain, by the configured top of the faders */
	static double max_gain ();
	/* the undo step of a gesture or a typed gain */
	void begin_gain_change ();
	void end_gain_change ();

	bool _apply_to_all;
	float _max_peak;
	int _meter_point_scope;
	SORREL::DataType _data_type;
	SORREL::ChanCount _previous_amp_channels;
	bool _have_previous_amp_channels;
	Kiln::ScopedConnection _level_meter_connection;
	/* the value a gesture began with, and whether one is open */
	double _gesture_from;
	bool _in_gesture;
};

class GainMeter : public GainMeterBase, public Gtk::VBox
{
public:
	GainMeter (SORREL::Session*, int fader_length);
	~GainMeter ();

	using GainMeterBase::set_controls;
	void set_controls (boost::shared_ptr<SORREL::Route>, boost::shared_ptr<SORREL::PeakMeter>,
			   boost::shared_ptr<SORREL::Amp>, boost::shared_ptr<SORREL::AutomationControl>) override;
	void setup_meters (int len = 0) override;
	void hide_all_meters () override;
	void redraw_metrics () override;

	int get_gm_width ();
	void meter_configuration_changed (SORREL::ChanCount);
	void route_active_changed ();

	bool meter_shown () const { return meter_hbox.get_parent () != 0; }
	std::vector<SORREL::DataType> const& data_types () const { return _types; }
	Gtk::HBox& entry_row () { return gain_display_box; }

protected:
	void on_style_changed (Glib::RefPtr<Gtk::Style> const&) override;

private:
	bool meter_metrics_expose (GdkEventExpose*);
	bool meter_ticks1_expose (GdkEventExpose*);
	bool meter_ticks2_expose (GdkEventExpose*);
	SORREL::MeterType shown_type (std::vector<SORREL::DataType>&) const;

	Gtk::HBox gain_display_box;
	Gtk::VBox fader_vbox;
	Gtk::HBox hbox;
	Gtk::HBox meter_hbox;
	Gtk::Alignment fader_alignment;
	Gtk::Alignment meter_alignment;
	std::vector<SORREL::DataType> _types;
};
