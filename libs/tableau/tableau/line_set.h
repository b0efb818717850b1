/* LineSet: many parallel lines in one item, each at a position with its
 * own width and colour: vertical lines at x positions, or horizontal ones
 * at y positions, all as long as the set's extent. The editor's grid.
 * GUI thread only. */
#pragma once

#include <stdint.h>

#include <vector>

#include "tableau/item.h"

namespace SorrelCanvas {

class LineSet : public Item
{
public:
	enum Orientation { Vertical = 0, Horizontal = 1 };

	LineSet (Container* parent, Orientation);

	void render (Rect const& area, Cairo::RefPtr<Cairo::Context> const&) const;
	Rect bounding_box (bool for_own_purposes = false) const;

	void set_extent (Coord);
	void add (Coord position, double width, uint32_t color);
	void clear ();

	struct Line {
		Coord position;
		double width;
		uint32_t color;
	};
	std::vector<Line> const& lines () const { return _lines; }

private:
	Orientation _orientation;
	Coord _extent;
	std::vector<Line> _lines;
};

} // namespace SorrelCanvas
