/* GroupTabs: the strip's tabs, its mouse handling, the group colours and
 * the dialogs that make and edit groups. The menu and its commands are in
 * group_tabs_menu.cc. */
#include "lanes/group_tabs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <gtkmm/menu.h>
#include <pango/pangocairo.h>
#include <pangomm/layout.h>

#include "guikit/gtk_ui.h"
#include "guikit/keyboard.h"
#include "kiln/compose.h"
#include "sorrel/presentation_info.h"
#include "sorrel/route.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/session_route_groups.h"
#include "sorrel/session_routes.h"

#include "config/application_hooks.h"
#include "config/delete_when_idle.h"
#include "config/gui_object_state.h"
#include "config/ui_configuration.h"
#include "config/utils.h"
#include "lanes/route_group_dialog.h"

using namespace SORREL;

// Static, so all strips share one list when group_color picks a random colour.
std::list<Gdk::Color> GroupTabs::_used_colors;

namespace {

/* a batch of presentation changes told once, at the end */
class ChangeSuspension
{
public:
	// Tied to a scope, so each suspend is matched by an unsuspend even if the block is left by a
	// return or an exception.
	ChangeSuspension () { PresentationInfo::suspend_change_signal (); }
	~ChangeSuspension () { PresentationInfo::unsuspend_change_signal (); }
};

} // namespace

