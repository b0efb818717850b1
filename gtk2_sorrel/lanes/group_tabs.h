/* GroupTabs: a thin strip along a row of track and bus views with one
 * coloured tab for every run of adjacent views whose routes share a route
 * group. A drag over untabbed views makes a group of them, a drag of a
 * tab's end adds neighbours to its group or drops them, a click switches
 * the group on or off and a right click opens the group menu, whose
 * commands (new groups from the selection, VCA masters, collecting,
 * removing, ...) live here too.
 *
 * The base knows nothing of direction: the editor's vertical strip and
 * the mixer's horizontal one supply the geometry and the walk over their
 * owner's views. The colour rules of route groups for the whole program
 * live here as well (group_color, set_group_color).
 *
 * GUI thread only; engine notices arrive through the GUI event loop with
 * an invalidation record for the strip. Drawing allocates the tab list. */
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <gdkmm/color.h>

#include "guikit/cairo_widget.h"
#include "guikit/colors.h"
#include "sorrel/session_handle.h"
#include "sorrel/types.h"

namespace Gtk {
class Menu;
}

namespace SORREL {
class Route;
class RouteGroup;
class Session;
} // namespace SORREL

class RouteGroupDialog;

class GroupTabs : public Guikit::CairoWidget, public SORREL::SessionHandlePtr
{
public:
	GroupTabs ();
	~GroupTabs () override;

	/* one tab: [start, end) along the strip */
	struct Tab {
		double start = 0;
		double end = 0;
		uint32_t rgba = 0;
		/* null only while a drag is making a new group */
		SORREL::RouteGroup* route_group = nullptr;
	};

	void set_session (SORREL::Session*) override;
	void session_going_away () override;

	/* the owner's layout changed: the tabs are worked out anew */
	void set_dirty () { queue_draw (); }

	/* the group menu for g (null: no group); in_tab_area: asked from the
	 * strip itself, with the new-group items after the group's. The strip
	 * keeps the menu until the next one. */
	Gtk::Menu* get_menu (SORREL::RouteGroup* g, bool in_tab_area = false);

	/* asks for a new group of routes (none: an empty group); an empty
	 * list asks nothing. with_master: a new VCA master named after it. */
	void run_new_group_dialog (SORREL::RouteList const* routes, bool with_master);
	void edit_group (SORREL::RouteGroup*);
	void set_activation (SORREL::RouteGroup*, bool);

	/* the group menu's commands */
	void new_from_selection (bool with_master);
	void new_from_rec_enabled (bool with_master);
	void new_from_soloed (bool with_master);
	SORREL::RouteList get_rec_enabled () const;
	SORREL::RouteList get_soloed () const;
	void collect (SORREL::RouteGroup*);
	void remove_group (SORREL::RouteGroup*);
	/* which: a VCA master's number, 0 for a new one */
	void assign_group_to_master (uint32_t which, SORREL::RouteGroup*, bool rename_master) const;
	void unassign_group_to_master (uint32_t which, SORREL::RouteGroup*) const;
	void assign_some_to_master (uint32_t which, SORREL::RouteList routes, std::string vca_name = std::string ());
	void assign_selection_to_master (uint32_t which);
	void assign_recenabled_to_master (uint32_t which);
	void assign_soloed_to_master (uint32_t which);
	/* a bus fed by the group's members (aux: through sends) */
	void subgroup (SORREL::RouteGroup*, bool aux, SORREL::Placement);
	void un_subgroup (SORREL::RouteGroup*);
	void activate_all ();
	void disable_all ();

	/* the GUI object state's id of a group */
	static std::string group_gui_id (SORREL::RouteGroup*);
	/* a group's colour; a group without one gets one here, kept in it */
	static uint32_t group_color (SORREL::RouteGroup*);
	static void set_group_color (SORREL::RouteGroup*, uint32_t rgba);

