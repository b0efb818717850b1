/*
 * Draws a rectangle and, while bars are switched on for all notes, a bar inside it whose length
 * follows the velocity, from nothing at 0 to the full inner width at 1.
 */
#include "tableau/note.h"

#include <algorithm>

namespace SorrelCanvas {

bool Note::_show_velocity_bars = false;

Note::Note (Container* parent, Rect const& r)
	: Rectangle (parent, r)
{
}

void
Note::set_velocity (double fraction)
{
	/* NaN goes to 0 as well */
	double const v = fraction > 0.0 ? std::min (fraction, 1.0) : 0.0;
	if (v == _velocity) {
		return;
	}
	_velocity = v;
	// The value is stored even while bars are off, so it is right once they show.
	if (_show_velocity_bars) {
		redraw ();
	}
}

void
Note::render (Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const
{
	Rectangle::render (area, ctx);
	if (!_show_velocity_bars || _velocity <= 0.0) {
		return;
	}
	Rect const r = get ();
	double const inset = outlined () ? outline_width () : 0.0;
	Rect inner (r.x0 + inset, r.y0 + inset, r.x1 - inset, r.y1 - inset);
	if (inner.width () <= 0 || inner.height () <= 0) {
		return;
	}
	// A rectangle 100 wide with an outline of 1 leaves 98 inside, so a velocity of 0.5 gives a bar
	// 49 wide.
	inner.x1 = inner.x0 + inner.width () * _velocity;
	Rect const draw = inner.intersection (area);
	if (draw.empty ()) {
		return;
	}
	set_source_rgba (ctx, outline_color ());
	ctx->rectangle (draw.x0, draw.y0, draw.width (), draw.height ());
	ctx->fill ();
}

} // namespace SorrelCanvas
