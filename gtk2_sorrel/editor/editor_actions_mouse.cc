/* The "MouseMode" action group: one radio action per mouse mode and the
 * smart mode's toggle; their handlers are the mouse modes' own. */
#include "editor/editor.h"
#include "editor/editor_toolbar.h"
#include "editor/mouse_modes.h"

#include <gtkmm/radioaction.h>
#include <gtkmm/toggleaction.h>

#include "guikit/action_manager.h"

#include "config/actions.h"
#include "config/i18n.h"

using namespace Editing;

void
Editor::register_mouse_mode_actions ()
{
	using namespace ActionManager;
	MouseModes& mm (*_mouse_modes);
	Glib::RefPtr<Gtk::ActionGroup> g = create_action_group (key_bindings, "MouseMode");
	register_toggle_action (g, "set-mouse-mode-object-range", _ ("Smart Mode"),
				sigc::mem_fun (mm, &MouseModes::object_range_toggled));
	Gtk::RadioAction::Group modes;
	for (MouseModes::ModeAction const& m : MouseModes::mode_actions) {
		register_radio_action (g, modes, m.name, _ (m.label),
				       sigc::bind (sigc::mem_fun (mm, &MouseModes::mode_toggled), m.mode));
	}
	register_action (editor_action_group, "step-mouse-mode", _ ("Step Mouse Mode"),
			 sigc::bind (sigc::mem_fun (*this, &Editor::step_mouse_mode), true));
	/* the saved mode is the active one from the start */
	if (Glib::RefPtr<Gtk::ToggleAction> a =
		    Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (mm.mode_action (mm.mode ()))) {
		a->set_active (true);
	}
	_toolbar->bind_mouse_mode_buttons ();
}
