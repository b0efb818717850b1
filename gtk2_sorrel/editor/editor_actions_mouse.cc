/* The "MouseMode" action group: one radio action per mouse mode and the
 * smart mode's toggle, and the lookup of a mode's action. */
#include "editor/editor.h"
#include "editor/editor_toolbar.h"

#include <gtkmm/radioaction.h>
#include <gtkmm/toggleaction.h>

#include "guikit/action_manager.h"

#include "config/actions.h"
#include "config/i18n.h"

using namespace Editing;

namespace {

struct ModeAction {
	MouseMode mode;
	char const* name;
	char const* label;
};

ModeAction const mode_actions[] = {
	{ MouseObject, "set-mouse-mode-object", N_ ("Object Tool") },
	{ MouseRange, "set-mouse-mode-range", N_ ("Range Tool") },
	{ MouseCut, "set-mouse-mode-cut", N_ ("Cut Tool") },
	{ MouseTimeFX, "set-mouse-mode-timefx", N_ ("Time FX Tool") },
	{ MouseAudition, "set-mouse-mode-audition", N_ ("Audition Tool") },
	{ MouseDraw, "set-mouse-mode-draw", N_ ("Note Drawing Tool") },
	{ MouseContent, "set-mouse-mode-content", N_ ("Content Tool") },
};

} // namespace

void
Editor::register_mouse_mode_actions ()
{
	using namespace ActionManager;
	Glib::RefPtr<Gtk::ActionGroup> g = create_action_group (key_bindings, "MouseMode");
	register_toggle_action (g, "set-mouse-mode-object-range", _ ("Smart Mode"),
				sigc::mem_fun (*this, &Editor::mouse_mode_object_range_toggled));
	Gtk::RadioAction::Group modes;
	for (ModeAction const& m : mode_actions) {
		register_radio_action (g, modes, m.name, _ (m.label),
				       sigc::bind (sigc::mem_fun (*this, &Editor::mouse_mode_toggled), m.mode));
	}
	register_action (editor_action_group, "step-mouse-mode", _ ("Step Mouse Mode"),
			 sigc::bind (sigc::mem_fun (*this, &Editor::step_mouse_mode), true));
	/* the saved mode is the active one from the start */
	if (Glib::RefPtr<Gtk::ToggleAction> a =
		    Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (get_mouse_mode_action (_mouse_mode))) {
		a->set_active (true);
	}
	_toolbar->bind_mouse_mode_buttons ();
}

Glib::RefPtr<Gtk::Action>
Editor::get_mouse_mode_action (MouseMode m) const
{
	for (ModeAction const& a : mode_actions) {
		if (a.mode == m) {
			return ActionManager::get_action ("MouseMode", a.name, false);
		}
	}
	return Glib::RefPtr<Gtk::Action> ();
}
