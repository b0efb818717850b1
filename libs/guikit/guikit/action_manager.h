/* The registry of named toolkit actions, by group and name.
 *
 * Groups are created under an owner (the key bindings they serve); an
 * action's path is "group/name". GUI thread only; registration allocates.
 */
#pragma once

#include <stdexcept>
#include <string>

#include <glibmm/refptr.h>
#include <gtkmm/action.h>
#include <gtkmm/actiongroup.h>
#include <gtkmm/toggleaction.h>

namespace Guikit {
class Bindings;
}

namespace ActionManager {

class MissingActionException : public std::runtime_error
{
  public:
	explicit MissingActionException (std::string const& path)
		: std::runtime_error ("missing action: " + path), missing_action_name (path) {}
	~MissingActionException () throw () {}
	std::string missing_action_name;
};

Glib::RefPtr<Gtk::ActionGroup> create_action_group (Guikit::Bindings* owner, std::string const& name);
Glib::RefPtr<Gtk::ActionGroup> get_action_group (std::string const& name);

Glib::RefPtr<Gtk::Action> register_action (Glib::RefPtr<Gtk::ActionGroup> group, std::string const& name,
                                           std::string const& label, sigc::slot<void> const& slot);
Glib::RefPtr<Gtk::Action> register_toggle_action (Glib::RefPtr<Gtk::ActionGroup> group, std::string const& name,
                                                  std::string const& label, sigc::slot<void> const& slot);

/* path is "group/name"; with or_die a missing action throws */
Glib::RefPtr<Gtk::Action>       get_action (std::string const& path, bool or_die = true);
Glib::RefPtr<Gtk::Action>       get_action (std::string const& group, std::string const& name, bool or_die = true);
Glib::RefPtr<Gtk::ToggleAction> get_toggle_action (std::string const& group, std::string const& name,
                                                   bool or_die = true);

/* forget every group; for tests and program end */
void clear ();

} // namespace ActionManager
