/* Playhead following: the follow and stationary-playhead settings and
 * their actions; the periodic update that acts on them is the
 * PlayheadTracker's. */
#include <gtkmm/toggleaction.h>

#include "guikit/action_manager.h"

#include "editor/editor.h"
#include "editor/ops/follow.h"

void
Editor::set_follow_playhead (bool yn, bool catch_up)
{
	if (_follow_playhead == yn) {
		return;
	}
	_follow_playhead = yn;
	if (yn && catch_up) {
		reset_x_origin_to_follow_playhead (*this);
	}
	instant_save ();
}

void
Editor::follow_playhead_toggled ()
{
	if (Glib::RefPtr<Gtk::ToggleAction> t =
		    ActionManager::get_toggle_action ("Editor", "toggle-follow-playhead", false)) {
		set_follow_playhead (t->get_active (), true);
	}
}

void
Editor::toggle_follow_playhead ()
{
	::toggle_follow_playhead ();
}

void
Editor::set_stationary_playhead (bool yn)
{
	if (_stationary_playhead == yn) {
		return;
	}
	_stationary_playhead = yn;
	instant_save ();
}

void
Editor::stationary_playhead_toggled ()
{
	if (Glib::RefPtr<Gtk::ToggleAction> t =
		    ActionManager::get_toggle_action ("Editor", "toggle-stationary-playhead", false)) {
		set_stationary_playhead (t->get_active ());
	}
}

void
Editor::toggle_stationary_playhead ()
{
	::toggle_stationary_playhead ();
}