	/* what the strip drew last, in strip order */
	std::list<Tab> const& tabs () const { return tab_list; }
	Gtk::Menu* menu () const { return tab_menu; }
	/* the last new-group dialog the user has not answered, or null */
	RouteGroupDialog* pending_new_group_dialog () const
	{
		return _new_group_dialogs.empty () ? nullptr : _new_group_dialogs.back ();
	}
	RouteGroupDialog* edit_group_dialog (SORREL::RouteGroup*) const;

protected:
	virtual std::list<Tab> compute_tabs () const = 0;
	virtual void draw_tab (cairo_t*, Tab const&) = 0;
	/* the position along the strip of a pointer at (x, y) */
	virtual double primary_coordinate (double x, double y) const = 0;
	virtual SORREL::RouteList routes_for_tab (Tab const*) const = 0;
	/* the strip's length */
	virtual double extent () const = 0;
	virtual void add_menu_items (Gtk::Menu*, SORREL::RouteGroup*) {}
	virtual SORREL::RouteList selected_routes () const = 0;

	void on_size_request (Gtk::Requisition*) override;
	bool on_button_press_event (GdkEventButton*) override;
	bool on_button_release_event (GdkEventButton*) override;
	bool on_motion_notify_event (GdkEventMotion*) override;
	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*) override;

	/* for draw_tab: the tab's fill (opaque) and its name, when the tab is
	 * longer than the strip is thick, ellipsized to fit beside it */
	Guikit::Color tab_fill (Tab const&) const;
	Glib::RefPtr<Pango::Layout> tab_label (Tab const&, double thickness);
	static void set_source_opaque (cairo_t*, Guikit::Color);

	/* A walk over the owner's views in strip order: each view's size
	 * along the strip, its group and its route (null for a view that
	 * takes space but can never be a member). */
	struct ViewSpan {
		int size;
		SORREL::RouteGroup* group;
		boost::shared_ptr<SORREL::Route> route;
	};
	/* a tab per run of adjacent views of one group */
	static std::list<Tab> tabs_of_runs (std::list<ViewSpan> const&);
	/* the routes of the views whose centre lies inside the tab */
	static SORREL::RouteList routes_under (Tab const&, std::list<ViewSpan> const&);

private:
	Gtk::Menu* tab_menu = nullptr;
	std::list<Tab> tab_list;

	Tab* dragged_tab = nullptr;
	SORREL::RouteList drag_start_routes;
	bool drag_creates_group = false;
	bool drag_has_moved = false;
	double drag_fixed_edge = 0;
	double drag_moving_edge = 0;
	double drag_grab_offset = 0;
	double drag_lower_limit = 0;
	double drag_upper_limit = 0;
	double drag_press_position = 0;

	/* Dialogs are closed when what they edit goes: a new group dies with
	 * its session, an edited one when the session removes it. */
	std::list<RouteGroupDialog*> _new_group_dialogs;
	std::map<SORREL::RouteGroup*, RouteGroupDialog*> _edit_dialogs;
	void close_dialogs_of_gone_groups ();
	void close_all_dialogs ();

	static std::list<Gdk::Color> _used_colors;

	/* the tab under p and its neighbours (null where there is none) */
	std::list<Tab>::iterator click_to_tab (double p, std::list<Tab>::iterator* prev,
					       std::list<Tab>::iterator* next);

	void new_group_dialog_finished (int, RouteGroupDialog*, boost::shared_ptr<SORREL::RouteList>, bool with_master);
	void edit_group_dialog_finished (int, SORREL::RouteGroup*);
	void route_group_property_changed (SORREL::RouteGroup*);
	void route_added_to_route_group (SORREL::RouteGroup*, boost::weak_ptr<SORREL::Route>);
	void route_removed_from_route_group (SORREL::RouteGroup*, boost::weak_ptr<SORREL::Route>);
	void emit_gui_changed_for_members (boost::shared_ptr<SORREL::RouteList>);
	void add_new_from_items (Gtk::Menu*);
	void add_vca_submenu (Gtk::Menu*, std::string const& label, sigc::slot<void, uint32_t> const& op);
};
