/*
 * Draws a list of parallel lines, upright or level, as a single item, so the container handles one
 * child however many lines there are. They all run from 0 to a shared extent, and each has its own
 * position, width and colour.
 */
#include "tableau/line_set.h"

#include <algorithm>
#include <cmath>

namespace SorrelCanvas {

LineSet::LineSet (Container* parent, Orientation o)
	: Item (parent)
	, _orientation (o)
	, _extent (0)
{
}

void
LineSet::set_extent (Coord e)
{
	redraw ();
	_extent = e;
	redraw ();
}

void
LineSet::add (Coord position, double width, uint32_t color)
{
	_lines.push_back (Line { position, width, color });
	redraw ();
}

void
LineSet::clear ()
{
	// Asked for before the lines go: afterwards the box is empty and no longer tells which area to
	// paint over.
	redraw ();
	_lines.clear ();
}

Rect
LineSet::bounding_box (bool) const
{
	if (_lines.empty ()) {
		return Rect ();
	}
	Coord lo = COORD_MAX, hi = -COORD_MAX;
	for (Line const& l : _lines) {
		// The full width on each side, not half, leaves room for render's shift to a pixel centre:
		// a line at 10 of width 1 is painted from 10 to 11, within a box from 9 to 11.
		lo = std::min (lo, l.position - l.width);
		hi = std::max (hi, l.position + l.width);
	}
	return _orientation == Vertical ? Rect (lo, 0, hi, _extent) : Rect (0, lo, _extent, hi);
}

void
LineSet::render (Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const
{
	for (Line const& l : _lines) {
		Coord const p = std::floor (l.position) + 0.5;
		if (_orientation == Vertical) {
			if (p + l.width < area.x0 || p - l.width > area.x1) {
				continue;
			}
		} else if (p + l.width < area.y0 || p - l.width > area.y1) {
			continue;
		}
		ctx->set_source_rgba (((l.color >> 24) & 0xff) / 255.0, ((l.color >> 16) & 0xff) / 255.0,
				      ((l.color >> 8) & 0xff) / 255.0, (l.color & 0xff) / 255.0);
		ctx->set_line_width (l.width);
		/* only the area's part of a line as long as the canvas */
		if (_orientation == Vertical) {
			ctx->move_to (p, std::max (0.0, area.y0 - 1));
			ctx->line_to (p, std::min (_extent, area.y1 + 1));
		} else {
			ctx->move_to (std::max (0.0, area.x0 - 1), p);
			ctx->line_to (std::min (_extent, area.x1 + 1), p);
		}
		ctx->stroke ();
	}
}

} // namespace SorrelCanvas
