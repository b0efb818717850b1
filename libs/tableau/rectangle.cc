#include "tableau/rectangle.h"

#include <algorithm>
#include <cmath>

namespace SorrelCanvas {

namespace {

Cairo::RefPtr<Cairo::LinearGradient>
make_gradient (Rectangle::StopList const& stops, Coord y0, Coord y1)
{
	Cairo::RefPtr<Cairo::LinearGradient> g = Cairo::LinearGradient::create (0, y0, 0, y1);
	for (auto const& s : stops) {
		uint32_t const c = s.second;
		g->add_color_stop_rgba (s.first, ((c >> 24) & 0xff) / 255.0, ((c >> 16) & 0xff) / 255.0,
					((c >> 8) & 0xff) / 255.0, (c & 0xff) / 255.0);
	}
	return g;
}

/* Gradient fills as images a few pixels wide, repeated across, shared by
 * the rectangles of the same stops and height (the region frames of a
 * colour): one paints at half the cost of the gradient, and where the
 * rectangle's top lies on a pixel row its pixels are the gradient's. */
struct GradientImage {
	Rectangle::StopList stops;
	Coord height;
	Cairo::RefPtr<Cairo::SurfacePattern> pattern;
	uint64_t used;
};
size_t const gradient_images_kept = 64;
int const gradient_image_width = 8;
/* taller ones are drawn as gradients */
Coord const gradient_image_rows = 2048;

Cairo::RefPtr<Cairo::SurfacePattern>
gradient_image (Rectangle::StopList const& stops, Coord height)
{
	static std::vector<GradientImage> images;
	static uint64_t clock = 0;
	++clock;
	for (GradientImage& g : images) {
		if (g.height == height && g.stops == stops) {
			g.used = clock;
			return g.pattern;
		}
	}
	Cairo::RefPtr<Cairo::ImageSurface> s =
		Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, gradient_image_width, (int) std::ceil (height));
	{
		Cairo::RefPtr<Cairo::Context> c = Cairo::Context::create (s);
		c->set_source (make_gradient (stops, 0, height));
		c->paint ();
	}
	s->flush ();
	Cairo::RefPtr<Cairo::SurfacePattern> p = Cairo::SurfacePattern::create (s);
	p->set_extend (Cairo::EXTEND_REPEAT);
	GradientImage const g { stops, height, p, clock };
	if (images.size () < gradient_images_kept) {
		images.push_back (g);
	} else {
		*std::min_element (images.begin (), images.end (),
				   [] (GradientImage const& a, GradientImage const& b) { return a.used < b.used; }) = g;
	}
	return p;
}

} // namespace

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
	_gradient.clear ();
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
			/* on whole pixels the image's rows are the gradient's */
			cairo_matrix_t m;
			cairo_get_matrix (ctx->cobj (), &m);
			Coord const top = m.y0 + _rect.y0, h = _rect.height ();
			if (m.xx == 1 && m.yy == 1 && m.xy == 0 && m.yx == 0 && m.x0 == std::floor (m.x0) &&
			    top == std::floor (top) && h <= gradient_image_rows) {
				Cairo::RefPtr<Cairo::SurfacePattern> p = gradient_image (_stops, h);
				cairo_matrix_t at;
				cairo_matrix_init_translate (&at, 0, -_rect.y0);
				cairo_pattern_set_matrix (p->cobj (), &at);
				ctx->set_source (p);
			} else {
				if (!_gradient || _gradient_y0 != _rect.y0 || _gradient_y1 != _rect.y1) {
					_gradient = make_gradient (_stops, _rect.y0, _rect.y1);
					_gradient_y0 = _rect.y0;
					_gradient_y1 = _rect.y1;
				}
				ctx->set_source (_gradient);
			}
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
