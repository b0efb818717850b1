/* The strip slate: the route's name and number on a dark plate. */
#include <cmath>
#include <cstdio>

#include <pangomm/layout.h>

#include "config/ui_configuration.h"
#include "console/marten_vca_strips.h"
#include "console/marten_widgets.h"
#include "guikit/colors.h"
#include "guikit/gtk_ui.h"
#include "kiln/event_loop.h"
#include "sorrel/route.h"

using namespace SORREL;

// The text starts white; the owning section overwrites text_color with the route's colour.
MartenSlate::MartenSlate (SorrelCanvas::Container* parent)
	: MartenWidget (parent)
	, text_color (0xffffffff)
{
	Event.connect (sigc::mem_fun (*this, &MartenSlate::event_handler));
}

void
MartenSlate::set_route (boost::shared_ptr<Route> r)
{
	route = r;
	if (route && route->is_track ()) {
		connections.drop_connections ();
		rec_control = route->rec_enable_control ();
		if (rec_control) {
			// render () reads the control's value itself at each paint, so the handler ignores its
			// arguments and merely reports that something changed.
			rec_control->Changed.connect (
				connections, invalidator (*this),
				[this] (bool, Kiln::Controllable::GroupControlDisposition) { something_changed (); },
				Guikit::UI::instance ());
		}
	}
	redraw ();
}

bool
MartenSlate::event_handler (GdkEvent* ev)
{
	if (ev->type == GDK_ENTER_NOTIFY) {
		_hovering = true;
		redraw ();
	} else if (ev->type == GDK_LEAVE_NOTIFY) {
		_hovering = false;
		redraw ();
	}
	/* the section below gets every event too */
	return false;
}

// A mix-bus number wins over the track number, and 0 stands for no route. render () prints the
// result only for tracks and mix buses.
int
MartenSlate::number () const
{
	if (!route) {
		return 0;
	}
	if (route->mix_bus_number ()) {
		return route->mix_bus_number ();
	}
	/* the engine's own numbering, the one the editor's lanes show */
	return (int) route->track_number ();
}

void
MartenSlate::render (SorrelCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> const& ctx) const
{
	UIConfiguration& cfg = UIConfiguration::instance ();
	SorrelCanvas::Rect const wr = window_rect ();
	double const w = wr.width ();
	double const h = wr.height ();
	float const s = (float) cfg.get_marten_strip_scale ();

	ctx->save ();
	to_origin (ctx);
	ctx->set_source_rgb (0.05, 0.05, 0.05);
	Guikit::rounded_rectangle (ctx, 1, 1, w - 2, h - 2, 4 * s);
	ctx->fill ();

	Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (ctx);
	layout->set_font_description (ScreenSizer::GetBigBoldFontDesc ());
	int x_name = (int) (5 * s);
	bool const track = route && route->is_track ();
	// Other routes get neither badge nor number, and their name starts further left, at 5 * s
	// instead of 25 * s.
	bool const mix_bus = route && !track && route->mix_bus_number () != 0;
	if (track || mix_bus) {
		if (track) {
			// Any nonzero value counts as armed; without a record control the circle keeps its
			// plain colour.
			bool const armed = rec_control && rec_control->get_value () != 0;
			Guikit::set_source_rgb_a (ctx,
						  cfg.color (armed ? "transport recenable button: fill active"
								   : "marten tracknum circle"),
						  1.0);
			ctx->begin_new_path ();
			// The circle sits 2 px right of the plate's left square: with h = 21 the centre is
			// 12.5 and the radius 8.5, so it runs from 4 to 21.
			ctx->arc (h / 2 + 2, h / 2, h / 2 - 2, 0, 2 * M_PI);
			ctx->fill ();
		} else {
			Guikit::set_source_rgb_a (ctx, cfg.color ("marten tracknum circle"), 1.0);
			Guikit::rounded_rectangle (ctx, 2 * s + 4, 4, h - 8, h - 8, 3 * s);
			ctx->fill ();
		}
		x_name = (int) (25 * s);
		char buf[16];
		snprintf (buf, sizeof (buf), "%d", number ());
		layout->set_text (buf);
		int tw, th;
		layout->get_pixel_size (tw, th);
		ctx->save ();
		// The clip keeps a wide number inside the badge. It needs its own save and restore because
		// a Cairo clip can only shrink, and the name drawn next uses the whole plate.
		ctx->rectangle (1, 1, h - 2, h - 2);
		ctx->clip ();
		ctx->set_source_rgb (0, 0, 0);
		ctx->move_to (2 + h / 2 - tw / 2, h / 2 - th / 2);
		layout->show_in_cairo_context (ctx);
		ctx->restore ();
	}
	if (!text.empty ()) {
		layout->set_text (text);
		int tw, th;
		layout->get_pixel_size (tw, th);
		ctx->save ();
		ctx->rectangle (1, 1, w - 2, h - 2);
		ctx->clip ();
		Guikit::set_source_rgba (ctx, text_color);
		ctx->move_to (x_name, h / 2 - th / 2);
		layout->show_in_cairo_context (ctx);
		ctx->restore ();
	}
	if ((cfg.get_widget_prelight () && _hovering) || _pressed) {
		ctx->set_source_rgba (1, 1, 1, 0.2);
		Guikit::rounded_rectangle (ctx, 1, 1, w - 2, h - 2, cfg.get_boxy_buttons () ? 0 : 3 * s);
		ctx->fill ();
	}
	ctx->restore ();
}
