/* Coordinates, points and rectangles of the canvas. Plain values. */
#pragma once

#include <algorithm>
#include <cfloat>

namespace SorrelCanvas {

typedef double Coord;
// Well below the largest double, about 1.8e308, so adding an offset or half a line width still
// gives a finite number.
static Coord const COORD_MAX = 1.7e307;

struct Duple {
	Duple ()
		: x (0)
		, y (0)
	{
	}
	Duple (Coord a, Coord b)
		: x (a)
		, y (b)
	{
	}
	Duple translate (Duple const& d) const { return Duple (x + d.x, y + d.y); }
	bool operator== (Duple const& o) const { return x == o.x && y == o.y; }
	Coord x;
	Coord y;
};

struct Rect {
	Rect ()
		: x0 (0)
		, y0 (0)
		, x1 (0)
		, y1 (0)
	{
	}
	Rect (Coord a, Coord b, Coord c, Coord d)
		: x0 (a)
		, y0 (b)
		, x1 (c)
		, y1 (d)
	{
	}

	Coord width () const { return x1 - x0; }
	Coord height () const { return y1 - y0; }
	bool empty () const { return x1 <= x0 || y1 <= y0; }

	Rect intersection (Rect const& o) const
	{
		// Rectangles that merely touch do not meet: (0, 0, 10, 10) and (10, 0, 20, 10) give a
		// width of 0, which comes back as the plain Rect ().
		Rect r (std::max (x0, o.x0), std::max (y0, o.y0), std::min (x1, o.x1), std::min (y1, o.y1));
		return r.empty () ? Rect () : r;
	}
	// An empty rectangle is not skipped: Rect () extended by (5, 5, 9, 9) gives (0, 0, 9, 9), so a
	// caller leaves empty ones out.
	Rect extend (Rect const& o) const
	{
		return Rect (std::min (x0, o.x0), std::min (y0, o.y0), std::max (x1, o.x1), std::max (y1, o.y1));
	}
	Rect translate (Duple const& d) const { return Rect (x0 + d.x, y0 + d.y, x1 + d.x, y1 + d.y); }
	bool operator== (Rect const& o) const { return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1; }

	Coord x0, y0, x1, y1;
};

} // namespace SorrelCanvas
