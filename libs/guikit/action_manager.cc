/*
 * Keeps one table of named action groups and hands out their actions by group and name or by a
 * "group/name" path. Registering adds the action to its GTK group and its path to a second set
 * guarded by a mutex; known_action () reads only that set, so it can be called from another
 * thread, while the group table has no lock. init () has to run before groups are created, because
 * a group is handed to the UI manager only at its creation.
 */
#include "guikit/action_manager.h"

#include <map>
#include <mutex>
#include <set>

#include "guikit/bindings.h"

namespace ActionManager {

Glib::RefPtr<Gtk::UIManager> ui_manager;
std::string unbound_string = "--";

namespace {

// The owner is a plain pointer that is not freed here and may be null; get_all_actions () asks it
// for key bindings.
struct Group {
	Guikit::Bindings* owner;
	Glib::RefPtr<Gtk::ActionGroup> group;
};

std::map<std::string, Group>&
groups ()
{
	// Made on the first call, so static initialisation order does not matter to callers.
	static std::map<std::string, Group> g;
	return g;
}

/* the registered actions' paths, read from any thread */
std::mutex known_lock;
// Returns the bare set: the caller must hold known_lock for as long as it uses it.
std::set<std::string>&
known ()
{
	static std::set<std::string> k;
	return k;
}

void
remember (Glib::RefPtr<Gtk::ActionGroup> const& group, std::string const& name)
{
	std::lock_guard<std::mutex> lm (known_lock);
	known ().insert (group->get_name () + "/" + name);
}

/* what disable_active_actions switched off, so only those come back */
ActionList&
disabled_actions ()
{
	static ActionList l;
	return l;
}

} // namespace

void
init ()
{
	if (!ui_manager) {
		ui_manager = Gtk::UIManager::create ();
		/* keys reach actions through the binding sets alone; the
		 * accelerators only label the menu items */
		ui_manager->get_accel_group ()->signal_accel_activate ().connect (
			[] (const Glib::RefPtr<Glib::Object>&, guint, Gdk::ModifierType) { return true; }, false);
	}
}

// An existing name gives back the first group, and the owner passed this time is ignored.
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
	if (ui_manager) {
		ui_manager->insert_action_group (g.group);
	}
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

Guikit::Bindings*
group_owner (std::string const& name)
{
	std::map<std::string, Group>::iterator i = groups ().find (name);
	return i == groups ().end () ? 0 : i->second.owner;
}

Glib::RefPtr<Gtk::Action>
register_action (Glib::RefPtr<Gtk::ActionGroup> group, std::string const& name, std::string const& label,
		 sigc::slot<void> const& slot)
{
	Glib::RefPtr<Gtk::Action> act = Gtk::Action::create (name, label);
	group->add (act, slot);
	remember (group, name);
	return act;
}

Glib::RefPtr<Gtk::Action>
register_action (Glib::RefPtr<Gtk::ActionGroup> group, std::string const& name, std::string const& label)
{
	Glib::RefPtr<Gtk::Action> act = Gtk::Action::create (name, label);
	group->add (act);
	remember (group, name);
	return act;
}

Glib::RefPtr<Gtk::Action>
register_toggle_action (Glib::RefPtr<Gtk::ActionGroup> group, std::string const& name, std::string const& label,
			sigc::slot<void> const& slot)
{
	Glib::RefPtr<Gtk::ToggleAction> act = Gtk::ToggleAction::create (name, label);
	group->add (act, slot);
	remember (group, name);
	return act;
}

// radio_group is updated by each creation, so passing the same variable again joins the next
// action to the group.
Glib::RefPtr<Gtk::Action>
register_radio_action (Glib::RefPtr<Gtk::ActionGroup> group, Gtk::RadioAction::Group& radio_group,
		       std::string const& name, std::string const& label, sigc::slot<void> const& slot)
{
	Glib::RefPtr<Gtk::RadioAction> act = Gtk::RadioAction::create (radio_group, name, label);
	group->add (act, slot);
	remember (group, name);
	return act;
}

Glib::RefPtr<Gtk::Action>
register_radio_action (Glib::RefPtr<Gtk::ActionGroup> group, Gtk::RadioAction::Group& radio_group,
		       std::string const& name, std::string const& label,
		       sigc::slot<void, Glib::RefPtr<Gtk::Action> const&, int> const& slot, int value)
{
	Glib::RefPtr<Gtk::RadioAction> act = Gtk::RadioAction::create (radio_group, name, label);
	act->property_value () = value;
	// The slot takes a Gtk::Action handle, so the upcast copy is bound, and the value with it; the
	// signal itself passes no arguments.
	Glib::RefPtr<Gtk::Action> base = act;
	group->add (act, sigc::bind (slot, base, value));
	remember (group, name);
	return act;
}

// A null result stands for an unknown group as well as an unknown name; with or_die both throw.
Glib::RefPtr<Gtk::Action>
get_action (std::string const& group, std::string const& name, bool or_die)
{
	Glib::RefPtr<Gtk::ActionGroup> g = get_action_group (group);
	Glib::RefPtr<Gtk::Action> act;
	if (g) {
		act = g->get_action (name);
	}
	if (!act && or_die) {
		throw MissingActionException (group + "/" + name);
	}
	return act;
}

bool
known_action (std::string const& group, std::string const& name)
{
	std::lock_guard<std::mutex> lm (known_lock);
	return known ().count (group + "/" + name) > 0;
}

// Splits at the first slash: "Editor/zoom/in" looks for "zoom/in" in group "Editor". A path with
// no slash counts as missing.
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

// or_die covers a missing action only; one that exists but is no toggle gives null through the
// cast.
Glib::RefPtr<Gtk::ToggleAction>
get_toggle_action (std::string const& group, std::string const& name, bool or_die)
{
	Glib::RefPtr<Gtk::Action> act = get_action (group, name, or_die);
	return Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (act);
}

Glib::RefPtr<Gtk::RadioAction>
get_radio_action (std::string const& group, std::string const& name, bool or_die)
{
	return Glib::RefPtr<Gtk::RadioAction>::cast_dynamic (get_action (group, name, or_die));
}

void
set_sensitive (ActionList const& actions, bool yn)
{
	for (ActionList::const_iterator i = actions.begin (); i != actions.end (); ++i) {
		(*i)->set_sensitive (yn);
	}
}

void
set_sensitive (Glib::RefPtr<Gtk::ActionGroup> group, bool yn)
{
	/* each action, not the group: a group made insensitive would keep an
	 * action insensitive that is made sensitive on its own afterwards */
	if (group) {
		for (Glib::RefPtr<Gtk::Action> const& a : group->get_actions ()) {
			a->set_sensitive (yn);
		}
	}
}

void
do_action (std::string const& group, std::string const& name)
{
	Glib::RefPtr<Gtk::Action> act = get_action (group, name, false);
	if (act) {
		act->activate ();
	}
}

// GTK activates the toggle only if yn differs from its present state; an unknown or non-toggle
// action is passed over.
void
set_toggleaction_state (std::string const& group, std::string const& name, bool yn)
{
	Glib::RefPtr<Gtk::ToggleAction> tact = get_toggle_action (group, name, false);
	if (tact) {
		tact->set_active (yn);
	}
}

void
uncheck_toggleaction (std::string const& path)
{
	Glib::RefPtr<Gtk::ToggleAction> tact = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (get_action (path, false));
	if (tact) {
		tact->set_active (false);
	}
}

// Actions already insensitive are not recorded, so they stay off later. A second call finds the
// first call's actions insensitive and adds no duplicates.
void
disable_active_actions ()
{
	for (std::map<std::string, Group>::iterator g = groups ().begin (); g != groups ().end (); ++g) {
		std::vector<Glib::RefPtr<Gtk::Action>> acts = g->second.group->get_actions ();
		for (size_t i = 0; i < acts.size (); ++i) {
			if (acts[i]->get_sensitive ()) {
				acts[i]->set_sensitive (false);
				disabled_actions ().push_back (acts[i]);
			}
		}
	}
}

// The list is emptied, so a second call changes nothing; until then it keeps its actions alive.
void
enable_active_actions ()
{
	set_sensitive (disabled_actions (), true);
	disabled_actions ().clear ();
}

// Appends to five parallel vectors without clearing them: one index describes one action
// throughout. Groups come in name order, and by_name sorts the actions inside a group.
void
get_all_actions (std::vector<std::string>& paths, std::vector<std::string>& labels, std::vector<std::string>& tooltips,
		 std::vector<std::string>& keys, ActionList& actions)
{
	for (std::map<std::string, Group>::iterator g = groups ().begin (); g != groups ().end (); ++g) {
		std::vector<Glib::RefPtr<Gtk::Action>> acts = g->second.group->get_actions ();
		std::map<std::string, Glib::RefPtr<Gtk::Action>> by_name;
		for (size_t i = 0; i < acts.size (); ++i) {
			by_name[acts[i]->get_name ()] = acts[i];
		}
		for (std::map<std::string, Glib::RefPtr<Gtk::Action>>::iterator a = by_name.begin ();
		     a != by_name.end (); ++a) {
			paths.push_back (g->first + "/" + a->first);
			labels.push_back (a->second->get_label ());
			tooltips.push_back (a->second->get_tooltip ());
			std::string key = unbound_string;
			if (Guikit::Bindings* b = g->second.owner) {
				// paths.back () is the path pushed just above; a null key leaves the unbound text
				// in place.
				Guikit::KeyboardKey k = b->get_binding_for_action (paths.back ());
				if (k != Guikit::KeyboardKey::null_key ()) {
					key = k.display_label ();
				}
			}
			keys.push_back (key);
			actions.push_back (a->second);
		}
	}
}

Gtk::Widget*
get_widget (std::string const& path)
{
	if (!ui_manager) {
		return 0;
	}
	return ui_manager->get_widget (path);
}

// Groups leave the UI manager before the table forgets them. The manager itself stays, so groups
// can be created again without init ().
void
clear ()
{
	for (std::map<std::string, Group>::iterator g = groups ().begin (); g != groups ().end (); ++g) {
		if (ui_manager) {
			ui_manager->remove_action_group (g->second.group);
		}
	}
	groups ().clear ();
	disabled_actions ().clear ();
	std::lock_guard<std::mutex> lm (known_lock);
	known ().clear ();
}

} // namespace ActionManager
