/*
 * Turns the editor's displayed lanes into group tabs and paints them. compute_tabs and
 * routes_for_tab each ask lanes for a fresh list, so none is kept between calls and a tab is
 * matched against the lanes as they stand at that moment. draw_tab paints one tab at a time, and
 * selected_routes and add_menu_items supply what depends on the editor.
 */
#include "editor/editor_group_tabs.h"

#include <cmath>

#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <pango/pangocairo.h>
#include <pangomm/layout.h>

#include "sorrel/route.h"

#include "config/i18n.h"
#include "editor/editor.h"
#include "editor/ops/view_nav.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"

using namespace SORREL;

EditorGroupTabs::EditorGroupTabs (Editor* e)
	: EditorComponent (e)
{
}

std::list<GroupTabs::ViewSpan>
EditorGroupTabs::lanes () const
{
	std::list<ViewSpan> v;
	for (TimeAxisView* tv : _editor->get_track_views ()) {
		if (!tv->marked_for_display ()) {
			continue;
		}
		// A lane that is no route lane still gets a span, with a null route, so that its height
		// keeps the tabs below it in place.
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		v.push_back ({ (int) tv->effective_height (), tv->route_group (),
			       rtv ? rtv->route () : boost::shared_ptr<Route> () });
	}
	return v;
}

std::list<GroupTabs::Tab>
EditorGroupTabs::compute_tabs () const
{
	return tabs_of_runs (lanes ());
}

RouteList
EditorGroupTabs::routes_for_tab (Tab const* t) const
{
	return routes_under (*t, lanes ());
}

RouteList
EditorGroupTabs::selected_routes () const
{
	RouteList rl;
	for (TimeAxisView* tv : _editor->get_selection ().tracks) {
		if (RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv)) {
			rl.push_back (rtv->route ());
		}
	}
	return rl;
}

void
EditorGroupTabs::add_menu_items (Gtk::Menu* m, RouteGroup* g)
{
	if (!g) {
		return;
	}
	Gtk::MenuItem* mi = Gtk::manage (new Gtk::MenuItem (_ ("Fit to Window")));
	// The handler holds bare pointers, so the editor and the group must both still exist when the
	// item is chosen.
	mi->signal_activate ().connect ([ed = _editor, g] () { fit_route_group (*ed, g); });
	m->append (*mi);
}

void
EditorGroupTabs::draw_tab (cairo_t* cr, Tab const& t)
{
	double const w = get_width ();
	double const r = w;
	Guikit::Color const fill = tab_fill (t);
	set_source_opaque (cr, fill);
	/* rounded on the side away from the lanes */
	cairo_move_to (cr, 0, t.start + r);
	// A quarter circle from the left edge up to the top right corner: with w 16 and start 100 it
	// runs from (0, 116) to (16, 100). The second arc mirrors it at the foot.
	cairo_arc (cr, w, t.start + r, r, M_PI, 3 * M_PI / 2);
	cairo_line_to (cr, w, t.end);
	cairo_arc (cr, w, t.end - r, r, M_PI / 2, M_PI);
	cairo_line_to (cr, 0, t.start + r);
	cairo_fill (cr);

	Glib::RefPtr<Pango::Layout> l = tab_label (t, r);
	if (!l) {
		return;
	}
	int tw, th;
	l->get_pixel_size (tw, th);
	set_source_opaque (cr, Guikit::contrasting_text_color (fill));
	/* read from bottom to top, centred on the tab */
	cairo_move_to (cr, (w - th) * 0.5, (t.start + t.end + tw) * 0.5);
	cairo_save (cr);
	// The start point set above stays where it is when the axes turn. For a tab from 100 to 200
	// and a text 60 long, the text starts at 180 and runs up to 120.
	cairo_rotate (cr, -M_PI / 2);
	pango_cairo_show_layout (cr, l->gobj ());
	cairo_restore (cr);
}
