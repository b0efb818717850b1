/* The bus section of a console strip, with a face per route kind: on
 * tracks and plain busses the sends to the twelve mix busses (level knob,
 * assign lamp, the bus's name); on a mix bus its tone EQ, tape drive and
 * saturation needle, stereo width and (busses 1 to 8) the sends to busses
 * 9 to 12; on the master its tone EQ, tape drive and needle, the limiter
 * switch and the limiter's reduction lamps.
 *
 * GUI thread only. */
#pragma once

#include <sigc++/connection.h>

#include "console/marten_vca_strips.h"

class MartenKnob;
class MartenPointerMeter;
class MartenReduxDot;
class MartenSendKnob;
class MartenToggle;
class Marten_BusLabel;
class Marten_BusToggle;

class MartenBusStrip : public MartenStrip
{
public:
	MartenBusStrip (SorrelCanvas::Container* parent, StripView* strip);
	~MartenBusStrip ();

	void route_property_changed (Kiln::PropertyChange const&) override {}
	void scale_strip_to (float width, float height) override;
	void set_strip_route (boost::shared_ptr<SORREL::Route> route, bool self_delete) override;
	void render_bg (Cairo::RefPtr<Cairo::Context> ctx) override;
	void meter ();

	/* the row offset of track send n: three groups of four */
	static float send_row (int n) { return 18.f * n + (n >= 4 ? 6.f : 0.f) + (n >= 8 ? 6.f : 0.f); }

	MartenSendKnob* send_knobs[12];
	Marten_BusLabel* bus_labels[12];
	Marten_BusToggle* bus_toggles[12];
	MartenSendKnob* fx_send_knobs[4];
	Marten_BusLabel* fx_bus_labels[4];
	Marten_BusToggle* fx_bus_toggles[4];
	MartenToggle* eq_in_toggle;
	MartenKnob* bus_tone_knobs[3];
	MartenKnob* master_tone_knobs[3];
	MartenToggle* limiter_in_toggle;
	MartenPointerMeter* saturation_meter;
	MartenKnob* drive_knob;
	MartenReduxDot* limiter_dots[6];
	MartenKnob* width_knob;

private:
	sigc::connection meter_connection;
	void puddle (Cairo::RefPtr<Cairo::Context> const&, float s, double y0, double right, double down,
		     bool fill) const;
};

class MartenBusStripCanvas : public MartenStripCanvas
{
public:
	explicit MartenBusStripCanvas (StripView* strip);
	/* by the strip's route: 132 the master, 210 mix, monitor, foldback
	 * busses and the auditioner, 235 every other route (and none) */
	float natural_height () const override;

private:
	StripView* _strip;
};
