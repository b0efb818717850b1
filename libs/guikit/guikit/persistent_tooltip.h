/* PersistentTooltip: a tooltip in a window of its own, under its target
 * widget. It comes up a moment after the pointer enters the target and
 * goes when it leaves; a draggable one stays up from a button-1 press on
 * the target until the release, wherever the pointer goes, so a value
 * being dragged stays readable. Subclasses that know better when a drag
 * lasts override dragging ().
 *
 * GUI thread only. */
#pragma once

#include <string>

#include <gtkmm/label.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>
#include <sigc++/connection.h>
#include <sigc++/trackable.h>

namespace Guikit {

class PersistentTooltip : public sigc::trackable
{
public:
	PersistentTooltip (Gtk::Widget* target, bool draggable = false, int margin_y = 0);
	virtual ~PersistentTooltip ();

	void set_tip (std::string const&);
	std::string const& tip () const { return _tip; }
	/* shown now */
	bool showing () const { return _window && _window->is_visible (); }
	void show ();
	void hide ();

	/* a button-1 drag of the target is under way */
	virtual bool dragging () const { return _maybe_dragging; }

	/* how long the pointer rests on the target before the tip shows */
	static const int delay_ms = 500;

private:
	bool enter (GdkEventCrossing*);
	bool leave (GdkEventCrossing*);
	bool press (GdkEventButton*);
	bool release (GdkEventButton*);
	bool timeout ();
	void place ();

	Gtk::Widget* _target;
	Gtk::Window* _window;
	Gtk::Label* _label;
	bool _draggable;
	int _margin_y;
	bool _maybe_dragging;
	bool _inside;
	sigc::connection _timeout;
	std::string _tip;
};

} // namespace Guikit
