#include "tableau/rectangle.h"

namespace SorrelCanvas {

namespace {

void
set_source (Cairo::RefPtr<Cairo::Context> const& ctx, uint32_t c)
{
	ctx->set_source_rgba (((c >> 24) & 0xff) / 255.0, ((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0,
	                      (c & 0xff) / 255.0);
}

} // namespace

Rectangle::Rectangle (Container* parent, Rect const& r)
	: Item (parent)
	, _rect (r)
	, _fill (0)
	, _outline (0x000000ff)
	, _filled (false)
	, _outlined (true)
{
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
		set_source (ctx, _fill);
		ctx->rectangle (draw.x0, draw.y0, draw.width (), draw.height ());
		ctx->fill ();
	}
	if (_outlined) {
		set_source (ctx, _outline);
		ctx->set_line_width (1.0);
		ctx->rectangle (_rect.x0 + 0.5, _rect.y0 + 0.5, _rect.width () - 1.0, _rect.height () - 1.0);
		ctx->stroke ();
	}
}

} // namespace SorrelCanvas
