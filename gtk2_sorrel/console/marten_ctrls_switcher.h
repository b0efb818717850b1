/* The "Rec / Input" tab of a mixer strip: a press shows or hides the
 * signal-path box of every strip at once (button 3: the route operations
 * menu). It also marks the route's state: armed or not (tracks), "ISO"
 * while solo-isolated, "INACTIVE" while inactive.
 *
 * GUI thread only. */
#pragma once

#include "console/marten_vca_strips.h"

namespace SORREL {
class AutomationControl;
class VCA;
} // namespace SORREL

class MartenCtrlSwitcher : public MartenStrip
{
public:
	MartenCtrlSwitcher (SorrelCanvas::Container* parent, MixerStrip* strip);
	~MartenCtrlSwitcher ();

	void route_property_changed (Kiln::PropertyChange const&) override { redraw (); }
	void scale_strip_to (float width, float height) override { scale_tab_to (width, height); }
	void set_strip_route (boost::shared_ptr<SORREL::Route> route, bool self_delete) override;
	void render (SorrelCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const override;
	void render_bg (Cairo::RefPtr<Cairo::Context> ctx) override { render_tab_bg (ctx); }
	bool event_handler (GdkEvent* ev);
	void something_changed () { redraw (); }
	void vca_changed (boost::shared_ptr<SORREL::VCA>, bool) { redraw (); }

	boost::shared_ptr<SORREL::AutomationControl> rec_ctl;
	boost::shared_ptr<SORREL::AutomationControl> polarity_ctl;
	bool hovering;

private:
	void marks (Cairo::RefPtr<Cairo::Context> const&, Glib::RefPtr<Pango::Layout> const&, double W, double H) const;
};

class MartenCtrlSwitcherCanvas : public MartenStripCanvas
{
public:
	explicit MartenCtrlSwitcherCanvas (MixerStrip* strip) { _section = new MartenCtrlSwitcher (root (), strip); }
	float natural_height () const override { return 14; }
};
