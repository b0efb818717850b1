/*
 * Draws a straight line between two points, and an upright arrow with up to two heads, as items of
 * a container. The container compares their boxes with the area to be drawn and calls render with
 * that area in the item's own coordinates. Line's setters ask for a redraw before and after a
 * change of shape, so that both the old and the new place are painted, but only once for a colour.
 * Arrow treats its shaft and heads apart when it is redrawn or picked.
 */
#include "tableau/line.h"

#include <cmath>

#include "tableau/canvas.h"

namespace SorrelCanvas {

Line::Line (Container* parent)
	: Item (parent)
	, _color (0x000000ff)
	, _width (1.0)
{
}

void
Line::set (Duple const& p0, Duple const& p1)
{
	redraw ();
	_p0 = p0;
	_p1 = p1;
	redraw ();
}

void
Line::set_outline_color (uint32_t c)
{
	_color = c;
	redraw ();
}

void
Line::set_outline_width (double w)
{
	redraw ();
	_width = w;
	redraw ();
}

Rect
Line::bounding_box (bool) const
{
	// Half the width lies on either side of the points, and at least half a pixel, so a level line
	// still has some height: from (0, 10) to (50, 10) at width 1 the box is (-0.5, 9.5) to (50.5,
	// 10.5).
	double const h = std::max (0.5, _width / 2);
	return Rect (std::min (_p0.x, _p1.x) - h, std::min (_p0.y, _p1.y) - h, std::max (_p0.x, _p1.x) + h,
		     std::max (_p0.y, _p1.y) + h);
}

void
Line::render (Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const
{
	set_source_rgba (ctx, _color);
	ctx->set_line_width (_width);
	/* a vertical or horizontal line is clipped to the area, so a line of
	 * the canvas's largest length costs no more than the area */
	Duple a = _p0, b = _p1;
	if (a.x == b.x) {
		a.y = std::max (std::min (a.y, b.y), area.y0);
		// a.y is already overwritten here, so the far end comes from the members. A line from y
		// 100 to y 0 in an area from 20 to 60 gets a.y 20 and b.y 60.
		b.y = std::min (std::max (_p0.y, _p1.y), area.y1);
	} else if (a.y == b.y) {
		a.x = std::max (std::min (a.x, b.x), area.x0);
		b.x = std::min (std::max (_p0.x, _p1.x), area.x1);
	}
	ctx->move_to (a.x, a.y);
	ctx->line_to (b.x, b.y);
	ctx->stroke ();
}

Arrow::Arrow (Container* parent)
	: Item (parent)
	, _y0 (0)
	, _y1 (0)
	, _color (0x000000ff)
	, _width (1.0)
{
}

void
Arrow::set_y0 (Coord y)
{
	change ([&] { _y0 = y; });
}

void
Arrow::set_y1 (Coord y)
{
	change ([&] { _y1 = y; });
}

void
Arrow::set_show_head (int which, bool yn)
{
	// The low bit picks the head: 0 sits at the smaller y and 1 at the larger, whichever of _y0
	// and _y1 that is.
	change ([&] { _heads[which & 1].show = yn; });
}

void
Arrow::set_head_outward (int which, bool yn)
{
	change ([&] { _heads[which & 1].outward = yn; });
}

void
Arrow::set_head_height (int which, Coord h)
{
	change ([&] { _heads[which & 1].height = h; });
}

void
Arrow::set_head_width (int which, Coord w)
{
	change ([&] { _heads[which & 1].width = w; });
}

void
Arrow::set_color (uint32_t c)
{
	_color = c;
	redraw ();
}

void
Arrow::set_outline_width (double w)
{
	change ([&] { _width = w; });
}

void
Arrow::redraw () const
{
	extent_changed ();
	if (!canvas () || !reachable ()) {
		return;
	}
	Coord const top = std::min (_y0, _y1), bottom = std::max (_y0, _y1);
	Coord const half = std::max (0.5, _width / 2);
	// Separate requests keep the empty space beside a long shaft from being drawn again just
	// because the heads are wide.
	canvas ()->request_redraw (item_to_window (Rect (-half, top, half, bottom)));
	for (int n = 0; n < 2; ++n) {
		Head const& h = _heads[n];
		if (h.show) {
			Coord const base = n == 0 ? top : bottom - h.height;
			canvas ()->request_redraw (
				item_to_window (Rect (-h.width / 2, base, h.width / 2, base + h.height)));
		}
	}
}

Rect
Arrow::bounding_box (bool) const
{
	Coord half = std::max (0.5, _width / 2);
	for (Head const& h : _heads) {
		if (h.show) {
			half = std::max (half, h.width / 2);
		}
	}
	/* the line is centred on x 0: an item at a half pixel fills one column */
	return Rect (-half, std::min (_y0, _y1), half, std::max (_y0, _y1));
}

bool
Arrow::covers (Duple const& p) const
{
	Coord const top = std::min (_y0, _y1), bottom = std::max (_y0, _y1);
	if (p.y < top || p.y >= bottom) {
		return false;
	}
	Coord const half = std::max (0.5, _width / 2);
	if (p.x >= -half && p.x < half) {
		return true;
	}
	// A head counts as its whole box, not only its triangle. With y from 0 to 100, width 1 and
	// both heads 10 wide and 8 high, (4, 5) and (4, 95) hit but (4, 50) misses.
	for (int n = 0; n < 2; ++n) {
		Head const& h = _heads[n];
		Coord const base = n == 0 ? top : bottom - h.height;
		if (h.show && p.x >= -h.width / 2 && p.x < h.width / 2 && p.y >= base && p.y < base + h.height) {
			return true;
		}
	}
	return false;
}

void
Arrow::render (Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const
{
	set_source_rgba (ctx, _color);
	ctx->set_line_width (_width);
	Coord const top = std::max (std::min (_y0, _y1), area.y0);
	Coord const bottom = std::min (std::max (_y0, _y1), area.y1);
	if (bottom > top) {
		ctx->move_to (0, top);
		ctx->line_to (0, bottom);
		ctx->stroke ();
	}
	for (int n = 0; n < 2; ++n) {
		Head const& h = _heads[n];
		if (!h.show) {
			continue;
		}
		// Here base is the line's end, not the head's upper edge as in covers. For head 1, 8 high
		// on a line ending at 100, outward puts the tip at 100 and the back at 92, inward the
		// reverse.
		Coord const base = n == 0 ? std::min (_y0, _y1) : std::max (_y0, _y1);
		Coord const dir = n == 0 ? 1 : -1;
		/* inward points into the line, outward away from it */
		Coord const tip = h.outward ? base : base + dir * h.height;
		Coord const back = h.outward ? base + dir * h.height : base;
		ctx->move_to (0, tip);
		ctx->line_to (-h.width / 2, back);
		ctx->line_to (h.width / 2, back);
		ctx->close_path ();
		ctx->fill ();
	}
}

} // namespace SorrelCanvas
