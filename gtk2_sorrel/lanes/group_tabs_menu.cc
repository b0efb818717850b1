/* GroupTabs: the group menu and the commands on route groups, their
 * routes and VCA masters that it offers. */
#include "lanes/group_tabs.h"

#include <algorithm>

#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/separatormenuitem.h>

#include "kiln/compose.h"
#include "sorrel/io.h"
#include "sorrel/presentation_info.h"
#include "sorrel/route.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/session_route_groups.h"
#include "sorrel/session_routes.h"
#include "sorrel/solo_control.h"
#include "sorrel/track.h"
#include "sorrel/vca.h"
#include "sorrel/vca_manager.h"

#include "config/i18n.h"

using namespace SORREL;

namespace {

// The items are managed: the menu they are appended to owns them, so deleting the top menu in
// get_menu frees the items and submenus with it.
Gtk::MenuItem*
append_item (Gtk::Menu* m, std::string const& label, sigc::slot<void> const& op)
{
	Gtk::MenuItem* mi = Gtk::manage (new Gtk::MenuItem (label));
	mi->signal_activate ().connect (op);
	m->append (*mi);
	return mi;
}

void
append_separator (Gtk::Menu* m)
{
	m->append (*Gtk::manage (new Gtk::SeparatorMenuItem));
}

Gtk::Menu*
append_submenu (Gtk::Menu* m, std::string const& label)
{
	Gtk::MenuItem* mi = Gtk::manage (new Gtk::MenuItem (label));
	Gtk::Menu* sub = Gtk::manage (new Gtk::Menu);
	sub->set_name ("SorrelContextMenu");
	mi->set_submenu (*sub);
	m->append (*mi);
	return sub;
}

std::string
vca_label (VCA const& v)
{
	// An unnamed VCA with number 3 is shown as VCA 3.
	return v.name ().empty () ? string_compose ("VCA %1", v.number ()) : v.name ();
}

/* a group whose routes could all feed a new bus: no mix bus among them
 * and no MIDI leaving any of them */
bool
can_feed_a_bus (RouteGroup const& g)
{
	// One unsuitable route rules out the whole group. An empty group passes, and a route without
	// an output passes the MIDI test.
	for (auto const& r : g.route_list ()) {
		if (r->mix_bus_number () != 0 || (r->output () && r->output ()->n_ports ().n_midi () > 0)) {
			return false;
		}
	}
	return true;
}

} // namespace

