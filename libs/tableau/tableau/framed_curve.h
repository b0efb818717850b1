/* FramedCurve: a filled shape under a line through points, closed down to
 * the height of its first point (the frame's bottom), with the line drawn
 * in the outline colour. GUI thread only. */
#pragma once

#include <stdint.h>

#include "tableau/polygon.h"

namespace SorrelCanvas {

class FramedCurve : public Item
{
public:
	/* points_per_segment: kept for callers that smooth; the line is drawn
	 * straight between the points given */
	FramedCurve (Container* parent, int points_per_segment = 3);

	void render (Rect const& area, Cairo::RefPtr<Cairo::Context> const&) const;
	Rect bounding_box (bool for_own_purposes = false) const;

	void set (Points const&);
	Points const& get () const { return _points; }
	void set_fill_color (uint32_t c);
	void set_outline_color (uint32_t c);
	uint32_t fill_color () const { return _fill; }
	uint32_t outline_color () const { return _outline; }

private:
	Points _points;
	uint32_t _fill;
	uint32_t _outline;
	int _points_per_segment;
};

} // namespace SorrelCanvas
