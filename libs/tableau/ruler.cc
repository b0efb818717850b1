/*
 * Draws a scale over a rectangle's background: marks that rise from the bottom edge, with labels
 * beside them. The metric supplies the marks for the range set by set_range, and the lower end of
 * that range sits at the rectangle's left edge.
 */
#include "tableau/ruler.h"

#include <algorithm>
#include <cmath>

#include <pangomm/layout.h>

namespace SorrelCanvas {

Ruler::Ruler (Container* parent, Metric const& m, Rect const& r)
	: Rectangle (parent, r)
	, _metric (m)
	, _lower (0)
	, _upper (0)
	, _font ("Sans 8")
	, _mark_color (0x000000ff)
{
	set_outline (false);
}

void
Ruler::set_range (double lower, double upper)
{
	_lower = lower;
	_upper = upper;
	redraw ();
}

void
Ruler::set_font_description (Pango::FontDescription const& f)
{
	_font = f;
	redraw ();
}

void
Ruler::set_mark_color (uint32_t c)
{
	_mark_color = c;
	redraw ();
}

void
Ruler::render (Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const
{
	Rectangle::render (area, ctx);
	// The scale is divided by below, so without a positive one only the background is drawn.
	if (_metric.units_per_pixel <= 0) {
		return;
	}
	Rect const r = get ();
	std::vector<Mark> marks;
	_metric.get_marks (marks, _lower, _upper, 50);

	ctx->save ();
	/* only the area's part: a ruler as wide as the canvas's largest
	 * coordinate is more than cairo's fixed point holds */
	ctx->rectangle (std::max (r.x0, area.x0 - 1), r.y0, std::min (r.x1, area.x1 + 1) - std::max (r.x0, area.x0 - 1),
			r.height ());
	ctx->clip ();
	ctx->set_source_rgba (((_mark_color >> 24) & 0xff) / 255.0, ((_mark_color >> 16) & 0xff) / 255.0,
			      ((_mark_color >> 8) & 0xff) / 255.0, (_mark_color & 0xff) / 255.0);
	ctx->set_line_width (1.0);
	Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (ctx);
	layout->set_font_description (_font);
	double const h = r.height ();
	for (Mark const& m : marks) {
		// Half a pixel past a whole step centres the one-pixel line on a column: with lower 1000
		// and 100 units per pixel, a mark at 1250 falls 2.5 pixels from the left edge.
		double const x = r.x0 + std::floor ((m.position - _lower) / _metric.units_per_pixel) + 0.5;
		// A label runs to the right of its mark, so a mark somewhat left of the area is still
		// handled for the text that may reach into it.
		if (x < area.x0 - 200 || x > area.x1 + 1) {
			continue;
		}
		double const len = m.style == Mark::Major ? h : (m.style == Mark::Minor ? h / 2 : h / 4);
		ctx->move_to (x, r.y1);
		ctx->line_to (x, r.y1 - len);
		ctx->stroke ();
		if (!m.label.empty () && m.label != " ") {
			layout->set_text (m.label);
			ctx->move_to (x + 2, r.y0);
			layout->show_in_cairo_context (ctx);
		}
	}
	ctx->restore ();
}

} // namespace SorrelCanvas
