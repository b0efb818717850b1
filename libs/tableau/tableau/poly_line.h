/* PolyLine: an open path through points, drawn straight from point to
 * point or as steps (level, then up or down at the next point), with an
 * optional fill from the path down to a given y. It is picked only near
 * the path: within the covers threshold of it. GUI thread only. */
#pragma once

#include <stdint.h>

#include <vector>

#include "tableau/item.h"

namespace SorrelCanvas {

typedef std::vector<Duple> Points;

class PolyLine : public Item
{
public:
	explicit PolyLine (Container* parent);

	void render (Rect const& area, Cairo::RefPtr<Cairo::Context> const&) const;
	Rect bounding_box (bool for_own_purposes = false) const;
	bool covers (Duple const& p) const;

	/* stepped: each point's level holds up to the next point */
	void set_steps (Points const&, bool stepped);
	void set (Points const& p) { set_steps (p, false); }
	Points const& get () const { return _points; }
	bool stepped () const { return _stepped; }

	void set_outline_color (uint32_t c);
	void set_outline_width (double w);
	void set_fill_color (uint32_t c);
	/* the fill reaches down to y1; 0 draws no fill */
	void set_fill_y1 (Coord y1);
	/* how near (pixels) to the path a point picks the line */
	void set_covers_threshold (double t) { _threshold = t; }

	uint32_t outline_color () const { return _outline; }
	uint32_t fill_color () const { return _fill; }
	double outline_width () const { return _width; }
	Coord fill_y1 () const { return _y1; }
	double covers_threshold () const { return _threshold; }

private:
	/* the path as drawn: steps become their corners */
	Points drawn () const;

	Points _points;
	bool _stepped;
	uint32_t _outline;
	uint32_t _fill;
	double _width;
	Coord _y1;
	double _threshold;
};

} // namespace SorrelCanvas
