/* The needle meter (K-14 loudness or tape saturation) and the stereo
 * correlation meter. */
#include <cmath>
#include <cstdlib>

#include <gdkmm/general.h>
#include <pangomm/layout.h>

#include "config/ui_configuration.h"
#include "config/utils.h"
#include "console/marten_vca_strips.h"
#include "console/marten_widgets.h"
#include "guikit/colors.h"
#include "sorrel/decibels.h"
#include "sorrel/route.h"

using namespace SORREL;

namespace {

// The corner radius is read anew at each call, so a change of the setting shows at the next
// drawing.
double
corner ()
{
	return UIConfiguration::instance ().get_boxy_buttons () ? 0 : 2;
}

double
rad (double degrees)
{
	return degrees * M_PI / 180.0;
}

// Only builds the path; the caller fills or strokes it with the source set at that time.
void
rrect (Cairo::RefPtr<Cairo::Context> const& ctx, double x, double y, double w, double h)
{
	Guikit::rounded_rectangle (ctx, x, y, w, h, corner ());
}

/* a text centred on a point, or with a corner there */
void
text_at (Cairo::RefPtr<Cairo::Context> const& ctx, Glib::RefPtr<Pango::Layout> const& l, std::string const& t, double x,
	 double y, double kx, double ky)
{
	// kx and ky are the fractions of the text's size that lie left of and above the point. A text
	// of 20 by 10 at (100, 50) with 0.5 and 0.5 starts at (90, 45); 0 and 1 put its lower left
	// corner on the point, 1 and 0 its upper right one.
	l->set_text (t);
	int tw, th;
	l->get_pixel_size (tw, th);
	ctx->move_to (x - kx * tw, y - ky * th);
	l->show_in_cairo_context (ctx);
}

} // namespace

/* MartenPointerMeter */

float MartenPointerMeter::SWING_START = 135.f;
// Shared by all needle meters: each lit drawing of any of them moves it on by one.
int MartenPointerMeter::flicker_counter = 0;
Glib::RefPtr<Gdk::Pixbuf> MartenPointerMeter::tidewave_bug_img;

// The random offset, 0 to 3999, shifts each meter's place in the shared flicker cycle, so that the
// lamps don't all dim together.
MartenPointerMeter::MartenPointerMeter (SorrelCanvas::Container* parent, bool k14)
	: MartenWidget (parent)
	, needle (0)
	, k14_scale (k14)
	, flicker_offset ((int) (random () % 4000))
{
	// The picture is loaded once and shared by the later meters. If loading gave nothing, the next
	// meter built tries again.
	if (!tidewave_bug_img) {
		tidewave_bug_img = SORREL_UI_UTILS::get_icon ("tidewave_bug", "");
	}
}

// The needle is not reset, so after a change of route it glides from the old reading to the new
// one.
void
MartenPointerMeter::set_route (boost::shared_ptr<Route> route, boost::shared_ptr<ReadOnlyControl> control)
{
	_ctrl_connection.disconnect ();
	_ctrl.reset ();
	_stripable = route;
	_ro_ctrl = control;
}

// Turns a control value into a needle position from 0 to 1. The value is read as a power for K-14
// and as an amplitude otherwise. The tiny 1e-12 keeps the logarithm away from zero when the input
// is silent.
float
MartenPointerMeter::target (float v, bool k14)
{
	float p;
	if (k14) {
		float const L = (float) (SORREL::power_to_dB (v + 1e-12) + 3.01);
		// The scale covers 28 dB: L = 0 gives 1, L = -14 gives 0.5, the middle of the dial, and L
		// = -28 gives 0.
		p = 1.f + L / 28.f;
	} else {
		float const L = (float) SORREL::amplitude_to_dB (v + 1e-12);
		// Here L = -20 gives about 0.76, and the needle comes to rest below roughly -82.
		p = 1.f + 0.01211f * L;
	}
	if (p > 1.f) {
		p = 1.f;
	}
	if (p < 0.01f) {
		p = 0.f;
	}
	return p;
}

