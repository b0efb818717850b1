#include "guikit/action_manager.h"

#include <map>

namespace ActionManager {

namespace {

struct Group {
	Guikit::Bindings*              owner;
	Glib::RefPtr<Gtk::ActionGroup> group;
};

std::map<std::string, Group>&
groups ()
{
	static std::map<std::string, Group> g;
	return g;
}

} // namespace

Glib::RefPtr<Gtk::ActionGroup>
create_action_group (Guikit::Bindings* owner, std::string const& name)
{
	std::map<std::string, Group>::iterator i = groups ().find (name);
	if (i != groups ().end ()) {
		return i->second.group;
	}
	Group g;
	g.owner = owner;
	g.group = Gtk::ActionGroup::create (name);
	groups ()[name] = g;
	return g.group;
}

Glib::RefPtr<Gtk::ActionGroup>
get_action_group (std::string const& name)
{
	std::map<std::string, Group>::iterator i = groups ().find (name);
	if (i == groups ().end ()) {
		return Glib::RefPtr<Gtk::ActionGroup> ();
	}
	return i->second.group;
}

Glib::RefPtr<Gtk::Action>
register_action (Glib::RefPtr<Gtk::ActionGroup> group, std::string const& name, std::string const& label,
                 sigc::slot<void> const& slot)
{
	Glib::RefPtr<Gtk::Action> act = Gtk::Action::create (name, label);
	group->add (act, slot);
	return act;
}

Glib::RefPtr<Gtk::Action>
register_toggle_action (Glib::RefPtr<Gtk::ActionGroup> group, std::string const& name, std::string const& label,
                        sigc::slot<void> const& slot)
{
	Glib::RefPtr<Gtk::ToggleAction> act = Gtk::ToggleAction::create (name, label);
	group->add (act, slot);
	return act;
}

Glib::RefPtr<Gtk::Action>
get_action (std::string const& group, std::string const& name, bool or_die)
{
	Glib::RefPtr<Gtk::ActionGroup> g = get_action_group (group);
	Glib::RefPtr<Gtk::Action>      act;
	if (g) {
		act = g->get_action (name);
	}
	if (!act && or_die) {
		throw MissingActionException (group + "/" + name);
	}
	return act;
}

Glib::RefPtr<Gtk::Action>
get_action (std::string const& path, bool or_die)
{
	std::string::size_type slash = path.find ('/');
	if (slash == std::string::npos) {
		if (or_die) {
			throw MissingActionException (path);
		}
		return Glib::RefPtr<Gtk::Action> ();
	}
	return get_action (path.substr (0, slash), path.substr (slash + 1), or_die);
}

Glib::RefPtr<Gtk::ToggleAction>
get_toggle_action (std::string const& group, std::string const& name, bool or_die)
{
	Glib::RefPtr<Gtk::Action> act = get_action (group, name, or_die);
	return Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (act);
}

void
clear ()
{
	groups ().clear ();
}

} // namespace ActionManager
