/*
 * Draws a closed shape through a list of points, filled and then outlined one pixel wide. New
 * points change the box, so set asks for a redraw on both sides of the change; a colour leaves the
 * box alone and needs one.
 */
#include "tableau/polygon.h"

#include <algorithm>

namespace SorrelCanvas {

Polygon::Polygon (Container* parent)
	: Item (parent)
	, _fill (0)
	, _outline (0x000000ff)
{
}

void
Polygon::set (Points const& p)
{
	redraw ();
	_points = p;
	redraw ();
}

void
Polygon::set_fill_color (uint32_t c)
{
	_fill = c;
	redraw ();
}

void
Polygon::set_outline_color (uint32_t c)
{
	_outline = c;
	redraw ();
}

Rect
Polygon::bounding_box (bool) const
{
	if (_points.empty ()) {
		return Rect ();
	}
	Rect r (_points[0].x, _points[0].y, _points[0].x, _points[0].y);
	for (Duple const& p : _points) {
		r = Rect (std::min (r.x0, p.x), std::min (r.y0, p.y), std::max (r.x1, p.x), std::max (r.y1, p.y));
	}
	/* the outline's half pixel */
	return Rect (r.x0 - 0.5, r.y0 - 0.5, r.x1 + 0.5, r.y1 + 0.5);
}

void
Polygon::render (Rect const&, Cairo::RefPtr<Cairo::Context> const& ctx) const
{
	if (_points.size () < 2) {
		return;
	}
	ctx->move_to (_points[0].x, _points[0].y);
	for (size_t i = 1; i < _points.size (); ++i) {
		ctx->line_to (_points[i].x, _points[i].y);
	}
	ctx->close_path ();
	set_source_rgba (ctx, _fill);
	// Keeps the path, which a plain fill would drop, so that the stroke below can follow the same
	// closed shape.
	ctx->fill_preserve ();
	set_source_rgba (ctx, _outline);
	ctx->set_line_width (1.0);
	ctx->stroke ();
}

} // namespace SorrelCanvas
