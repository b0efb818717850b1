/* The "Sends" tab of a mixer strip: a press shows or hides the
 * bus section of every strip at once (button 3: the route operations
 * menu); it lights up while the pointer is over it.
 *
 * GUI thread only. */
#pragma once

#include "console/marten_vca_strips.h"

class MartenBusSwitcher : public MartenStrip
{
public:
	MartenBusSwitcher (SorrelCanvas::Container* parent, MixerStrip* strip);

	void route_property_changed (Kiln::PropertyChange const&) override { redraw (); }
	void scale_strip_to (float width, float height) override { scale_tab_to (width, height); }
	void render (SorrelCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const override;
	void render_bg (Cairo::RefPtr<Cairo::Context> ctx) override { render_tab_bg (ctx); }
	bool event_handler (GdkEvent* ev);

	bool hovering;
};

class MartenBusSwitcherCanvas : public MartenStripCanvas
{
public:
	explicit MartenBusSwitcherCanvas (MixerStrip* strip) { _section = new MartenBusSwitcher (root (), strip); }
	float natural_height () const override { return 14; }
};
