/*
 * Draws an open line through a list of points, straight or in steps, with an optional fill between
 * it and a level edge at _y1. Both render and covers work on the list that drawn returns, so
 * picking follows the steps as they appear. A pick goes by distance to the line; the filled area
 * does not count.
 */
#include "tableau/poly_line.h"

#include <algorithm>
#include <cmath>

namespace SorrelCanvas {

PolyLine::PolyLine (Container* parent)
	: Item (parent)
	, _stepped (false)
	, _outline (0x000000ff)
	, _fill (0)
	, _width (1.0)
	, _y1 (0)
	, _threshold (0)
{
}

void
PolyLine::set_steps (Points const& p, bool stepped)
{
	redraw ();
	_points = p;
	_stepped = stepped;
	redraw ();
}

void
PolyLine::set_outline_color (uint32_t c)
{
	_outline = c;
	redraw ();
}

void
PolyLine::set_outline_width (double w)
{
	redraw ();
	_width = w;
	redraw ();
}

void
PolyLine::set_fill_color (uint32_t c)
{
	_fill = c;
	redraw ();
}

void
PolyLine::set_fill_y1 (Coord y1)
{
	redraw ();
	_y1 = y1;
	redraw ();
}

Points
PolyLine::drawn () const
{
	if (!_stepped) {
		return _points;
	}
	Points d;
	for (size_t i = 0; i < _points.size (); ++i) {
		if (i > 0) {
			// The previous y is held until the new x, then the line jumps: (0, 5) and (10, 8)
			// become (0, 5), (10, 5), (10, 8).
			d.push_back (Duple (_points[i].x, _points[i - 1].y));
		}
		d.push_back (_points[i]);
	}
	return d;
}

Rect
PolyLine::bounding_box (bool) const
{
	if (_points.empty ()) {
		return Rect ();
	}
	// The plain points are enough for stepped lines too, as a corner takes its x and its y from
	// two of them and cannot lie outside their box.
	Rect r (_points[0].x, _points[0].y, _points[0].x, _points[0].y);
	for (Duple const& p : _points) {
		r = Rect (std::min (r.x0, p.x), std::min (r.y0, p.y), std::max (r.x1, p.x), std::max (r.y1, p.y));
	}
	if (_y1 > 0) {
		r.y1 = std::max (r.y1, _y1);
	}
	/* the outline's width, and the reach of a pick */
	const double m = std::max (_width * 0.5, _threshold) + 0.5;
	return Rect (r.x0 - m, r.y0 - m, r.x1 + m, r.y1 + m);
}

bool
PolyLine::covers (Duple const& p) const
{
	const Points d = drawn ();
	const double reach = std::max (_threshold, _width * 0.5);
	for (size_t i = 1; i < d.size (); ++i) {
		Duple const& a = d[i - 1];
		Duple const& b = d[i];
		const double dx = b.x - a.x, dy = b.y - a.y;
		const double len2 = dx * dx + dy * dy;
		// Two equal points give a segment of no length: t is then 0, which avoids a division by
		// zero and measures to the point itself.
		double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
		// Beyond either end the nearest place is the end point, not the line's extension.
		t = std::min (1.0, std::max (0.0, t));
		const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
		if (ex * ex + ey * ey <= reach * reach) {
			return true;
		}
	}
	return false;
}

void
PolyLine::render (Rect const&, Cairo::RefPtr<Cairo::Context> const& ctx) const
{
	const Points d = drawn ();
	if (d.size () < 2) {
		return;
	}
	// The fill needs both a positive _y1 and some alpha, and goes first so that the outline lies
	// on top of it.
	if (_y1 > 0 && (_fill & 0xff)) {
		ctx->move_to (d.front ().x, _y1);
		for (Duple const& p : d) {
			ctx->line_to (p.x, p.y);
		}
		ctx->line_to (d.back ().x, _y1);
		ctx->close_path ();
		set_source_rgba (ctx, _fill);
		ctx->fill ();
	}
	ctx->move_to (d[0].x, d[0].y);
	for (size_t i = 1; i < d.size (); ++i) {
		ctx->line_to (d[i].x, d[i].y);
	}
	set_source_rgba (ctx, _outline);
	ctx->set_line_width (_width);
	ctx->stroke ();
}

} // namespace SorrelCanvas
