/* The registry of named toolkit actions, by group and name, and the UI
 * manager that turns a menu definition into menus.
 *
 * Groups are created under an owner (the key bindings they serve) and put
 * into the UI manager, so a menu definition names their actions; an
 * action's path is "group/name". GUI thread only; registration allocates.
 */
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include <glibmm/refptr.h>
#include <gtkmm/action.h>
#include <gtkmm/actiongroup.h>
#include <gtkmm/radioaction.h>
#include <gtkmm/toggleaction.h>
#include <gtkmm/uimanager.h>

namespace Guikit {
class Bindings;
}

namespace ActionManager {

class MissingActionException : public std::runtime_error
{
public:
	explicit MissingActionException (std::string const& path)
		: std::runtime_error ("missing action: " + path)
		, missing_action_name (path)
	{
	}
	~MissingActionException () throw () {}
	std::string missing_action_name;
};

typedef std::vector<Glib::RefPtr<Gtk::Action>> ActionList;

/* makes the UI manager; call once before any group is created */
void init ();
extern Glib::RefPtr<Gtk::UIManager> ui_manager;
/* shown for an action without a key */
extern std::string unbound_string;

Glib::RefPtr<Gtk::ActionGroup> create_action_group (Guikit::Bindings* owner, std::string const& name);
Glib::RefPtr<Gtk::ActionGroup> get_action_group (std::string const& name);
/* the owner a group was created with, or none */
Guikit::Bindings* group_owner (std::string const& name);

Glib::RefPtr<Gtk::Action> register_action (Glib::RefPtr<Gtk::ActionGroup> group, std::string const& name,
					   std::string const& label, sigc::slot<void> const& slot);
/* a menu: a label, no slot */
Glib::RefPtr<Gtk::Action> register_action (Glib::RefPtr<Gtk::ActionGroup> group, std::string const& name,
					   std::string const& label);
Glib::RefPtr<Gtk::Action> register_toggle_action (Glib::RefPtr<Gtk::ActionGroup> group, std::string const& name,
						  std::string const& label, sigc::slot<void> const& slot);
Glib::RefPtr<Gtk::Action> register_radio_action (Glib::RefPtr<Gtk::ActionGroup> group,
						 Gtk::RadioAction::Group& radio_group, std::string const& name,
						 std::string const& label, sigc::slot<void> const& slot);
/* the slot gets the action and the value it was registered with */
Glib::RefPtr<Gtk::Action> register_radio_action (Glib::RefPtr<Gtk::ActionGroup> group,
						 Gtk::RadioAction::Group& radio_group, std::string const& name,
						 std::string const& label,
						 sigc::slot<void, Glib::RefPtr<Gtk::Action> const&, int> const& slot,
						 int value);

/* path is "group/name"; with or_die a missing action throws. The forms
 * taking two texts have overloads for literals: a literal name would
 * otherwise convert to the bool of the path form. */
Glib::RefPtr<Gtk::Action> get_action (std::string const& path, bool or_die = true);
/* whether an action of that group and name was registered: for any
 * thread, where the actions themselves are out of reach */
bool known_action (std::string const& group, std::string const& name);
Glib::RefPtr<Gtk::Action> get_action (std::string const& group, std::string const& name, bool or_die = true);
Glib::RefPtr<Gtk::ToggleAction> get_toggle_action (std::string const& group, std::string const& name,
						   bool or_die = true);
inline Glib::RefPtr<Gtk::Action>
get_action (char const* group, char const* name, bool or_die = true)
{
	return get_action (std::string (group), std::string (name), or_die);
}
inline Glib::RefPtr<Gtk::ToggleAction>
get_toggle_action (char const* group, char const* name, bool or_die = true)
{
	return get_toggle_action (std::string (group), std::string (name), or_die);
}
Glib::RefPtr<Gtk::RadioAction> get_radio_action (std::string const& group, std::string const& name, bool or_die = true);

void set_sensitive (ActionList const&, bool);
void set_sensitive (Glib::RefPtr<Gtk::ActionGroup>, bool);

void do_action (std::string const& group, std::string const& name);
void set_toggleaction_state (std::string const& group, std::string const& name, bool);
void uncheck_toggleaction (std::string const& path);

/* the interface lock: every sensitive action is made insensitive, and
 * exactly those are made sensitive again */
void disable_active_actions ();
void enable_active_actions ();

/* one entry per registered action, groups by name, actions by name; keys
 * are the bound key of the action in its group's owner (unbound_string
 * when none) */
void get_all_actions (std::vector<std::string>& paths, std::vector<std::string>& labels,
		      std::vector<std::string>& tooltips, std::vector<std::string>& keys, ActionList& actions);

/* the widget the loaded menu definition built for a UI path, or none */
Gtk::Widget* get_widget (std::string const& path);

/* forget every group; for tests and program end */
void clear ();

} // namespace ActionManager
