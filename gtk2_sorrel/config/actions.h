/* The program's additions to the action registry: the lists of actions
 * whose sensitivity follows the session, the engine, the transport,
 * recording or a selection (filled while actions are registered, switched
 * as a whole); the two families that keep a toggle action and a boolean
 * configuration variable in step; and loading the menu definition.
 *
 * GUI thread only. The lists are plain globals; they hold a reference to
 * each action until the program ends.
 */
#pragma once

#include <string>

#include "guikit/action_manager.h"

class UIConfiguration;

namespace SORREL {
class RCConfiguration;
}

namespace ActionManager {

extern ActionList session_sensitive_actions;
extern ActionList write_sensitive_actions;
extern ActionList rec_sensitive_actions;
extern ActionList transport_sensitive_actions;
extern ActionList engine_sensitive_actions;
extern ActionList engine_opposite_sensitive_actions;
extern ActionList range_sensitive_actions;
extern ActionList route_selection_sensitive_actions;
extern ActionList track_selection_sensitive_actions;
extern ActionList bus_selection_sensitive_actions;
extern ActionList vca_selection_sensitive_actions;
extern ActionList stripable_selection_sensitive_actions;
extern ActionList time_selection_sensitive_actions;
extern ActionList line_selection_sensitive_actions;
extern ActionList point_selection_sensitive_actions;
extern ActionList playlist_selection_sensitive_actions;
extern ActionList region_list_selection_sensitive_actions;
extern ActionList plugin_selection_sensitive_actions;
extern ActionList mouse_edit_point_requires_canvas_actions;

/* From a toggle action's slot: writes the variable when it differs from
 * the action's new state. The action must be registered. */
void toggle_config_state (std::string const& group, std::string const& action, bool (UIConfiguration::*set) (bool),
			  bool (UIConfiguration::*get) (void) const);
void toggle_config_state (std::string const& group, std::string const& action,
			  bool (SORREL::RCConfiguration::*set) (bool),
			  bool (SORREL::RCConfiguration::*get) (void) const);
void toggle_config_state_foo (std::string const& group, std::string const& action, sigc::slot<bool, bool> set,
			      sigc::slot<bool> get);

/* From a configuration change: sets the toggle action's state when it
 * differs from the variable. Unknown names and plain actions are left. */
void map_some_state (std::string const& group, std::string const& action, bool (UIConfiguration::*get) () const);
void map_some_state (std::string const& group, std::string const& action,
		     bool (SORREL::RCConfiguration::*get) () const);
void map_some_state (std::string const& group, std::string const& action, sigc::slot<bool> get);

/* Finds the menu definition in the configuration search path and loads
 * it into the UI manager; ends the process with status 1 when it cannot. */
void load_menus (std::string const& menus_file);
/* load_menus without ending the process: 0, or -1 after the messages.
 * A damaged file (the user's own, as a rule) gives way to the next of
 * that name in the search path, and menus_problem says so for the user
 * to be shown ("" when the first file loaded). */
int try_load_menus (std::string const& menus_file);
extern std::string menus_problem;

} // namespace ActionManager
