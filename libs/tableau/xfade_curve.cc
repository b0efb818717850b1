/*
 * Draws one side of a crossfade: the side's own curve as a solid line with the area above it
 * filled, and the opposite curve dashed. set_inout () supplies both point lists, and the position
 * given at construction decides which of them is the item's own.
 */
#include "tableau/xfade_curve.h"

#include <algorithm>

namespace SorrelCanvas {

XFadeCurve::XFadeCurve (Container* parent, XFadePosition p)
	: Item (parent)
	, _xfade_position (p)
	, _fill (0)
	, _outline (0x000000ff)
{
}

void
XFadeCurve::set_inout (Points const& in, Points const& out)
{
	redraw ();
	_in = in;
	_out = out;
	redraw ();
}

void
XFadeCurve::set_fill_color (uint32_t c)
{
	_fill = c;
	redraw ();
}

void
XFadeCurve::set_outline_color (uint32_t c)
{
	_outline = c;
	redraw ();
}

Rect
XFadeCurve::bounding_box (bool) const
{
	// Both curves count, whichever is the item's own. The first point seeds the rectangle, so the
	// origin does not stretch it sideways. Points with y from 10 to 40 give a box from -0.5 to
	// 40.5, the half unit being half the line width.
	bool first = true;
	Rect r;
	for (Points const* pts : { &_in, &_out }) {
		for (Duple const& p : *pts) {
			if (first) {
				r = Rect (p.x, p.y, p.x, p.y);
				first = false;
			}
			r = Rect (std::min (r.x0, p.x), std::min (r.y0, p.y), std::max (r.x1, p.x),
				  std::max (r.y1, p.y));
		}
	}
	if (first) {
		return Rect ();
	}
	/* the fill reaches up to the top of the item */
	return Rect (r.x0 - 0.5, std::min (0.0, r.y0) - 0.5, r.x1 + 0.5, r.y1 + 0.5);
}

void
XFadeCurve::render (Rect const&, Cairo::RefPtr<Cairo::Context> const& ctx) const
{
	Points const& own = _xfade_position == Start ? _in : _out;
	Points const& other = _xfade_position == Start ? _out : _in;
	// A single point makes no line, and front () and back () need a point to exist.
	if (own.size () < 2) {
		return;
	}
	/* what the fade takes away: between the top and the fade */
	ctx->move_to (own.front ().x, 0);
	for (Duple const& d : own) {
		ctx->line_to (d.x, d.y);
	}
	ctx->line_to (own.back ().x, 0);
	ctx->close_path ();
	set_source_rgba (ctx, _fill);
	ctx->fill ();

	ctx->set_line_width (1.0);
	set_source_rgba (ctx, _outline);
	ctx->move_to (own.front ().x, own.front ().y);
	for (size_t i = 1; i < own.size (); ++i) {
		ctx->line_to (own[i].x, own[i].y);
	}
	ctx->stroke ();
	if (other.size () >= 2) {
		std::vector<double> const dash = { 3.0, 3.0 };
		ctx->set_dash (dash, 0.0);
		ctx->move_to (other.front ().x, other.front ().y);
		for (size_t i = 1; i < other.size (); ++i) {
			ctx->line_to (other[i].x, other[i].y);
		}
		ctx->stroke ();
		ctx->unset_dash ();
	}
}

} // namespace SorrelCanvas
