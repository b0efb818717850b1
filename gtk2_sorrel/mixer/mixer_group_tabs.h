/* MixerGroupTabs: the strip above the mixer's strip pane with a tab for
 * each run of adjacent strips of one route group, from the left edge of
 * the first strip counted. The master, monitor and mix-bus strips and
 * hidden strips take no space. Made by the mixer window, which places
 * it and asks it to redraw. GUI thread only.
 */
#pragma once

#include "lanes/group_tabs.h"

class Mixer_UI;

class MixerGroupTabs : public GroupTabs
{
public:
	explicit MixerGroupTabs (Mixer_UI*);

protected:
	std::list<Tab> compute_tabs () const override;
	void draw_tab (cairo_t*, Tab const&) override;
	double primary_coordinate (double x, double) const override { return x; }
	SORREL::RouteList routes_for_tab (Tab const*) const override;
	double extent () const override { return get_width (); }
	SORREL::RouteList selected_routes () const override;

private:
	Mixer_UI* owner_mixer;

	/* the counted strips, left to right; requested: their requested
	 * widths, else their allocated ones */
	std::list<ViewSpan> strips (bool requested) const;
};
