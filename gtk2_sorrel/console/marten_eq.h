/* The EQ section of a console strip: the high- and low-pass filter knobs
 * with their in/out switch, and the four-band equaliser (a gain and a
 * frequency knob per band, the EQ in/out switch, bell switches for the
 * outer bands), bound to the route's channel-strip controls. Tracks and
 * plain busses only: the master and mix busses bind nothing.
 *
 * GUI thread only. */
#pragma once

#include "console/marten_vca_strips.h"

class MartenToggle;
class MartenTinyToggle;
class Marten_EQ_Knob;
class Marten_Filter_Knob;

class MartenEQ : public MartenStrip
{
public:
	MartenEQ (SorrelCanvas::Container* parent, StripView* strip);

	void route_property_changed (Kiln::PropertyChange const&) override {}
	void scale_strip_to (float width, float height) override;
	void set_strip_route (boost::shared_ptr<SORREL::Route> route, bool self_delete) override;
	void render_bg (Cairo::RefPtr<Cairo::Context> ctx) override;

	Marten_Filter_Knob* hp_filter_knob;
	Marten_Filter_Knob* lp_filter_knob;
	Marten_EQ_Knob* gain_knobs[4];
	Marten_EQ_Knob* freq_knobs[4];
	MartenToggle* eq_in_toggle;
	MartenToggle* filter_in_toggle;
	MartenTinyToggle* low_bell_toggle;
	MartenTinyToggle* high_bell_toggle;
};

class MartenEQCanvas : public MartenStripCanvas
{
public:
	explicit MartenEQCanvas (StripView* strip);
	float natural_height () const override { return 235; }
	MartenEQ* eq () const { return static_cast<MartenEQ*> (_section); }
};
