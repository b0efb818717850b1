/* XFadeCurve: the two curves of one side of a crossfade, over the fade's
 * area: the in-curve (what fades in) and the out-curve (what fades out),
 * each a line through points in item coordinates. The region's own fade
 * (the in-curve at the start, the out-curve at the end) is stroked and
 * the area above it, the part the fade takes away, is filled; the other
 * curve is stroked dashed. GUI thread only. */
#pragma once

#include <stdint.h>

#include "tableau/polygon.h"

namespace SorrelCanvas {

class XFadeCurve : public Item
{
public:
	enum XFadePosition { Start = 0, End = 1 };

	XFadeCurve (Container* parent, XFadePosition);

	void render (Rect const& area, Cairo::RefPtr<Cairo::Context> const&) const;
	Rect bounding_box (bool for_own_purposes = false) const;

	void set_inout (Points const& in, Points const& out);
	Points const& in_curve () const { return _in; }
	Points const& out_curve () const { return _out; }
	XFadePosition xfade_position () const { return _xfade_position; }

	void set_fill_color (uint32_t c);
	void set_outline_color (uint32_t c);
	uint32_t fill_color () const { return _fill; }
	uint32_t outline_color () const { return _outline; }

private:
	XFadePosition _xfade_position;
	Points _in;
	Points _out;
	uint32_t _fill;
	uint32_t _outline;
};

} // namespace SorrelCanvas