Gtk::Menu*
GroupTabs::get_menu (RouteGroup* g, bool in_tab_area)
{
	// The strip has one menu at a time: a pointer from an earlier call is dead after this, and so
	// are its items.
	delete tab_menu;
	tab_menu = new Gtk::Menu;
	tab_menu->set_name ("SorrelContextMenu");
	Gtk::Menu* m = tab_menu;

	VCAList const vcas = _session ? _session->vca_manager ().vcas () : VCAList ();

	if (!in_tab_area) {
		add_new_from_items (m);
	}

	if (g) {
		append_separator (m);
		append_item (m, _ ("Edit Group..."), sigc::bind (sigc::mem_fun (*this, &GroupTabs::edit_group), g));
		append_item (m, _ ("Collect Group"), sigc::bind (sigc::mem_fun (*this, &GroupTabs::collect), g));
		append_item (m, _ ("Remove Group"), sigc::bind (sigc::mem_fun (*this, &GroupTabs::remove_group), g));
		append_separator (m);
		// Either the drop item or the assign submenu appears, never both, so in this menu a group
		// leaves its master before it is given another.
		if (g->has_control_master ()) {
			append_item (m, _ ("Drop Group from VCA..."),
				     sigc::bind (sigc::mem_fun (*this, &GroupTabs::unassign_group_to_master),
						 (uint32_t) g->group_master_number (), g));
		} else {
			Gtk::Menu* sub = append_submenu (m, _ ("Assign Group to VCA..."));
			append_item (
				sub, "New",
				sigc::bind (sigc::mem_fun (*this, &GroupTabs::assign_group_to_master), 0u, g, true));
			for (auto const& v : vcas) {
				append_item (sub, vca_label (*v),
					     sigc::bind (sigc::mem_fun (*this, &GroupTabs::assign_group_to_master),
							 (uint32_t) v->number (), g, true));
			}
		}
		append_separator (m);
		bool const feeds = can_feed_a_bus (*g);
		// A group with a subgroup bus can always drop it, even if its routes could no longer feed
		// one. feeds only decides whether new buses are offered.
		if (g->has_subgroup ()) {
			append_item (m, _ ("Remove Subgroup Bus"),
				     sigc::bind (sigc::mem_fun (*this, &GroupTabs::un_subgroup), g));
		} else if (feeds) {
			append_item (m, _ ("Add New Subgroup Bus"),
				     sigc::bind (sigc::mem_fun (*this, &GroupTabs::subgroup), g, false, PreFader));
		}
		if (feeds) {
			append_item (m, _ ("Add New Aux Bus (pre-fader)"),
				     sigc::bind (sigc::mem_fun (*this, &GroupTabs::subgroup), g, true, PreFader));
			append_item (m, _ ("Add New Aux Bus (post-fader)"),
				     sigc::bind (sigc::mem_fun (*this, &GroupTabs::subgroup), g, true, PostFader));
		}
		// Ends the bus section only if it holds an item; otherwise two separators would meet.
		if (g->has_subgroup () || feeds) {
			append_separator (m);
		}
	}

	// The hook for the owner's own items. It is called without a group too, so an override must
	// cope with a null g.
	add_menu_items (m, g);

	if (in_tab_area) {
		add_new_from_items (m);
	}

	append_separator (m);
	// These three gather their routes when the item is activated, not when the menu is built.
	add_vca_submenu (m, _ ("Assign Selection to VCA..."),
			 sigc::mem_fun (*this, &GroupTabs::assign_selection_to_master));
	add_vca_submenu (m, _ ("Assign Record Enabled to VCA..."),
			 sigc::mem_fun (*this, &GroupTabs::assign_recenabled_to_master));
	add_vca_submenu (m, _ ("Assign Soloed to VCA..."), sigc::mem_fun (*this, &GroupTabs::assign_soloed_to_master));
	append_separator (m);
	append_item (m, _ ("Enable All Groups"), sigc::mem_fun (*this, &GroupTabs::activate_all));
	append_item (m, _ ("Disable All Groups"), sigc::mem_fun (*this, &GroupTabs::disable_all));

	// New GTK 2 widgets start hidden, so without this the items would not appear.
	m->show_all ();
	return m;
}

void
GroupTabs::add_vca_submenu (Gtk::Menu* m, std::string const& label, sigc::slot<void, uint32_t> const& op)
{
	// Each item binds its own VCA number to op, with 0 asking for a new master. The VCAs are read
	// while the menu is built, so one made later appears only in the next menu.
	Gtk::Menu* sub = append_submenu (m, label);
	append_item (sub, "New", sigc::bind (op, 0u));
	if (_session) {
		for (auto const& v : _session->vca_manager ().vcas ()) {
			append_item (sub, vca_label (*v), sigc::bind (op, (uint32_t) v->number ()));
		}
	}
}

void
GroupTabs::add_new_from_items (Gtk::Menu* m)
{
	struct From {
		const char* label;
		void (GroupTabs::*op) (bool);
	};
	// N_ only marks the labels for translation; _ translates them when the items are made below.
	// Each row yields two items, which differ in the with_master value bound to them.
	From const from[] = {
		{ N_ ("Selection..."), &GroupTabs::new_from_selection },
		{ N_ ("Record Enabled..."), &GroupTabs::new_from_rec_enabled },
		{ N_ ("Soloed..."), &GroupTabs::new_from_soloed },
	};
	Gtk::Menu* plain = append_submenu (m, _ ("Create New Group From..."));
	Gtk::Menu* master = append_submenu (m, _ ("Create New Group with Master From..."));
	for (From const& f : from) {
		append_item (plain, _ (f.label), sigc::bind (sigc::mem_fun (*this, f.op), false));
		append_item (master, _ (f.label), sigc::bind (sigc::mem_fun (*this, f.op), true));
	}
}

