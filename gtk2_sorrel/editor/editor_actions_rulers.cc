/* The "Rulers" action group, one toggle per time bar, and the marker
 * lines' toggle and the numbered marks' locate actions. */
#include "editor/editor.h"
#include "editor/editor_ruler_bars.h"
#include "editor/marker_display.h"
#include "editor/ops/rulers.h"
#include "editor/time_bars.h"

#include <gtkmm/toggleaction.h>

#include "guikit/action_manager.h"
#include "kiln/compose.h"

#include "config/actions.h"
#include "config/i18n.h"

using namespace EditorRulers;

void
Editor::register_ruler_actions ()
{
	Glib::RefPtr<Gtk::ActionGroup> g = ActionManager::create_action_group (key_bindings, "Rulers");
	_time_bars->layout_suppressed () = true;
	for (Bar const& b : bars) {
		ActionManager::register_toggle_action (g, b.action, _ (b.label),
						       [this] () { toggle_ruler_visibility (*this); });
		ActionManager::get_toggle_action ("Rulers", b.action)->set_active (b.initial);
	}
	_time_bars->layout_suppressed () = false;
	if (_time_bars->ruler (TimecodeRulerItem)) {
		update_ruler_visibility ();
	}

	/* the location markers' lines and the numbered marks */
	Glib::RefPtr<Gtk::ActionGroup> e = editor_action_group;
	ActionManager::register_toggle_action (e, "show-marker-lines", _ ("Show Marker Lines"),
					       sigc::mem_fun (*_markers, &MarkerDisplay::toggle_marker_lines));
	for (int n = 1; n <= 9; ++n) {
		ActionManager::register_action (e, string_compose ("goto-mark-%1", n),
						string_compose (_ ("Locate to Mark %1"), n),
						sigc::bind (sigc::mem_fun (*this, &Editor::goto_nth_marker), n - 1));
	}
}
