/*
 * Sets cairo colours from packed values and builds rectangles rounded on one side. The two
 * rectangle functions share one path builder and only leave a closed path on the context, which
 * the caller fills or strokes.
 */
#include "strip/panner_drawing.h"

#include <cmath>

void
set_source_rgba (Cairo::RefPtr<Cairo::Context> const& cr, uint32_t c)
{
	// 0xff6b6b73 gives red 1.0 and alpha 115/255, about 0.45.
	cr->set_source_rgba (((c >> 24) & 0xff) / 255.0, ((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0,
			     (c & 0xff) / 255.0);
}

namespace {

/* corners clockwise from the top left: which are rounded */
void
corners (Cairo::RefPtr<Cairo::Context> const& cr, double x, double y, double w, double h, double r, bool tl, bool tr,
	 bool br, bool bl)
{
	// Limits the radius to half the shorter side so arcs cannot overlap: 40 by 10 with radius 8
	// uses 5.
	r = std::min (r, std::min (w, h) / 2.0);
	// Keeps cairo from joining an earlier current point to the first arc.
	cr->begin_new_sub_path ();
	if (tl) {
		cr->arc (x + r, y + r, r, M_PI, 1.5 * M_PI);
	} else {
		cr->move_to (x, y);
	}
	if (tr) {
		cr->arc (x + w - r, y + r, r, 1.5 * M_PI, 2 * M_PI);
	} else {
		cr->line_to (x + w, y);
	}
	if (br) {
		cr->arc (x + w - r, y + h - r, r, 0, 0.5 * M_PI);
	} else {
		cr->line_to (x + w, y + h);
	}
	if (bl) {
		cr->arc (x + r, y + h - r, r, 0.5 * M_PI, M_PI);
	} else {
		cr->line_to (x, y + h);
	}
	cr->close_path ();
}

} // namespace

void
rounded_left_half_rectangle (Cairo::RefPtr<Cairo::Context> const& cr, double x, double y, double w, double h, double r)
{
	corners (cr, x, y, w, h, r, true, false, false, true);
}

void
rounded_right_half_rectangle (Cairo::RefPtr<Cairo::Context> const& cr, double x, double y, double w, double h, double r)
{
	corners (cr, x, y, w, h, r, false, true, true, false);
}
