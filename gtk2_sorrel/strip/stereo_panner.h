/* StereoPanner: the drawn panner of a position and a width (the stereo
 * panner): two boxes "L" and "R" the width apart (one "M" at width 0,
 * swapped labels below it) under a position marker. The top band moves
 * the position, the rest the width. StereoPannerEditor: its numeric
 * editor, position and width in percent within the panner's limits.
 *
 * GUI thread only. */
#pragma once

#include <string>

#include <boost/shared_ptr.hpp>
#include <gtkmm/spinbutton.h>
#include <sigc++/signal.h>

#include "controls/binding_proxy.h"
#include "sorrel/automation_control.h"

#include "strip/panner_interface.h"

class StereoPanner : public PannerInterface
{
public:
	explicit StereoPanner (boost::shared_ptr<SORREL::PannerShell>);
	~StereoPanner () override;

	sigc::signal<void> PositionDragStarted;
	sigc::signal<void> PositionDragEnded;
	sigc::signal<void> WidthDragStarted;
	sigc::signal<void> WidthDragEnded;

	boost::shared_ptr<SORREL::AutomationControl> get_width_controllable () const { return width_ctrl; }

protected:
	bool on_button_press_event (GdkEventButton*) override;
	bool on_scroll_event (GdkEventScroll*) override;
	bool on_motion_notify_event (GdkEventMotion*) override;
	bool on_expose_event (GdkEventExpose*) override;
	bool on_key_press_event (GdkEventKey*) override;

	std::string value_tip () const override;
	PannerEditor* editor () override;
	void set_colors () override;
	void drag_ended () override;
	void pannable_controls () override;
	void stop_drag () override;

private:
	struct ColorSet {
		uint32_t outline, fill, text, background, rule;
	};
	static ColorSet colors[3];
	static bool have_colors;

	void set_width (double);
	/* the box side and the band heights of the present size */
	int step_down () const;
	int lr_box_size () const;

	boost::shared_ptr<SORREL::AutomationControl> width_ctrl;
	bool grab_position, grab_left, grab_right;
	SorrelWidgets::BindingProxy width_binding;
	bool last_drag_was_position;
};

class StereoPannerEditor : public PannerEditor
{
public:
	explicit StereoPannerEditor (StereoPanner*);

	void update_editor () override;
	Gtk::SpinButton& position () { return position_spin; }
	Gtk::SpinButton& width () { return width_spin; }

private:
	void position_changed ();
	void width_changed ();
	void set_position_range ();
	void set_width_range ();
	boost::shared_ptr<SORREL::AutomationControl> width_control () const;

	Gtk::SpinButton position_spin;
	Gtk::SpinButton width_spin;
};