GroupTabs::GroupTabs ()
{
	add_events (Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
	UIConfiguration::instance ().ColorsChanged.connect (
		sigc::mem_fun (static_cast<Gtk::Widget&> (*this), &Gtk::Widget::queue_draw));
}

GroupTabs::~GroupTabs ()
{
	// New groups whose dialogs are still unanswered belong to the strip, not to the session, so
	// they are deleted here too.
	close_all_dialogs ();
	delete tab_menu;
	tab_list.clear ();
	drag_start_routes.clear ();
}

void
GroupTabs::set_session (Session* s)
{
	if (s != _session) {
		// Done while _session still names the old session: the open dialogs edit its groups, and
		// the unanswered new groups were built on it.
		close_all_dialogs ();
	}
	SessionHandlePtr::set_session (s);
	if (!_session) {
		return;
	}
	Guikit::UI* gui = Guikit::UI::instance ();
	_session->groups ().RouteGroupPropertyChanged.connect (
		_session_connections, invalidator (*this), [this] (RouteGroup* g) { route_group_property_changed (g); },
		gui);
	_session->groups ().RouteAddedToRouteGroup.connect (
		_session_connections, invalidator (*this),
		[this] (RouteGroup* g, boost::weak_ptr<Route> r) { route_added_to_route_group (g, r); }, gui);
	_session->groups ().RouteRemovedFromRouteGroup.connect (
		_session_connections, invalidator (*this),
		[this] (RouteGroup* g, boost::weak_ptr<Route> r) { route_removed_from_route_group (g, r); }, gui);
	_session->groups ().RouteGroupRemoved.connect (
		_session_connections, invalidator (*this),
		[this] () {
			// The notice names no group, so the open dialogs are checked against the session's
			// current list instead.
			close_dialogs_of_gone_groups ();
			set_dirty ();
		},
		gui);
}

void
GroupTabs::session_going_away ()
{
	close_all_dialogs ();
	SessionHandlePtr::session_going_away ();
	// dragged_tab points into tab_list, so it is reset before the list is cleared. A motion or
	// release that still follows then finds no drag and does nothing.
	dragged_tab = nullptr;
	drag_start_routes.clear ();
	tab_list.clear ();
	set_dirty ();
}

void
GroupTabs::on_size_request (Gtk::Requisition* req)
{
	/* the owner's packing uses one of the two */
	int const side = std::max (16, (int) std::nearbyint (UIConfiguration::instance ().get_ui_scale () * 16.0));
	// At a UI scale of 1.5 side is 24; at 0.5 the floor keeps it at 16.
	req->width = side;
	req->height = side;
}

/* ---------------------------------------------------------------------- */
/* the tabs */

std::list<GroupTabs::Tab>
GroupTabs::tabs_of_runs (std::list<ViewSpan> const& views)
{
	// One pass with pos as the running offset. Any change of group, also to or from none, closes
	// the open run, so a group whose views lie apart gets several tabs. Sizes 20, 30, 30, 10 with
	// groups none, A, A, B give A [20, 80) and B [80, 90).
	std::list<Tab> tabs;
	int pos = 0;
	int run_start = 0;
	RouteGroup* current = nullptr;
	uint32_t run_rgba = 0;
	/* the run of the current group ends here */
	auto close_run = [&] () {
		if (current) {
			Tab t;
			t.start = run_start;
			t.end = pos;
			t.rgba = run_rgba;
			t.route_group = current;
			tabs.push_back (t);
		}
	};
	for (ViewSpan const& v : views) {
		if (v.group != current) {
			close_run ();
			run_start = pos;
			current = v.group;
			if (current) {
				// Asked once per run. For a group without a colour this also stores one in the
				// group.
				run_rgba = group_color (current);
			}
		}
		pos += v.size;
	}
	// No further view follows to close the last run.
	close_run ();
	return tabs;
}

RouteList
GroupTabs::routes_under (Tab const& tab, std::list<ViewSpan> const& views)
{
	RouteList routes;
	int pos = 0;
	for (ViewSpan const& v : views) {
		// A view without a route is passed over but still advances pos, or the centres of all
		// later views would be off.
		if (!v.route) {
			pos += v.size;
			continue;
		}
		if (pos >= tab.end) {
			break;
		}
		// The centre is an integer and both bounds are exclusive: a view of size 30 at 20 has its
		// centre at 35, so a tab [20, 36) takes it and a tab [20, 35) does not.
		int const centre = pos + v.size / 2;
		if (tab.start < centre && centre < tab.end) {
			routes.push_back (v.route);
		}
		pos += v.size;
	}
	return routes;
}

void
GroupTabs::render (Cairo::RefPtr<Cairo::Context> const& ctx, cairo_rectangle_t*)
{
	/* during a drag the list stays: the dragged tab shows its live extent */
	if (!dragged_tab) {
		// dragged_tab points into this list, so replacing the list during a drag would leave that
		// pointer dangling.
		tab_list = compute_tabs ();
	}
	cairo_t* cr = ctx->cobj ();
	Gdk::Color const bg = get_style ()->get_base (Gtk::STATE_NORMAL);
	cairo_set_source_rgb (cr, bg.get_red_p (), bg.get_green_p (), bg.get_blue_p ());
	cairo_rectangle (cr, 0, 0, get_width (), get_height ());
	cairo_fill (cr);
	for (Tab const& t : tab_list) {
		draw_tab (cr, t);
	}
}

Guikit::Color
GroupTabs::tab_fill (Tab const& t) const
{
	// The inactive colour also serves the provisional tab of a new-group drag, which has no group
	// yet.
	uint32_t const c = (t.route_group && t.route_group->is_active ())
				   ? t.rgba
				   : UIConfiguration::instance ().color ("inactive group tab");
	double r, g, b, a;
	Guikit::color_to_rgba (c, r, g, b, a);
	return Guikit::rgba_to_color (r, g, b, 1.0);
}

Glib::RefPtr<Pango::Layout>
GroupTabs::tab_label (Tab const& t, double thickness)
{
	double const length = t.end - t.start;
	// Callers get a null layout for a tab without a group or one too short: the width set below
	// subtracts the thickness and would be zero or negative.
	if (!t.route_group || length <= thickness) {
		return Glib::RefPtr<Pango::Layout> ();
	}
	Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (get_pango_context ());
	layout->set_ellipsize (Pango::ELLIPSIZE_MIDDLE);
	layout->set_text (t.route_group->name ());
	// Pango counts in units of 1/PANGO_SCALE pixel. A tab 100 long on a strip 16 thick leaves 84
	// pixels for the name.
	layout->set_width ((int) ((length - thickness) * PANGO_SCALE));
	return layout;
}

void
GroupTabs::set_source_opaque (cairo_t* cr, Guikit::Color c)
{
	double r, g, b, a;
	Guikit::color_to_rgba (c, r, g, b, a);
	cairo_set_source_rgb (cr, r, g, b);
}

/* ---------------------------------------------------------------------- */
/* the mouse */

std::list<GroupTabs::Tab>::iterator
GroupTabs::click_to_tab (double p, std::list<Tab>::iterator* prev, std::list<Tab>::iterator* next)
{
	// Needs tab_list in strip order: the walk stops at the first tab that starts beyond p, and the
	// last one seen that ended before p stays as prev. In all three results the list's end means
	// none.
	std::list<Tab>::iterator under = tab_list.end ();
	*prev = tab_list.end ();
	*next = tab_list.end ();
	for (std::list<Tab>::iterator i = tab_list.begin (); i != tab_list.end (); ++i) {
		if (i->start > p) {
			*next = i;
			break;
		}
		if (i->end < p) {
			*prev = i;
		} else if (i->start <= p && p < i->end) {
			under = i;
		}
	}
	return under;
}

bool
GroupTabs::on_button_press_event (GdkEventButton* ev)
{
	/* the keyboard focus goes where it goes for every cairo-drawn widget */
	focus_handler (this);
	double const p = primary_coordinate (ev->x, ev->y);
	std::list<Tab>::iterator prev, next;
	std::list<Tab>::iterator under = click_to_tab (p, &prev, &next);

	// The dragged tab may grow up to its neighbours' facing edges or the ends of the strip, so it
	// cannot overlap another tab.
	drag_lower_limit = prev != tab_list.end () ? prev->end : 0;
	drag_upper_limit = next != tab_list.end () ? next->start : extent ();

	if (ev->button == 1) {
		if (under != tab_list.end ()) {
			drag_creates_group = false;
			// The routes under the tab at the press; the release compares with them to find those
			// the drag has uncovered.
			drag_start_routes = routes_for_tab (&*under);
		} else {
			drag_creates_group = true;
			drag_start_routes.clear ();
			Tab fresh;
			fresh.start = p;
			fresh.end = p;
			// Inserting before next keeps the list in strip order, and with no next tab it
			// appends. List nodes do not move, so the pointer taken below holds as long as the
			// list is not rebuilt.
			under = tab_list.insert (next, fresh);
		}
		dragged_tab = &*under;
		drag_has_moved = false;
		drag_press_position = p;
		// The half that was pressed decides which end moves, and the offset keeps that end from
		// jumping to the pointer. A tab [100, 200) pressed at 190 moves its end with offset -10,
		// so a pointer at 210 puts the end at 220. A fresh tab has no length and takes this branch
		// with offset 0.
		if (p >= (dragged_tab->start + dragged_tab->end) * 0.5) {
			drag_moving_edge = dragged_tab->end;
			drag_fixed_edge = dragged_tab->start;
			drag_grab_offset = p - dragged_tab->end;
		} else {
			drag_moving_edge = dragged_tab->start;
			drag_fixed_edge = dragged_tab->end;
			drag_grab_offset = p - dragged_tab->start;
		}
	} else if (ev->button == 3) {
		// Over an empty stretch g is null, so the modifiers have no effect and the menu opens
		// without the group's items.
		RouteGroup* g = under != tab_list.end () ? under->route_group : nullptr;
		if (g && Guikit::Keyboard::modifier_state_equals (ev->state, Guikit::Keyboard::TertiaryModifier)) {
			remove_group (g);
		} else if (g &&
			   Guikit::Keyboard::modifier_state_equals (ev->state, Guikit::Keyboard::PrimaryModifier)) {
			edit_group (g);
		} else if (Gtk::Menu* m = get_menu (g, true)) {
			m->popup (ev->button, ev->time);
		}
	}
	return true;
}

bool
GroupTabs::on_motion_notify_event (GdkEventMotion* ev)
{
	if (!dragged_tab) {
		return false;
	}
	double const p = primary_coordinate (ev->x, ev->y);
	// Once set this stays set: coming back to the press position still ends as a drag, not as a
	// click.
	if (p != drag_press_position) {
		drag_has_moved = true;
	}
	drag_moving_edge = p - drag_grab_offset;
	/* the moving end may cross the fixed one: the tab turns round */
	dragged_tab->start = std::min (drag_moving_edge, drag_fixed_edge);
	dragged_tab->end = std::max (drag_moving_edge, drag_fixed_edge);
	// The limits are applied after the two ends are put in order, so they hold whichever end is
	// moving.
	dragged_tab->start = std::max (dragged_tab->start, drag_lower_limit);
	dragged_tab->end = std::min (dragged_tab->end, drag_upper_limit);
	set_dirty ();
	queue_draw ();
	gdk_event_request_motions (ev);
	return true;
}

bool
GroupTabs::on_button_release_event (GdkEventButton*)
{
	if (!dragged_tab) {
		return false;
	}
	if (!drag_has_moved) {
		if (RouteGroup* g = dragged_tab->route_group) {
			g->set_active (!g->is_active ());
		}
		/* a click on an empty stretch leaves no provisional tab behind */
		set_dirty ();
	} else {
		RouteList routes = routes_for_tab (dragged_tab);
		// A tab shrunk until it covers no view's centre changes nothing, so a drag cannot empty a
		// group.
		if (!routes.empty ()) {
			if (drag_creates_group) {
				run_new_group_dialog (&routes, false);
			} else {
				RouteGroup* g = dragged_tab->route_group;
				for (auto const& r : routes) {
					g->add (r);
				}
				if (_session) {
					for (auto const& r : _session->routes ().get_routelist ()) {
						bool const was =
							std::find (drag_start_routes.begin (), drag_start_routes.end (),
								   r) != drag_start_routes.end ();
						bool const is =
							std::find (routes.begin (), routes.end (), r) != routes.end ();
						// Only routes that were under this tab at the press can be dropped.
						// Members of the same group in another run were not in drag_start_routes
						// and stay.
						if (was && !is) {
							g->remove (r);
						}
					}
				}
			}
		}
		set_dirty ();
		queue_draw ();
	}
	// With the pointer cleared the next render builds the list anew. That drops a provisional tab,
	// even while the new group's dialog is still open.
	dragged_tab = nullptr;
	drag_start_routes.clear ();
	return true;
}

/* ---------------------------------------------------------------------- */
/* dialogs */

void
GroupTabs::run_new_group_dialog (RouteList const* routes, bool with_master)
{
	if ((routes && routes->empty ()) || !_session) {
		return;
	}
	// The group is not in the session yet: until the dialog is answered the strip owns it through
	// _new_group_dialogs.
	RouteGroup* g = new RouteGroup (*_session, "");
	RouteGroupDialog* d = new RouteGroupDialog (g, true);
	/* the routes wait with the dialog, in the connection's own copy */
	boost::shared_ptr<RouteList> copy (routes ? new RouteList (*routes) : nullptr);
	_new_group_dialogs.push_back (d);
	d->signal_response ().connect (
		sigc::bind (sigc::mem_fun (*this, &GroupTabs::new_group_dialog_finished), d, copy, with_master));
	d->present ();
}

void
GroupTabs::new_group_dialog_finished (int r, RouteGroupDialog* d, boost::shared_ptr<RouteList> routes, bool with_master)
{
	if (r == Gtk::RESPONSE_OK && _session) {
		/* a clash was told to the user: the dialog stays for another name */
		if (!d->name_check ()) {
			return;
		}
		// The session takes the group over here and the other branch deletes it, so either way the
		// strip no longer owns it once the dialog leaves the list.
		_session->groups ().add_route_group (d->group ());
		if (routes) {
			for (auto const& x : *routes) {
				d->group ()->add (x);
			}
			if (with_master) {
				assign_group_to_master (0, d->group (), true);
			}
		}
	} else {
		delete d->group ();
	}
	_new_group_dialogs.remove (d);
	d->hide ();
	// This runs inside the dialog's own response signal, so the deletion has to wait until the
	// main loop is idle.
	delete_when_idle (d);
}

void
GroupTabs::edit_group (RouteGroup* g)
{
	/* one dialog per group */
	auto open = _edit_dialogs.find (g);
	if (open != _edit_dialogs.end ()) {
		open->second->present ();
		return;
	}
	RouteGroupDialog* d = new RouteGroupDialog (g, false);
	_edit_dialogs[g] = d;
	// The group is bound, not the dialog: the handler looks the dialog up again and does nothing
	// if it was closed in the meantime.
	d->signal_response ().connect (sigc::bind (sigc::mem_fun (*this, &GroupTabs::edit_group_dialog_finished), g));
	d->present ();
}

void
GroupTabs::edit_group_dialog_finished (int, RouteGroup* g)
{
	// The response code is not looked at: every answer closes the dialog.
	auto open = _edit_dialogs.find (g);
	if (open != _edit_dialogs.end ()) {
		open->second->hide ();
		delete_when_idle (open->second);
		_edit_dialogs.erase (open);
	}
}

RouteGroupDialog*
GroupTabs::edit_group_dialog (RouteGroup* g) const
{
	auto open = _edit_dialogs.find (g);
	return open != _edit_dialogs.end () ? open->second : nullptr;
}

void
GroupTabs::close_dialogs_of_gone_groups ()
{
	std::list<RouteGroup*> const groups = _session ? _session->groups ().list () : std::list<RouteGroup*> ();
	for (auto i = _edit_dialogs.begin (); i != _edit_dialogs.end ();) {
		// The keys are only compared, never followed, as a removed group may already be deleted.
		// Without a session the list is empty and every edit dialog closes.
		if (std::find (groups.begin (), groups.end (), i->first) == groups.end ()) {
			i->second->hide ();
			delete_when_idle (i->second);
			i = _edit_dialogs.erase (i);
		} else {
			++i;
		}
	}
}

void
GroupTabs::close_all_dialogs ()
{
	// Edited groups belong to the session, so only their dialogs go.
	for (auto& e : _edit_dialogs) {
		e.second->hide ();
		delete_when_idle (e.second);
	}
	_edit_dialogs.clear ();
	/* a group never added is ours to delete */
	for (RouteGroupDialog* d : _new_group_dialogs) {
		delete d->group ();
		d->hide ();
		delete_when_idle (d);
	}
	_new_group_dialogs.clear ();
}

void
GroupTabs::set_activation (RouteGroup* g, bool on)
{
	g->set_active (on);
}

/* ---------------------------------------------------------------------- */
/* colours */

std::string
GroupTabs::group_gui_id (RouteGroup* g)
{
	// group_color reads and removes the stored node under this same id, so with another format it
	// would no longer find colours already stored.
	char buf[64];
	snprintf (buf, sizeof (buf), "route_group %s", g->id ().to_s ().c_str ());
	return buf;
}

uint32_t
GroupTabs::group_color (RouteGroup* g)
{
	if (!g) {
		return 0;
	}
	// Zero counts as no colour, so a group can never hold 0 as a real one.
	if (uint32_t const c = g->rgba ()) {
		return c;
	}
	/* an older version kept the colour in the GUI state */
	ApplicationHooks* ui = ApplicationHooks::instance ();
	// Without the application hooks there is no GUI state: empty then stays true and the stored
	// colour is skipped, so gs is not null at remove_node below.
	GUIObjectState* gs = ui ? &ui->gui_object_state_ref () : nullptr;
	std::string const id = group_gui_id (g);
	bool empty = true;
	std::string const legacy = gs ? gs->get_string (id, "color", &empty) : std::string ();
	int r, gr, b;
	// The stored channels are decimal 16-bit values: 65535:32768:0 becomes 0xff8000ff, with the
	// alpha always full. Text that does not yield three numbers falls through to a random colour.
	if (!empty && sscanf (legacy.c_str (), "%d:%d:%d", &r, &gr, &b) == 3) {
		uint32_t const c = ((uint32_t) (r / 256) & 0xff) << 24 | ((uint32_t) (gr / 256) & 0xff) << 16 |
				   ((uint32_t) (b / 256) & 0xff) << 8 | 0xff;
		{
			/* consumed once: from now on the group's own colour holds */
			ChangeSuspension cs;
			g->set_rgba (c);
		}
		gs->remove_node (id);
		return c;
	}
	uint32_t const c = SORREL_UI_UTILS::gdk_color_to_rgba (SORREL_UI_UTILS::unique_random_color (_used_colors));
	{
		ChangeSuspension cs;
		g->set_rgba (c);
	}
	return c;
}

void
GroupTabs::set_group_color (RouteGroup* g, uint32_t rgba)
{
	/* the views follow through the group's property notice */
	ChangeSuspension cs;
	g->set_rgba (rgba);
}

void
GroupTabs::route_group_property_changed (RouteGroup* g)
{
	// The notices go out over a copy of the member list, so a handler that changes the group
	// cannot disturb the loop.
	emit_gui_changed_for_members (boost::shared_ptr<RouteList> (new RouteList (g->route_list ())));
	set_dirty ();
}

void
GroupTabs::route_added_to_route_group (RouteGroup*, boost::weak_ptr<Route> w)
{
	// The notice comes through the event loop, so the route may be gone by now; then there is
	// nothing to redraw for it.
	if (boost::shared_ptr<Route> r = w.lock ()) {
		r->PresentationInfoChanged (); /* EMIT SIGNAL */
		set_dirty ();
	}
}

void
GroupTabs::route_removed_from_route_group (RouteGroup* g, boost::weak_ptr<Route> w)
{
	// A route that leaves needs the same redraw as one that joins, since its views may have shown
	// the group's colour.
	route_added_to_route_group (g, w);
}

void
GroupTabs::emit_gui_changed_for_members (boost::shared_ptr<RouteList> routes)
{
	/* the members' views redraw in a colour that depends on the group */
	ChangeSuspension cs;
	for (auto const& r : *routes) {
		r->PresentationInfoChanged (); /* EMIT SIGNAL */
	}
}
