/* The "EQ" tab of a mixer strip: a press shows or hides the eq section of
 * every strip at once.
 *
 * GUI thread only. */
#pragma once

#include "console/marten_section_tab.h"
#include "strip/strip_view.h"

class MartenEQSwitcher : public MartenSectionTab
{
public:
	MartenEQSwitcher (SorrelCanvas::Container* parent, StripView* strip)
		: MartenSectionTab (parent, strip, "EQ", "Click to show EQ controls.", &StripView::eq_switcher_press)
	{
	}
};

class MartenEQSwitcherCanvas : public MartenStripCanvas
{
public:
	explicit MartenEQSwitcherCanvas (StripView* strip) { _section = new MartenEQSwitcher (root (), strip); }
	float natural_height () const override { return 14; }
};