/* ---------------------------------------------------------------------- */
/* new groups */

void
GroupTabs::new_from_selection (bool with_master)
{
	// With nothing selected the list is empty and run_new_group_dialog returns without asking. The
	// same holds for the two commands that follow.
	RouteList const rl = selected_routes ();
	run_new_group_dialog (&rl, with_master);
}

void
GroupTabs::new_from_rec_enabled (bool with_master)
{
	RouteList const rl = get_rec_enabled ();
	run_new_group_dialog (&rl, with_master);
}

void
GroupTabs::new_from_soloed (bool with_master)
{
	RouteList const rl = get_soloed ();
	run_new_group_dialog (&rl, with_master);
}

RouteList
GroupTabs::get_rec_enabled () const
{
	RouteList rl;
	if (!_session) {
		return rl;
	}
	for (auto const& r : _session->routes ().get_routelist ()) {
		// For a route that is not a track the cast gives null, and the route is passed over.
		boost::shared_ptr<Track> t = boost::dynamic_pointer_cast<Track> (r);
		if (t && t->rec_enable_control () && t->rec_enable_control ()->get_value () != 0) {
			rl.push_back (r);
		}
	}
	return rl;
}

RouteList
GroupTabs::get_soloed () const
{
	RouteList rl;
	if (!_session) {
		return rl;
	}
	for (auto const& r : _session->routes ().get_routelist (false, PresentationInfo::MixerRoutes)) {
		// The master bus is left out even when soloed, and a route without a solo control counts
		// as not soloed.
		if (!r->is_master () && r->solo_control () && r->solo_control ()->soloed ()) {
			rl.push_back (r);
		}
	}
	return rl;
}

/* ---------------------------------------------------------------------- */
/* groups */

void
GroupTabs::collect (RouteGroup* g)
{
	if (!_session || !g) {
		return;
	}
	// Moves the members up behind the first of them, in their present order. The loop below walks
	// both lists in step, so they must be sorted by the same Sorter for the members to be met in
	// turn.
	RouteList members = g->route_list ();
	members.sort (Stripable::Sorter ());
	RouteList all = _session->routes ().get_routelist (false, PresentationInfo::MixerRoutes);
	all.sort (Stripable::Sorter ());
	int const n = (int) members.size ();

	// The suspension is static and not tied to a scope here, so a return added before the matching
	// unsuspend would leave presentation changes suspended everywhere.
	PresentationInfo::suspend_change_signal ();
	bool started = false;
	PresentationInfo::order_t next_order = 0;
	int shift = 0;
	auto m = members.begin ();
	// After the first member, shift is the number of members still to come, which is how far a
	// route in between must move back. With A 0, X 1, B 2, Y 3 and members A and B, A keeps 0 and
	// sets shift to 1, X moves to 2 and B takes 1. Routes ahead of the first member keep their
	// order, and the loop ends at the last member, when shift is 0 again.
	for (auto i = all.begin (); i != all.end () && m != members.end (); ++i) {
		if (*i == *m) {
			if (!started) {
				started = true;
				next_order = (*i)->presentation_info ().order ();
				shift = n - 1;
			} else {
				--shift;
			}
			(*i)->set_presentation_order (next_order++);
			++m;
		} else {
			(*i)->set_presentation_order ((*i)->presentation_info ().order () + shift);
		}
	}
	/* the views reorder once, at the end */
	PresentationInfo::send_static_change (Kiln::PropertyChange (Properties::order));
	PresentationInfo::unsuspend_change_signal ();
}

