/* Mix-ins of widgets: one that follows a related toolkit action, and one
 * that tracks whether its window is visible on screen.
 *
 * GUI thread only; no blocking.
 */
#pragma once

#include <glibmm/refptr.h>
#include <gtkmm/action.h>
#include <gtkmm/window.h>
#include <sigc++/trackable.h>

namespace Guikit {

class Activatable
{
public:
	virtual ~Activatable () {}

	/* The new action is referenced before the old one is dropped, so
	 * setting the action already held keeps it alive. */
	virtual void set_related_action (Glib::RefPtr<Gtk::Action> a) { related_action = a; }

	Glib::RefPtr<Gtk::Action> get_related_action () const { return related_action; }

protected:
	Glib::RefPtr<Gtk::Action> related_action;
};

class VisibilityTracker : public virtual sigc::trackable
{
public:
	explicit VisibilityTracker (Gtk::Window&);
	virtual ~VisibilityTracker () {}

	/* show when hidden or obscured, hide when fully visible */
	void cycle_visibility ();

	bool fully_visible () const;
	bool not_visible () const;
	bool partially_visible () const;

	Gtk::Window& window () const { return _window; }

	static void set_use_window_manager_visibility (bool);
	static bool use_window_manager_visibility () { return _use_window_manager_visibility; }

private:
	Gtk::Window& _window;
	GdkVisibilityState _visibility;

	bool handle_visibility_notify_event (GdkEventVisibility*);

	static bool _use_window_manager_visibility;
};

} // namespace Guikit