void
MartenPointerMeter::meter ()
{
	if (!_ro_ctrl) {
		return;
	}
	float const p = target ((float) _ro_ctrl->get_value (), k14_scale);
	// Each call covers 70 % of the remaining way: from 0 towards 1 the needle goes to 0.7, 0.91
	// and 0.973. Once the gap is 0.005 or less it stops, and with it the redraws.
	if (fabsf (p - needle) > 0.005f) {
		redraw_if_mapped ();
		needle = 0.7f * p + 0.3f * needle;
	}
}

// Paints the fixed dial, while render adds what moves. The angles here must agree with the swing
// used there: needle 0 points to 225 degrees and needle 1 to 315.
void
MartenPointerMeter::render_bg_top (Cairo::RefPtr<Cairo::Context> ctx, bool) const
{
	SorrelCanvas::Rect const wr = window_rect ();
	double const W = wr.width (), H = wr.height ();
	// The pivot lies below the widget, at 1.2 times its height, which makes the visible arcs flat.
	// The needle in render turns about the same point.
	double const px = W / 2, py = 1.2 * H;
	UIConfiguration& cfg = UIConfiguration::instance ();

	ctx->save ();
	to_origin (ctx);
	ctx->set_source_rgba (0, 0, 0, 0.3);
	rrect (ctx, 2, 2, W, H);
	ctx->fill ();
	Guikit::set_source_rgb_a (ctx, cfg.color ("marten vu bg"), 0.7);
	rrect (ctx, 4, 4, W - 8, H - 8);
	ctx->fill ();
	ctx->set_line_width (2);
	ctx->set_source_rgba (0, 0, 0, 0.8);
	rrect (ctx, 3, 3, W - 6, H - 6);
	ctx->stroke ();
	ctx->set_line_width (1);
	ctx->set_source_rgba (0.3, 0.3, 0.3, 1);
	rrect (ctx, 1, 1, W - 2, H - 2);
	ctx->stroke ();

	Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (ctx);
	layout->set_font_description (ScreenSizer::GetFontDesc ());
	if (k14_scale) {
		ctx->set_source_rgba (0, 0, 0, 0.4);
		text_at (ctx, layout, "K-14", 6, H - 5, 0, 1);
	} else if (tidewave_bug_img) {
		ctx->save ();
		Gdk::Cairo::set_source_pixbuf (ctx, tidewave_bug_img, W / 2 - 6, H / 2);
		ctx->rectangle (W / 2 - 6, H / 2, 12, 12);
		ctx->fill ();
		ctx->restore ();
	}

	ctx->save ();
	// Keeps arcs, ticks and texts inside the face. The matching restore lifts the clip before the
	// shading is painted.
	ctx->rectangle (4, 4, W - 8, H - 8);
	ctx->clip ();
	// Cairo measures angles clockwise from the right, as y grows downwards, so 270 degrees points
	// straight up.
	auto arc = [&] (double r, double from, double to, double red, double g, double b, double a, double width) {
		// Cairo joins an arc to the current point with a straight line, so the path has to start
		// empty.
		ctx->begin_new_path ();
		ctx->set_line_width (width);
		ctx->set_source_rgba (red, g, b, a);
		ctx->arc (px, py, r, rad (from), rad (to));
		ctx->stroke ();
	};
	// Draws a radial mark with whatever colour and width are set, so the callers set both first.
	auto tick = [&] (double deg, double r0, double r1) {
		ctx->move_to (px + cos (rad (deg)) * r0, py + sin (rad (deg)) * r0);
		ctx->line_to (px + cos (rad (deg)) * r1, py + sin (rad (deg)) * r1);
		ctx->stroke ();
	};
	if (k14_scale) {
		arc (0.85 * H, 225, 270, 0, 1, 0, 0.5, 1);
		// The colours change where the needle reaches the labels. "0" at 270 degrees is position
		// 0.5, or L = -14. "+4" is L = -10, position 0.643, which gives 225 + 0.643 * 90, about
		// 283 degrees. "+14" is the right end.
		arc (0.85 * H, 270, 283, 1, 1, 0, 0.7, 1);
		arc (0.85 * H, 283, 315, 1, 0, 0, 0.7, 1);
		ctx->set_source_rgba (0, 0, 0, 0.7);
		ctx->set_line_width (1);
		for (double d : { 270.0, 283.0, 315.0 }) {
			tick (d, 0.75 * H, 0.9 * H);
		}
		ctx->set_source_rgba (0, 0, 0, 0.4);
		text_at (ctx, layout, "0", W / 2, 0.22 * H, 0.5, 0.5);
		text_at (ctx, layout, "+4", 0.64 * W, 0.2 * H, 0.5, 0.5);
		text_at (ctx, layout, "+14", 0.84 * W, 0.4 * H, 0.5, 0.5);
	} else {
		arc (0.85 * H, 225, 300, 0, 0, 0, 0.7, 1);
		// The red part is twice as thick; the radius is 1 smaller so that the extra width grows
		// inwards.
		arc (0.85 * H - 1, 300, 315, 1, 0, 0, 0.7, 2);
		ctx->set_source_rgba (0, 0, 0, 0.7);
		ctx->set_line_width (1);
		// Ten marks from 240 to 300 degrees, the last one where the red part begins. The needle
		// gets there at position 0.833, at an L of about -13.8.
		for (int k = 0; k <= 9; ++k) {
			tick (240.0 + k * 6.6666665f, 0.85 * H, 0.95 * H);
		}
		ctx->set_source_rgba (0, 0, 0, 0.4);
		text_at (ctx, layout, "-", 0.16 * W, 8, 0, 0);
		text_at (ctx, layout, "+", 0.84 * W, 8, 1, 0);
	}
	ctx->restore ();

	if (!cfg.get_flat_buttons ()) {
		// Each gradient is laid over the same face area, so the shadows add up. The glow comes
		// last and lies on top of them.
		auto shade = [&] (Cairo::RefPtr<Cairo::LinearGradient> g) {
			ctx->set_source (g);
			ctx->rectangle (4, 4, W - 8, H - 8);
			ctx->fill ();
		};
		Cairo::RefPtr<Cairo::LinearGradient> g1 = Cairo::LinearGradient::create (0, H - 8, W, H - 12);
		g1->add_color_stop_rgba (0, 0, 0, 0, 0.3);
		g1->add_color_stop_rgba (0.2, 0, 0, 0, 0);
		shade (g1);
		Cairo::RefPtr<Cairo::LinearGradient> g2 = Cairo::LinearGradient::create (0, H / 2, W, H);
		g2->add_color_stop_rgba (0, 0, 0, 0, 0);
		g2->add_color_stop_rgba (0.7, 0, 0, 0, 0);
		g2->add_color_stop_rgba (1, 0, 0, 0, 0.4);
		shade (g2);
		Cairo::RefPtr<Cairo::LinearGradient> g3 = Cairo::LinearGradient::create (2, H - 6, 2.1, H);
		g3->add_color_stop_rgba (0, 0, 0, 0, 0);
		g3->add_color_stop_rgba (1, 0, 0, 0, 1);
		shade (g3);
		Cairo::RefPtr<Cairo::RadialGradient> glow =
			Cairo::RadialGradient::create (W / 2, H, 1, W / 2, H, 0.65 * H);
		glow->add_color_stop_rgba (0, 0.9, 0.7, 0.5, 0.8);
		glow->add_color_stop_rgba (0.4, 0.9, 0.7, 0.5, 0.5);
		glow->add_color_stop_rgba (1, 0.9, 0.7, 0.5, 0);
		ctx->set_source (glow);
		ctx->rectangle (4, 3, W - 8, H - 7);
		ctx->fill ();
	}
	ctx->restore ();
}

