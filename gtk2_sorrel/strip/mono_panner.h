/* MonoPanner: the drawn panner of one position (the mono and the balance
 * panner): an "L" and an "R" box with a marker above, dragged, stepped
 * with keys and the wheel, snapped by double-clicks, reset with the
 * tertiary modifier. It writes the pannable's azimuth and follows it.
 * MonoPannerEditor: its numeric editor, left and right in percent.
 *
 * GUI thread only. */
#pragma once

#include <boost/shared_ptr.hpp>
#include <gtkmm/spinbutton.h>
#include <sigc++/signal.h>

#include "controls/binding_proxy.h"
#include "kiln/scoped_connections.h"
#include "sorrel/automation_control.h"

#include "strip/panner_interface.h"

namespace SORREL {
class PannerShell;
}

class MonoPanner : public PannerInterface
{
public:
	explicit MonoPanner (boost::shared_ptr<SORREL::PannerShell>);
	~MonoPanner () override;

	sigc::signal<void> DragStarted;
	sigc::signal<void> DragEnded;

	boost::shared_ptr<SORREL::AutomationControl> get_position_controllable () const { return position_ctrl; }

protected:
	bool on_button_press_event (GdkEventButton*) override;
	bool on_button_release_event (GdkEventButton*) override;
	bool on_scroll_event (GdkEventScroll*) override;
	bool on_motion_notify_event (GdkEventMotion*) override;
	bool on_expose_event (GdkEventExpose*) override;
	bool on_key_press_event (GdkEventKey*) override;

	void set_tooltip () override;
	boost::weak_ptr<Kiln::Controllable> proxy_controllable () const override;
	PannerEditor* editor () override;

private:
	struct ColorSet {
		uint32_t outline, fill, text, background, position_outline, position_fill;
	};
	static ColorSet colors;
	static bool have_colors;
	static void set_colors ();

	void bypass_handler () { queue_draw (); }
	void pannable_handler ();
	void set_position (double);
	bool bypassed () const;

	boost::shared_ptr<SORREL::PannerShell> shell;
	boost::shared_ptr<SORREL::AutomationControl> position_ctrl;
	Kiln::ScopedConnectionList value_connections;
	Kiln::ScopedConnectionList shell_connections;
	int last_x;
	double detent_accum;
	bool in_detent;
	SorrelWidgets::BindingProxy position_binding;
	bool in_drag;
};

class MonoPannerEditor : public PannerEditor
{
public:
	explicit MonoPannerEditor (MonoPanner*);

	void update_editor ();
	void panner_going_away () { panner_widget = 0; }
	Gtk::SpinButton& left () { return left_spin; }
	Gtk::SpinButton& right () { return right_spin; }

private:
	void left_changed ();
	void right_changed ();

	MonoPanner* panner_widget;
	Gtk::SpinButton left_spin;
	Gtk::SpinButton right_spin;
	bool ignore_changes;
	Kiln::ScopedConnectionList panner_connections;
};
