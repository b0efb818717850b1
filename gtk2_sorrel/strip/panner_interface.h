/* PannerInterface: the base of the one-dimensional panner widgets (mono
 * and stereo). It holds the panner shell and the engine panner it shows,
 * the position control and its binding, the send-drawing flag and the one
 * numeric editor that may be open, and gives the widgets the edit click,
 * the drag's state, the release that ends a drag or resets, the bypassed
 * tooltip and the focus handling on crossing.
 * PannerEditor: the base of their numeric editor dialogs: a table of two
 * spin rows in percent that follows the panner's controls.
 *
 * GUI thread only. */
#pragma once

#include <initializer_list>
#include <string>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <gtkmm/drawingarea.h>
#include <gtkmm/spinbutton.h>

#include "config/sorrel_dialog.h"

#include "controls/binding_proxy.h"
#include "guikit/persistent_tooltip.h"
#include "kiln/controllable.h"
#include "kiln/destructible.h"
#include "kiln/scoped_connections.h"
#include "sorrel/automation_control.h"

namespace SORREL {
class Panner;
class PannerShell;
} // namespace SORREL

class PannerInterface;

/* not modal; "Close" and the window's close only hide it */
class PannerEditor : public SorrelDialog
{
public:
	PannerEditor (std::string const& title, PannerInterface*);
	~PannerEditor () override {}

	virtual void update_editor () = 0;
	void panner_going_away () { panner_widget = 0; }

protected:
	/* the two rows "first %" and "second %" */
	void add_rows (char const* first, Gtk::SpinButton&, char const* second, Gtk::SpinButton&);
	/* follows the controls and the panner's going away, then shows */
	void follow (std::initializer_list<boost::shared_ptr<SORREL::AutomationControl>>);

	PannerInterface* panner_widget;
	bool ignore_changes;
	Kiln::ScopedConnectionList panner_connections;
};

/* stays up while its panner is dragged */
class PannerPersistentTooltip : public Guikit::PersistentTooltip
{
public:
	explicit PannerPersistentTooltip (Gtk::Widget* target);
	void target_start_drag () { drag_in_progress = true; }
	void target_stop_drag () { drag_in_progress = false; }
	bool dragging () const override { return drag_in_progress; }

private:
	bool drag_in_progress;
};

class PannerInterface : public Gtk::DrawingArea, public Kiln::Destructible
{
public:
	explicit PannerInterface (boost::shared_ptr<SORREL::PannerShell>);
	~PannerInterface () override;

	boost::shared_ptr<SORREL::Panner> get_panner () const { return panner; }
	boost::shared_ptr<SORREL::AutomationControl> get_position_controllable () const { return position_ctrl; }
	void set_send_drawing_mode (bool);
	bool send_drawing_mode () const { return send_mode; }
	/* refreshes the tooltip text and the picture */
	void value_change ();
	/* opens a new numeric editor in place of the previous one */
	void edit ();
	PannerEditor* current_editor_window () const { return current_editor; }

	/* the drag in progress, as the tooltip is told of it */
	bool dragging () const { return tooltip.dragging (); }
	std::string const& tooltip_text () const { return tooltip.tip (); }

protected:
	bool on_button_press_event (GdkEventButton*) override;
	bool on_button_release_event (GdkEventButton*) override;
	bool on_key_release_event (GdkEventKey*) override;
	bool on_enter_notify_event (GdkEventCrossing*) override;
	bool on_leave_notify_event (GdkEventCrossing*) override;

	/* "bypassed", or the widget's read-out of its values */
	void set_tooltip ();
	virtual std::string value_tip () const = 0;
	boost::weak_ptr<Kiln::Controllable> proxy_controllable () const;
	virtual PannerEditor* editor () = 0;
	/* the theme's colours, again when they change */
	virtual void set_colors () = 0;
	/* a drag of button 1 ended without the reset modifier */
	virtual void drag_ended () = 0;
	/* takes the new pannable's other controls and follows them */
	virtual void pannable_controls () {}

	bool bypassed () const;
	void set_position (double);
	/* redraws and retips when the control changes */
	void follow (boost::shared_ptr<SORREL::AutomationControl> const&);
	/* the press starts afresh at x */
	void start_press (double x);
	/* no drag, no detent */
	virtual void stop_drag ();
	/* the bypassed widget lets go of a drag; true while one goes on */
	bool motion_drags ();

	void target_start_drag () { tooltip.target_start_drag (); }
	void target_stop_drag () { tooltip.target_stop_drag (); }

	boost::shared_ptr<SORREL::PannerShell> shell;
	boost::shared_ptr<SORREL::Panner> panner;
	boost::shared_ptr<SORREL::AutomationControl> position_ctrl;
	PannerPersistentTooltip tooltip;
	bool send_mode;
	PannerEditor* current_editor;
	Kiln::ScopedConnectionList value_connections;
	Kiln::ScopedConnectionList shell_connections;
	SorrelWidgets::BindingProxy position_binding;
	int last_x;
	double detent_accum;
	bool in_detent;
	bool in_drag;

private:
	void pannable_handler ();
};

/* the steps of keys and scroll notches: a 180th of the range with the
 * primary modifier, five of them without */
double panner_step (guint modifier_state);