void
MartenPointerMeter::render (SorrelCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> const& ctx) const
{
	SorrelCanvas::Rect const wr = window_rect ();
	double const W = wr.width (), H = wr.height ();
	// The needle is drawn along the downward axis, which is 90 degrees in Cairo's terms. Turning
	// it by 135 to 225 degrees makes it point to 225 to 315, the span of the dial.
	double const angle = rad (SWING_START + needle * 90.0);

	ctx->save ();
	to_origin (ctx);
	// Adds one line along the needle's axis and strokes it. Cairo keeps path points in device
	// space, so the restore undoes the rotation without moving the line already placed.
	auto along = [&] (double pivot_y, double x0, double y0, double x1, double y1) {
		ctx->save ();
		ctx->translate (W / 2, pivot_y);
		ctx->rotate (angle);
		/* the rotated downward axis */
		ctx->move_to (x0, y0);
		ctx->line_to (x1, y1);
		ctx->restore ();
		ctx->stroke ();
	};
	ctx->save ();
	ctx->rectangle (4, 4, W - 8, H - 8);
	ctx->clip ();
	ctx->set_source_rgba (0, 0, 0, 0.2);
	ctx->set_line_width (3);
	// The needle's shadow: wider, faint and turned about a pivot 3 lower. It must come before the
	// needle, which is drawn over it.
	along (1.2 * H + 3, 1, 0.1 * H, 0, 0.93 * H);
	ctx->set_source_rgba (0, 0, 0, 1);
	ctx->set_line_width (1);
	along (1.2 * H, 0, 0.1 * H, 0, 0.95 * H);
	ctx->restore ();

	if (!UIConfiguration::instance ().get_flat_buttons ()) {
		int const c = ++flicker_counter;
		// The lamp brightens with the reading: u runs from 0.2 to 0.53, so B runs from 0.6 to
		// 0.93.
		float u = needle / 3.f + 0.2f;
		// Dims the lamp only when both tests hold: 15 counts out of every 75, inside a window of
		// 150 counts out of 4000. The result is a short burst of flickers and then a long steady
		// stretch. At needle 0, B drops from 0.6 to 0.5.
		if (c % 75 <= 14 && (c + flicker_offset) % 4000 <= 149) {
			u *= 0.5f;
		}
		double const B = u + 0.4;
		Cairo::RefPtr<Cairo::RadialGradient> light =
			Cairo::RadialGradient::create (W / 2, H, 1, W / 2, H, 0.45 * H);
		light->add_color_stop_rgba (0, 0.9, 0.7, 0.5, B);
		light->add_color_stop_rgba (0.4, 0.9, 0.7, 0.5, 0.9 * B);
		light->add_color_stop_rgba (1, 0.9, 0.7, 0.5, 0);
		ctx->set_source (light);
		ctx->rectangle (4, 3, W - 8, H - 7);
		ctx->fill ();
		Cairo::RefPtr<Cairo::RadialGradient> glass =
			Cairo::RadialGradient::create (0.35 * W, 0.15 * H, 1, 0.15 * W, 0.45 * H, 0.65 * W);
		glass->add_color_stop_rgba (0, 1, 1, 1, 0.2);
		glass->add_color_stop_rgba (0.45, 0.5, 0.5, 0.5, 0.1);
		glass->add_color_stop_rgba (1, 1, 1, 1, 0.1);
		ctx->set_source (glass);
		Guikit::rounded_rectangle (ctx, 7, 7, W / 2 - 7, H - 15, 2);
		ctx->fill ();
	}

	// A pale line just above the needle, drawn after the light and the glass so that they don't
	// cover it.
	ctx->save ();
	ctx->rectangle (4, 4, W - 8, H - 8);
	ctx->clip ();
	ctx->set_source_rgba (1, 1, 1, 0.15);
	ctx->set_line_width (1);
	along (1.2 * H - 1.5, 0, 0.1 * H, 0, 0.95 * H);
	ctx->restore ();
	ctx->restore ();
}

