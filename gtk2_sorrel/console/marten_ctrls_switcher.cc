/*
 * Draws the "Rec / Input" tab and the route's state marks on top of it. Setting a route fetches
 * the controls the marks depend on and subscribes to their changes; each signal does no more than
 * ask for a redraw. The marks are worked out afresh from the route and rec_ctl on each drawing, so
 * no copy of the state is kept that could go stale.
 */
#include "console/marten_ctrls_switcher.h"

#include <cmath>

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "guikit/gtk_ui.h"
#include "kiln/event_loop.h"
#include "sorrel/route.h"
#include "strip/strip_view.h"

MartenCtrlSwitcher::MartenCtrlSwitcher (SorrelCanvas::Container* parent, StripView* strip)
	: MartenSectionTab (parent, strip, "Rec / Input", "Click to show redirect (signal-path) controls.",
			    &StripView::ctrls_switcher_press)
{
}

MartenCtrlSwitcher::~MartenCtrlSwitcher ()
{
	polarity_ctl.reset ();
	rec_ctl.reset ();
}

void
MartenCtrlSwitcher::set_strip_route (boost::shared_ptr<SORREL::Route> route, bool self_delete)
{
	MartenStrip::set_strip_route (route, self_delete);
	// Both controls are dropped first, so a route that is not a track leaves rec_ctl empty, and
	// marks () then draws no record dot.
	rec_ctl.reset ();
	polarity_ctl.reset ();
	if (!route) {
		// The early way out needs end_visual_change () too, just as the full path does.
		end_visual_change ();
		return;
	}
	Guikit::UI* gui = Guikit::UI::instance ();
	// Takes an empty control without complaint, so a route lacking one of them is just not watched
	// for it.
	auto watch = [&] (boost::shared_ptr<SORREL::AutomationControl> const& c) {
		if (c) {
			c->Changed.connect (
				_route_connections, invalidator (*this),
				[this] (bool, Kiln::Controllable::GroupControlDisposition) { something_changed (); },
				gui);
		}
	};
	if (route->is_track ()) {
		rec_ctl = route->rec_enable_control ();
		watch (rec_ctl);
	}
	polarity_ctl = route->phase_control ();
	watch (polarity_ctl);
	watch (route->solo_isolate_control ());
	watch (route->solo_safe_control ());
	route->active_changed.connect (
		_route_connections, invalidator (*this), [this] () { something_changed (); }, gui);
	route->AssignmentChange.connect (
		_route_connections, invalidator (*this),
		[this] (boost::shared_ptr<SORREL::VCA> v, bool yn) { vca_changed (v, yn); }, gui);
	end_visual_change ();
}

void
MartenCtrlSwitcher::render (SorrelCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const
{
	render_tab (area, ctx, "Rec / Input", hovering,
		    [this] (Cairo::RefPtr<Cairo::Context> const& c, Glib::RefPtr<Pango::Layout> const& l, double W,
			    double H) { marks (c, l, W, H); });
}

void
MartenCtrlSwitcher::marks (Cairo::RefPtr<Cairo::Context> const& ctx, Glib::RefPtr<Pango::Layout> const& layout,
			   double W, double H) const
{
	float const s = (float) UIConfiguration::instance ().get_marten_strip_scale ();
	int tw, th;
	// An inactive route shows this plate alone: the return skips the record and ISO marks. The
	// plate is the text width plus 5 units each side, so at scale 1 with W 100 and a 50 pixel text
	// it runs from 20 to 80.
	if (!_route->active ()) {
		layout->set_text (_ ("INACTIVE"));
		layout->get_pixel_size (tw, th);
		int const tw2 = tw / 2;
		ctx->set_source_rgba (0.7, 0.7, 0.7, 1);
		ctx->rectangle (W / 2 - 5 * s - tw2, s, tw + 10 * s, H - 2 * s);
		ctx->fill ();
		ctx->move_to (W / 2 - tw2, H / 2 + s - th / 2.0);
		ctx->set_source_rgba (0, 0, 0, 0.8);
		layout->show_in_cairo_context (ctx);
		return;
	}
	if (rec_ctl) {
		// The centre of the 10 unit square below, which spans W - 13 to W - 3 across and 3 to 13
		// down.
		double const cx = W - 8 * s, cy = 8 * s;
		if (rec_ctl->get_value () != 0) {
			ctx->set_source_rgba (1, 0, 0, 0.55);
			ctx->rectangle (W - 13 * s, 3 * s, 10 * s, 10 * s);
			ctx->fill ();
			ctx->set_source_rgba (1, 0.7, 0.7, 0.9);
			ctx->arc (cx, cy, 3 * s, 0, 2 * M_PI);
			ctx->fill ();
		} else {
			ctx->set_source_rgba (1, 0.6, 0.6, 0.25);
			ctx->arc (cx, cy, 4 * s, 0, 2 * M_PI);
			ctx->fill ();
		}
	}
	boost::shared_ptr<SORREL::SoloIsolateControl> const iso = _route->solo_isolate_control ();
	// Isolation counts whether set on the route itself or inherited from upstream; the master
	// never shows it.
	if (!_route->is_master () && iso && (iso->self_solo_isolated () || iso->solo_isolated_by_upstream () != 0)) {
		ctx->set_identity_matrix ();
		layout->set_text ("ISO");
		layout->get_pixel_size (tw, th);
		ctx->set_source_rgba (1, 1, 1, 0.25);
		ctx->rectangle (2 * s, 2 * s, tw + 4 * s, H - 4 * s);
		ctx->fill ();
		ctx->move_to (4 * s, H / 2 + s - th / 2.0);
		ctx->set_source_rgba (0, 0, 0, 0.8);
		layout->show_in_cairo_context (ctx);
	}
}
