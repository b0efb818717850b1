/*
 * Supplies the group tabs' base class with the mixer's strips, and paints each tab. strips()
 * reduces the mixer's strip model to widths, route groups and routes; compute_tabs() and
 * routes_for_tab() both start from that list, so they count the same strips in the same order. The
 * selected routes come from the mixer's selection instead.
 */
#include "mixer/mixer_group_tabs.h"

#include <cmath>

#include <pango/pangocairo.h>
#include <pangomm/layout.h>

#include "sorrel/route.h"

#include "mixer/mixer_strip.h"
#include "mixer/mixer_ui.h"

using namespace SORREL;

MixerGroupTabs::MixerGroupTabs (Mixer_UI* m)
	: owner_mixer (m)
{
}

std::list<GroupTabs::ViewSpan>
MixerGroupTabs::strips (bool requested) const
{
	std::list<ViewSpan> v;
	for (Gtk::TreeModel::Row const& row : owner_mixer->strips_model ()->children ()) {
		AxisView* av = row[owner_mixer->strips_columns ().strip];
		MixerStrip* ms = dynamic_cast<MixerStrip*> (av);
		// A strip without a route has to drop out here: marked_for_display() below reads the route
		// without a null check.
		if (!ms || !ms->route ()) {
			continue;
		}
		boost::shared_ptr<Route> r = ms->route ();
		if (r->is_master () || r->is_monitor () || !ms->marked_for_display () || r->mix_bus_number () != 0) {
			continue;
		}
		int size = ms->get_width ();
		if (requested) {
			int w, h;
			ms->get_size_request (w, h);
			/* a strip without a requested width takes what it was given */
			if (w >= 0) {
				size = w;
			}
		}
		v.push_back ({ size, ms->route_group (), r });
	}
	return v;
}

std::list<GroupTabs::Tab>
MixerGroupTabs::compute_tabs () const
{
	return tabs_of_runs (strips (true));
}

RouteList
MixerGroupTabs::routes_for_tab (Tab const* t) const
{
	return routes_under (*t, strips (false));
}

RouteList
MixerGroupTabs::selected_routes () const
{
	RouteList rl;
	for (AxisView* av : owner_mixer->selection ().views ()) {
		// Views that are not routes fail the cast and are left out.
		if (boost::shared_ptr<Route> r = boost::dynamic_pointer_cast<Route> (av->stripable ())) {
			rl.push_back (r);
		}
	}
	/* the selection is kept by its views' addresses: in the strips' order */
	rl.sort ([] (boost::shared_ptr<Route> const& a, boost::shared_ptr<Route> const& b) {
		return a->presentation_info ().order () < b->presentation_info ().order ();
	});
	return rl;
}

void
MixerGroupTabs::draw_tab (cairo_t* cr, Tab const& t)
{
	double const h = get_height ();
	// The radius equals the height, so each corner is a quarter circle centred on the bottom edge:
	// with a height of 16 and a tab from 100 to 180, the flat top runs from 116 to 164.
	double const r = h;
	Guikit::Color const fill = tab_fill (t);
	set_source_opaque (cr, fill);
	/* rounded at the top; the edge towards the strips is straight */
	cairo_arc (cr, t.start + r, h, r, M_PI, 3 * M_PI / 2);
	cairo_line_to (cr, t.end - r, 0);
	cairo_arc (cr, t.end - r, h, r, 3 * M_PI / 2, 2 * M_PI);
	cairo_line_to (cr, t.start, h);
	cairo_fill (cr);

	Glib::RefPtr<Pango::Layout> l = tab_label (t, r);
	if (!l) {
		return;
	}
	int tw, th;
	l->get_pixel_size (tw, th);
	set_source_opaque (cr, Guikit::contrasting_text_color (fill));
	cairo_move_to (cr, t.start + (t.end - t.start - tw) * 0.5, (h - th) * 0.5);
	pango_cairo_show_layout (cr, l->gobj ());
}
