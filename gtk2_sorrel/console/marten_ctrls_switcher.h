/* The "Rec / Input" tab of a mixer strip: a press shows or hides the
 * signal-path box of every strip at once (button 3: the route operations
 * menu). It also marks the route's state: armed or not (tracks), "ISO"
 * while solo-isolated, "INACTIVE" while inactive.
 *
 * GUI thread only. */
#pragma once

#include "console/marten_section_tab.h"

namespace SORREL {
class AutomationControl;
class VCA;
} // namespace SORREL

class MartenCtrlSwitcher : public MartenSectionTab
{
public:
	MartenCtrlSwitcher (SorrelCanvas::Container* parent, StripView* strip);
	~MartenCtrlSwitcher ();

	void set_strip_route (boost::shared_ptr<SORREL::Route> route, bool self_delete) override;
	void render (SorrelCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const override;
	void something_changed () { redraw (); }
	void vca_changed (boost::shared_ptr<SORREL::VCA>, bool) { redraw (); }

	boost::shared_ptr<SORREL::AutomationControl> rec_ctl;
	boost::shared_ptr<SORREL::AutomationControl> polarity_ctl;

private:
	void marks (Cairo::RefPtr<Cairo::Context> const&, Glib::RefPtr<Pango::Layout> const&, double W, double H) const;
};

class MartenCtrlSwitcherCanvas : public MartenStripCanvas
{
public:
	explicit MartenCtrlSwitcherCanvas (StripView* strip) { _section = new MartenCtrlSwitcher (root (), strip); }
	float natural_height () const override { return 14; }
};