/* MartenPhaseMeter */

MartenPhaseMeter::MartenPhaseMeter (SorrelCanvas::Container* parent)
	: MartenWidget (parent)
	, low_position (0)
	, high_position (0)
{
}

// Either control may be null; meter then leaves both positions as they were.
void
MartenPhaseMeter::set_route (boost::shared_ptr<Route> route, boost::shared_ptr<ReadOnlyControl> low,
			     boost::shared_ptr<ReadOnlyControl> high)
{
	_stripable = route;
	low_control = low;
	high_control = high;
}

void
MartenPhaseMeter::meter ()
{
	if (!low_control || !high_control) {
		return;
	}
	// Maps a correlation of -1 to 1 onto 0 to 1, so 0 becomes 0.5. Values outside that range are
	// clamped, which keeps the covers drawn by render within the widget.
	float const a = std::min (1.f, std::max (0.f, ((float) low_control->get_value () + 1.f) * 0.5f));
	float const b = std::min (1.f, std::max (0.f, ((float) high_control->get_value () + 1.f) * 0.5f));
	bool changed = false;
	// The same easing as for the needle, applied to each band by itself, with a single redraw for
	// both.
	if (fabsf (a - low_position) > 0.005f) {
		low_position = 0.7f * a + 0.3f * low_position;
		changed = true;
	}
	if (fabsf (b - high_position) > 0.005f) {
		high_position = 0.7f * b + 0.3f * high_position;
		changed = true;
	}
	if (changed) {
		redraw_if_mapped ();
	}
}

