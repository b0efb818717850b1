/* MouseModes: the editor's mouse mode and the smart mode's zone. The mode
 * decides what a press on the canvas does; in object mode with the smart
 * toggle on, the zone under the pointer (the upper half of a lane or a
 * region is range, the lower object) decides instead. A mode is chosen
 * through its radio action, whose handler carries the switch out: the
 * grid and snap of editing inside regions, the selection trimmed to what
 * the mode shows, the enter cursors. The editor makes and owns it and
 * forwards its mouse-mode calls here; the actions are registered in
 * editor_actions_mouse.cc. GUI thread only.
 */
#pragma once

#include <glibmm/refptr.h>
#include <sigc++/trackable.h>

#include "config/editing.h"

#include "editor/editor_component.h"

namespace Gtk {
class Action;
}

class MouseModes : public EditorComponent, public sigc::trackable
{
public:
	explicit MouseModes (Editor*);

	Editing::MouseMode mode () const { return _mouse_mode; }
	/* draw and content modes edit inside regions */
	bool internal_editing () const
	{
		return _mouse_mode == Editing::MouseDraw || _mouse_mode == Editing::MouseContent;
	}
	/* object mode with the range part of the smart mode on */
	bool smart_mode () const;
	int smart_mode_zone () const { return _smart_mode_zone; }
	/* the mode a press acts in: the smart-mode zone replaces object or range */
	Editing::MouseMode effective_mode () const;

	/* through the mode's action, whose handler is mode_toggled; force
	 * runs it for the active mode too */
	void set_mode (Editing::MouseMode, bool force = false);
	void mode_toggled (Editing::MouseMode);
	void step_mode (bool next);
	void object_range_toggled ();
	/* the smart-mode zone at the pointer's y on the canvas */
	void update_join_object_range_location (double y);
	/* trims the selection to what the mouse mode shows */
	void update_time_selection_display ();

	/* the "MouseMode" group's radio actions, one per mode */
	struct ModeAction {
		Editing::MouseMode mode;
		char const* name;
		char const* label;
	};
	static ModeAction const mode_actions[7];
	Glib::RefPtr<Gtk::Action> mode_action (Editing::MouseMode) const;

private:
	Editing::MouseMode _mouse_mode = Editing::MouseObject;
	int _smart_mode_zone = 0;
};
