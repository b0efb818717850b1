/*
 * Tracks how much of a window can be seen and switches it between shown and hidden. Visibility
 * events store the latest state, and the query methods combine it with whether the window is
 * mapped. A static flag, shared by all trackers, decides whether fully_visible and not_visible
 * heed that state or the mapping alone.
 */
#include "guikit/activatable.h"

namespace Guikit {

bool VisibilityTracker::_use_window_manager_visibility = true;

VisibilityTracker::VisibilityTracker (Gtk::Window& win)
	: _window (win)
	, _visibility (GDK_VISIBILITY_FULLY_OBSCURED)
{
	_window.add_events (Gdk::VISIBILITY_NOTIFY_MASK);
	_window.signal_visibility_notify_event ().connect (
		sigc::mem_fun (*this, &VisibilityTracker::handle_visibility_notify_event));
}

void
VisibilityTracker::set_use_window_manager_visibility (bool yn)
{
	_use_window_manager_visibility = yn;
}

bool
VisibilityTracker::handle_visibility_notify_event (GdkEventVisibility* ev)
{
	_visibility = ev->state;
	// Returning false lets other handlers see the event too.
	return false;
}

bool
VisibilityTracker::fully_visible () const
{
	if (_use_window_manager_visibility) {
		return _window.is_mapped () && _visibility == GDK_VISIBILITY_UNOBSCURED;
	}
	return _window.is_mapped ();
}

bool
VisibilityTracker::not_visible () const
{
	if (_use_window_manager_visibility) {
		return !_window.is_mapped () || _visibility == GDK_VISIBILITY_FULLY_OBSCURED;
	}
	return !_window.is_mapped ();
}

bool
VisibilityTracker::partially_visible () const
{
	return _window.is_mapped () && _visibility == GDK_VISIBILITY_PARTIAL;
}

void
VisibilityTracker::cycle_visibility ()
{
	// With the flag on, a mapped but partly covered window is not fully visible, so it is raised
	// rather than hidden.
	if (fully_visible ()) {
		_window.hide ();
	} else {
		_window.present ();
	}
}

} // namespace Guikit
