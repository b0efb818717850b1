#include "tableau/rectangle.h"

#include <algorithm>

namespace SorrelCanvas {

Rectangle::Rectangle (Container* parent, Rect const& r)
	: Item (parent)
	, _rect (r)
	, _fill (0)
	, _outline (0x000000ff)
	, _filled (false)
	, _outlined (true)
	, _outline_what (ALL)
	, _outline_width (1.0)
{
}

void
Rectangle::set_gradient (StopList const& stops, bool)
{
	_stops = stops;
	redraw ();
}

void
Rectangle::set (Rect const& r)
{
	redraw ();
	_rect = r;
	redraw ();
}

Rect
Rectangle::bounding_box (bool) const
{
	/* the outline's half pixel lies outside the rectangle */
	return _outlined ? Rect (_rect.x0 - 0.5, _rect.y0 - 0.5, _rect.x1 + 0.5, _rect.y1 + 0.5) : _rect;
}

void
Rectangle::render (Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const
{
	Rect const draw = _rect.intersection (area);
	if (_filled && !draw.empty ()) {
		if (_pattern) {
			ctx->set_source (_pattern);
		} else if (_stops.empty ()) {
			set_source_rgba (ctx, _fill);
		} else {
			Cairo::RefPtr<Cairo::LinearGradient> g = Cairo::LinearGradient::create (0, _rect.y0, 0, _rect.y1);
			for (auto const& s : _stops) {
				uint32_t const c = s.second;
				g->add_color_stop_rgba (s.first, ((c >> 24) & 0xff) / 255.0, ((c >> 16) & 0xff) / 255.0,
				                        ((c >> 8) & 0xff) / 255.0, (c & 0xff) / 255.0);
			}
			ctx->set_source (g);
		}
		ctx->rectangle (draw.x0, draw.y0, draw.width (), draw.height ());
		ctx->fill ();
	}
	if (_outlined) {
		set_source_rgba (ctx, _outline);
		ctx->set_line_width (_outline_width);
		if (_outline_what == ALL) {
			ctx->rectangle (_rect.x0 + 0.5, _rect.y0 + 0.5, _rect.width () - 1.0, _rect.height () - 1.0);
		} else {
			/* single edges, clipped to the area: a bar as wide as the
			 * canvas's largest coordinate costs only the area */
			Coord const l = std::max (_rect.x0, area.x0 - 1), r = std::min (_rect.x1, area.x1 + 1);
			Coord const t = std::max (_rect.y0, area.y0 - 1), b = std::min (_rect.y1, area.y1 + 1);
			if (_outline_what & LEFT) {
				ctx->move_to (_rect.x0 + 0.5, t);
				ctx->line_to (_rect.x0 + 0.5, b);
			}
			if (_outline_what & RIGHT) {
				ctx->move_to (_rect.x1 - 0.5, t);
				ctx->line_to (_rect.x1 - 0.5, b);
			}
			if (_outline_what & TOP) {
				ctx->move_to (l, _rect.y0 + 0.5);
				ctx->line_to (r, _rect.y0 + 0.5);
			}
			if (_outline_what & BOTTOM) {
				ctx->move_to (l, _rect.y1 - 0.5);
				ctx->line_to (r, _rect.y1 - 0.5);
			}
		}
		ctx->stroke ();
	}
}

} // namespace SorrelCanvas
