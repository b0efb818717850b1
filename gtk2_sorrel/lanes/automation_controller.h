/* AutomationController: one engine automation control shown and set by an
 * inner widget (a button for switches, a knob, or a bar that prints the
 * control's value), kept in step with the control both ways on the
 * control's interface scale; the user's gestures are touches of the
 * control, and the widget is greyed out while the control's list plays.
 * The bar of a frequency or a note has a right-click menu that halves or
 * doubles it, sets it to a number of beats or to a note from a keyboard.
 *
 * AutomationBarController: the bar form, labelled with the control's text
 * of its value.
 *
 * GUI thread only; the control's signals reach it through the GUI event
 * loop. */
#pragma once

#include <boost/shared_ptr.hpp>
#include <gtkmm/adjustment.h>
#include <gtkmm/alignment.h>

#include "controls/slider_controller.h"
#include "kiln/signals.h"
#include "sorrel/automation_control.h"
#include "tessera/parameter.h"

class AutomationBarController : public SorrelWidgets::BarController
{
public:
	AutomationBarController (boost::shared_ptr<SORREL::AutomationControl>, Gtk::Adjustment*);
	std::string get_label (double& xpos) override;

private:
	boost::shared_ptr<SORREL::AutomationControl> _control;
};

class AutomationController : public Gtk::Alignment
{
public:
	static boost::shared_ptr<AutomationController> create (Tessera::Parameter const&,
							       SORREL::ParameterDescriptor const&,
							       boost::shared_ptr<SORREL::AutomationControl>,
							       bool use_knob);
	AutomationController (boost::shared_ptr<SORREL::AutomationControl>, Gtk::Adjustment*, bool use_knob);
	~AutomationController () override;

	Gtk::Widget* get_widget () { return _widget; }
	Gtk::Adjustment* get_adjustment () { return _adjustment; }
	boost::shared_ptr<SORREL::AutomationControl> control () const { return _control; }

	void display_effective_value ();
	void value_adjusted ();
	void start_touch ();
	void end_touch ();
	void automation_state_changed ();
	void disable_vertical_scroll ();
	void stop_updating () { _refresh_connection.disconnect (); }
	/* the control is going away: the widget no longer follows it */
	void stop_following ();

	/* the bar's menu for frequencies and notes; values are kept in the
	 * control's range */
	void set_ratio (double ratio);
	void set_freq_beats (double beats);
	void run_note_select_dialog ();

private:
	bool button_press (GdkEventButton*);
	bool button_release (GdkEventButton*);
	bool on_button_release (GdkEventButton*);
	void set_clamped (double);
	double when () const;
	/* the bar's text from the control's value as it is now */
	void refresh_label ();

	Gtk::Widget* _widget;
	boost::shared_ptr<SORREL::AutomationControl> _control;
	Gtk::Adjustment* _adjustment;
	sigc::connection _refresh_connection;
	Kiln::ScopedConnectionList _control_connections;
	bool _suppress_echo;
	bool _in_gesture;
};
