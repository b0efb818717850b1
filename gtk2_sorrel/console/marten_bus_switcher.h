/* The "Sends" tab of a mixer strip: a press shows or hides the bus section
 * of every strip at once.
 *
 * GUI thread only. */
#pragma once

#include "console/marten_section_tab.h"
#include "strip/strip_view.h"

class MartenBusSwitcher : public MartenSectionTab
{
public:
	MartenBusSwitcher (SorrelCanvas::Container* parent, StripView* strip)
		: MartenSectionTab (parent, strip, "Sends", "Click to show Marten controls.",
				    &StripView::bus_switcher_press)
	{
	}
};

class MartenBusSwitcherCanvas : public MartenStripCanvas
{
public:
	explicit MartenBusSwitcherCanvas (StripView* strip) { _section = new MartenBusSwitcher (root (), strip); }
	float natural_height () const override { return 14; }
};