void
GroupTabs::remove_group (RouteGroup* g)
{
	if (!_session || !g) {
		return;
	}
	// The members are copied before the removal, since g is not to be read after it.
	boost::shared_ptr<RouteList> former (new RouteList (g->route_list ()));
	_session->groups ().remove_route_group (g);
	/* the former members redraw in their own colours */
	emit_gui_changed_for_members (former);
}

void
GroupTabs::subgroup (RouteGroup* g, bool aux, Placement placement)
{
	g->make_subgroup (aux, placement);
}

void
GroupTabs::un_subgroup (RouteGroup* g)
{
	g->destroy_subgroup ();
}

void
GroupTabs::activate_all ()
{
	if (_session) {
		for (RouteGroup* g : _session->groups ().list ()) {
			set_activation (g, true);
		}
	}
}

void
GroupTabs::disable_all ()
{
	if (_session) {
		for (RouteGroup* g : _session->groups ().list ()) {
			set_activation (g, false);
		}
	}
}

/* ---------------------------------------------------------------------- */
/* VCA masters */

namespace {

/* a new master with the default name, or null */
boost::shared_ptr<VCA>
new_master (Session& s)
{
	// The created list only tells whether a master was made; the one returned is the last in the
	// manager's list, so this depends on new masters being added at its end.
	VCAList const made = s.vca_manager ().create_vca (1, "");
	if (made.empty ()) {
		return boost::shared_ptr<VCA> ();
	}
	VCAList const all = s.vca_manager ().vcas ();
	return all.empty () ? boost::shared_ptr<VCA> () : all.back ();
}

} // namespace

void
GroupTabs::assign_group_to_master (uint32_t which, RouteGroup* g, bool rename_master) const
{
	if (!_session || !g) {
		return;
	}
	boost::shared_ptr<VCA> master;
	if (which == 0) {
		master = new_master (*_session);
	} else {
		master = _session->vca_manager ().vca_by_number ((int32_t) which);
	}
	// Null when no master could be made or no VCA has that number; the group then stays as it is.
	if (!master) {
		return;
	}
	g->assign_master (master);
	if (rename_master) {
		master->set_name (g->name ());
	}
}

void
GroupTabs::unassign_group_to_master (uint32_t which, RouteGroup* g) const
{
	if (!_session || !g) {
		return;
	}
	// A number that no VCA has leaves the group unchanged.
	if (boost::shared_ptr<VCA> master = _session->vca_manager ().vca_by_number ((int32_t) which)) {
		g->unassign_master (master);
	}
}

void
GroupTabs::assign_some_to_master (uint32_t which, RouteList routes, std::string vca_name)
{
	if (!_session) {
		return;
	}
	boost::shared_ptr<VCA> master;
	bool const is_new = which == 0;
	if (is_new) {
		master = new_master (*_session);
	} else {
		master = _session->vca_manager ().vca_by_number ((int32_t) which);
	}
	/* a master made above stays even when there is nothing to assign */
	if (!master || routes.empty ()) {
		return;
	}
	// The routes are assigned one by one, so they need not share a group.
	for (auto const& r : routes) {
		r->vca_assign (master);
	}
	// Only a master made in this call takes the name; an existing one keeps its own.
	if (is_new && !vca_name.empty ()) {
		master->set_name (vca_name);
	}
}

void
GroupTabs::assign_selection_to_master (uint32_t which)
{
	// A new master made this way is named Selection. The two commands that follow pass no name, so
	// a new master of theirs keeps its default one.
	assign_some_to_master (which, selected_routes (), _ ("Selection"));
}

void
GroupTabs::assign_recenabled_to_master (uint32_t which)
{
	assign_some_to_master (which, get_rec_enabled ());
}

void
GroupTabs::assign_soloed_to_master (uint32_t which)
{
	assign_some_to_master (which, get_soloed ());
}
