/* The "EQ" tab of a mixer strip: a press shows or hides the eq section of
 * every strip at once.
 *
 * GUI thread only. */
#pragma once

#include "console/marten_section_tab.h"
#include "mixer/mixer_strip.h"

class MartenEQSwitcher : public MartenSectionTab
{
public:
	MartenEQSwitcher (SorrelCanvas::Container* parent, MixerStrip* strip)
		: MartenSectionTab (parent, strip, "EQ", "Click to show EQ controls.", &MixerStrip::eq_switcher_press)
	{
	}
};

class MartenEQSwitcherCanvas : public MartenStripCanvas
{
public:
	explicit MartenEQSwitcherCanvas (MixerStrip* strip) { _section = new MartenEQSwitcher (root (), strip); }
	float natural_height () const override { return 14; }
};
