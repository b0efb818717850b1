/* PannerInterface: the base of the one-dimensional panner widgets (mono
 * and stereo). It holds the engine panner it shows, the send-drawing
 * flag and the one numeric editor that may be open, and gives both
 * widgets the edit click and the focus handling on crossing.
 * PannerEditor: the base of their numeric editor dialogs.
 *
 * GUI thread only. */
#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <gtkmm/drawingarea.h>

#include "config/sorrel_dialog.h"

#include "guikit/persistent_tooltip.h"
#include "kiln/controllable.h"
#include "kiln/destructible.h"

namespace SORREL {
class Panner;
}

/* not modal; "Close" and the window's close only hide it */
class PannerEditor : public SorrelDialog
{
public:
	explicit PannerEditor (std::string const& title);
	~PannerEditor () override {}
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
	explicit PannerInterface (boost::shared_ptr<SORREL::Panner>);
	~PannerInterface () override;

	boost::shared_ptr<SORREL::Panner> get_panner () const { return panner; }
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

	virtual void set_tooltip () = 0;
	virtual boost::weak_ptr<Kiln::Controllable> proxy_controllable () const = 0;
	virtual PannerEditor* editor () = 0;

	void target_start_drag () { tooltip.target_start_drag (); }
	void target_stop_drag () { tooltip.target_stop_drag (); }

	boost::shared_ptr<SORREL::Panner> panner;
	PannerPersistentTooltip tooltip;
	bool send_mode;
	PannerEditor* current_editor;
};

/* the steps of keys and scroll notches: a 180th of the range with the
 * primary modifier, five of them without */
double panner_step (guint modifier_state);
