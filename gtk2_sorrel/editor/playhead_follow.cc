/*
 * Keeps two flags in step with their toggle actions: each handler reads its action's state and
 * hands it to the setter, which returns at once on an unchanged value and otherwise stores it and
 * saves the editor's state.
 */
#include "editor/playhead_follow.h"

#include <gtkmm/toggleaction.h>

#include "guikit/action_manager.h"

#include "editor/editor.h"
#include "editor/ops/follow.h"

PlayheadFollow::PlayheadFollow (Editor* e)
	: EditorComponent (e)
{
}

void
PlayheadFollow::set_follow (bool yn, bool catch_up)
{
	if (_follow_playhead == yn) {
		return;
	}
	// Stored before the catch-up scroll, so whatever reads follow() during it sees the new value.
	_follow_playhead = yn;
	if (yn && catch_up) {
		reset_x_origin_to_follow_playhead (*_editor);
	}
	_editor->instant_save ();
}

void
PlayheadFollow::follow_toggled ()
{
	if (Glib::RefPtr<Gtk::ToggleAction> t =
		    ActionManager::get_toggle_action ("Editor", "toggle-follow-playhead", false)) {
		set_follow (t->get_active (), true);
	}
}

void
PlayheadFollow::set_stationary (bool yn)
{
	if (_stationary_playhead == yn) {
		return;
	}
	_stationary_playhead = yn;
	_editor->instant_save ();
}

void
PlayheadFollow::stationary_toggled ()
{
	if (Glib::RefPtr<Gtk::ToggleAction> t =
		    ActionManager::get_toggle_action ("Editor", "toggle-stationary-playhead", false)) {
		set_stationary (t->get_active ());
	}
}
