/* EditorGroupTabs: the strip beside the lane headers with a tab for each
 * run of adjacent lanes of one route group, from the top of the first
 * lane down. A component of the editor; hidden lanes take no space and
 * do not end a run, lanes without a route take space but never join.
 * GUI thread only.
 */
#pragma once

#include "editor/editor_component.h"
#include "lanes/group_tabs.h"

class EditorGroupTabs : public EditorComponent, public GroupTabs
{
public:
	explicit EditorGroupTabs (Editor*);

protected:
	std::list<Tab> compute_tabs () const override;
	void draw_tab (cairo_t*, Tab const&) override;
	double primary_coordinate (double, double y) const override { return y; }
	SORREL::RouteList routes_for_tab (Tab const*) const override;
	double extent () const override { return get_height (); }
	void add_menu_items (Gtk::Menu*, SORREL::RouteGroup*) override;
	SORREL::RouteList selected_routes () const override;

private:
	/* the displayed lanes, top down */
	std::list<ViewSpan> lanes () const;
};
