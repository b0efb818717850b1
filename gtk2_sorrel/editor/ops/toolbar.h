/* The toolbar's commands: the edit point and the edit mode as their
 * selectors and actions choose them, the selectors' menus, and the small
 * ways in which scripts and actions reach the editor by name. GUI thread
 * only. */
#pragma once

#include <string>

#include <glibmm/refptr.h>

#include "sorrel/types.h"

#include "config/editing.h"

class EditorContext;
class XMLNode;

namespace Gtk {
class MenuItem;
class RadioAction;
} // namespace Gtk

/* the action that chooses it, null for none (a missing one is reported) */
Glib::RefPtr<Gtk::RadioAction> edit_point_action (Editing::EditPoint);
void edit_point_selection_done (EditorContext&, Editing::EditPoint);
/* the radio action's toggle: only the one that became active counts */
void edit_point_chosen (EditorContext&, Editing::EditPoint);
/* the marker is never the edit point: playhead and mouse alternate */
void cycle_edit_point (EditorContext&, bool with_marker);

/* the edit mode lives in the engine's configuration, not the editor */
void set_edit_mode (SORREL::EditMode);
void edit_mode_selection_done (SORREL::EditMode);
/* Slide, Ripple, Lock in turn; Splice goes on to Lock */
void cycle_edit_mode ();

void build_edit_point_menu (EditorContext&);
void build_edit_mode_menu (EditorContext&);

/* activates the action; nothing without a session, a missing one is
 * reported on the console */
void access_action (EditorContext&, std::string const& group, std::string const& name);
void set_toggleaction (std::string const& group, std::string const& name, bool);
/* null for a name the group "Editor" does not hold */
Gtk::MenuItem* action_menu_item (EditorContext&, std::string const& name);
void trigger_script (int n);
/* a new node "Buttons" when the settings have none */
XMLNode button_settings ();