void
MartenPhaseMeter::render_bg (Cairo::RefPtr<Cairo::Context> ctx, bool) const
{
	SorrelCanvas::Rect const wr = window_rect ();
	double const W = wr.width (), H = wr.height ();
	ctx->save ();
	to_origin (ctx);
	if (!UIConfiguration::instance ().get_flat_buttons ()) {
		ctx->set_source_rgba (0, 0, 0, 0.3);
		rrect (ctx, 2, 2, W, H);
		ctx->fill ();
	}
	ctx->set_source_rgba (0, 0, 0, 1);
	rrect (ctx, 4, 4, W - 8, H - 8);
	ctx->fill ();
	// The full colour scale is painted here: red at the left for opposed phase, green around the
	// middle, yellow at the right. Past the gradient's end Cairo goes on with the last colour.
	Cairo::RefPtr<Cairo::LinearGradient> scale = Cairo::LinearGradient::create (4, 0, W - 8, 0);
	scale->add_color_stop_rgba (0, 1, 0, 0, 1);
	scale->add_color_stop_rgba (0.4, 0, 1, 0, 0.6);
	scale->add_color_stop_rgba (0.6, 0, 1, 0, 0.6);
	scale->add_color_stop_rgba (1, 1, 1, 0, 1);
	ctx->set_source (scale);
	ctx->rectangle (5, 5, W - 10, H - 10);
	ctx->fill ();
	ctx->set_source_rgba (1, 1, 1, 0.3);
	ctx->set_line_width (1);
	rrect (ctx, 2, 2, W - 4, H - 4);
	ctx->stroke ();
	ctx->restore ();
}

// Darkens the scale on both sides and leaves a window between the low and the high reading.
void
MartenPhaseMeter::render (SorrelCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> const& ctx) const
{
	SorrelCanvas::Rect const wr = window_rect ();
	double const W = wr.width (), H = wr.height ();
	// The factor 0.8 and the shift of 0.2 keep a window open when both readings agree. With W =
	// 108 and both at 0.5, the covers span 4 to 44 and 60 to 104, which leaves 16 bright. If low
	// is 1 and high is 0, the covers overlap and no window remains.
	double const a = 0.8 * low_position;
	double const b = 0.8 * high_position + 0.2;
	ctx->save ();
	to_origin (ctx);
	ctx->set_source_rgba (0, 0, 0, 0.7);
	ctx->rectangle (4, 4, a * (W - 8), H - 8);
	ctx->fill ();
	ctx->rectangle (b * (W - 8), 4, (W - 4) - b * (W - 8), H - 8);
	ctx->fill ();
	ctx->restore ();
}
