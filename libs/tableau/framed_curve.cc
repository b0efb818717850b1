/*
 * Draws a line through points as a filled shape with an outline. In drawing, the first point gives
 * only the bottom of the fill; the rest, cut to the drawn area, make the line.
 */
#include "tableau/framed_curve.h"

#include <algorithm>

namespace SorrelCanvas {

FramedCurve::FramedCurve (Container* parent, int points_per_segment)
	: Item (parent)
	, _fill (0)
	, _outline (0x000000ff)
	, _points_per_segment (points_per_segment)
{
}

void
FramedCurve::set (Points const& p)
{
	// Asked for both before and after, as the old and the new curve may cover different areas.
	redraw ();
	_points = p;
	redraw ();
}

void
FramedCurve::set_fill_color (uint32_t c)
{
	_fill = c;
	redraw ();
}

void
FramedCurve::set_outline_color (uint32_t c)
{
	_outline = c;
	redraw ();
}

Rect
FramedCurve::bounding_box (bool) const
{
	if (_points.empty ()) {
		return Rect ();
	}
	Rect r (_points[0].x, _points[0].y, _points[0].x, _points[0].y);
	for (Duple const& p : _points) {
		r = Rect (std::min (r.x0, p.x), std::min (r.y0, p.y), std::max (r.x1, p.x), std::max (r.y1, p.y));
	}
	// Half a pixel each way makes room for the outline, which is 1 wide.
	return Rect (r.x0 - 0.5, r.y0 - 0.5, r.x1 + 0.5, r.y1 + 0.5);
}

namespace {

/* the points between x0 and x1, the line cut where it crosses them: cairo
 * cannot draw a curve millions of pixels long */
Points
clipped (Points const& p, Coord x0, Coord x1)
{
	Points out;
	auto at = [] (Duple const& a, Duple const& b, Coord x) {
		return Duple (x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x));
	};
	for (size_t i = 0; i < p.size (); ++i) {
		Duple const& q = p[i];
		if (i > 0) {
			Duple const& prev = p[i - 1];
			for (Coord edge : { x0, x1 }) {
				// For edges 0 and 100, a segment from (-50, 0) to (150, 200) loses both ends and
				// yields (0, 50) and (100, 150). The strict comparisons leave a point lying on an
				// edge to the test below, and keep at () from dividing by zero.
				if ((prev.x < edge && q.x > edge) || (prev.x > edge && q.x < edge)) {
					out.push_back (at (prev, q, edge));
				}
			}
		}
		if (q.x >= x0 && q.x <= x1) {
			out.push_back (q);
		}
	}
	return out;
}

} // namespace

void
FramedCurve::render (Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const
{
	/* the first point is the frame's bottom-left corner */
	if (_points.size () < 3) {
		return;
	}
	double const bottom = _points[0].y;
	Points const line = clipped (Points (_points.begin () + 1, _points.end ()), area.x0 - 2, area.x1 + 2);
	if (line.size () < 2) {
		return;
	}
	ctx->move_to (line[0].x, bottom);
	for (Duple const& d : line) {
		ctx->line_to (d.x, d.y);
	}
	ctx->line_to (line.back ().x, bottom);
	ctx->close_path ();
	set_source_rgba (ctx, _fill);
	ctx->fill ();
	// A new path, as fill () used up the last one; it leaves the bottom and sides without an
	// outline.
	ctx->move_to (line[0].x, line[0].y);
	for (size_t i = 1; i < line.size (); ++i) {
		ctx->line_to (line[i].x, line[i].y);
	}
	set_source_rgba (ctx, _outline);
	ctx->set_line_width (1.0);
	ctx->stroke ();
}

} // namespace SorrelCanvas
