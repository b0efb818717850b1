/* A switcher tab of a mixer strip that shows or hides one section of
 * every strip at once: a labelled tab that lights up while the pointer
 * is over it and hands a press to the strip (button 3: the route
 * operations menu).
 *
 * GUI thread only. */
#pragma once

#include <string>

#include "console/marten_vca_strips.h"

class MartenSectionTab : public MartenStrip
{
public:
	typedef bool (StripView::*PressHandler) (GdkEventButton*);

	MartenSectionTab (SorrelCanvas::Container* parent, StripView* strip, std::string const& label,
			  std::string const& tooltip, PressHandler press);

	void route_property_changed (Kiln::PropertyChange const&) override { redraw (); }
	void scale_strip_to (float width, float height) override { scale_tab_to (width, height); }
	void render (SorrelCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const override;
	void render_bg (Cairo::RefPtr<Cairo::Context> ctx) override { render_tab_bg (ctx); }
	bool event_handler (GdkEvent* ev);

	bool hovering;

private:
	std::string _label;
	PressHandler _press;
};
