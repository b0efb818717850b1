#include "tableau/ruler.h"

#include <cmath>

namespace SorrelCanvas {

Ruler::Ruler (Container* parent, Metric const& m, Rect const& r)
	: Rectangle (parent, r)
	, _metric (m)
	, _lower (0)
	, _upper (0)
{
	set_outline (false);
}

void
Ruler::set_range (double lower, double upper)
{
	_lower = lower;
	_upper = upper;
	redraw ();
}

void
Ruler::render (Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const
{
	Rectangle::render (area, ctx);
	Rect const r = get ();
	std::vector<Mark> marks;
	_metric.get_marks (marks, _lower, _upper, 50);

	ctx->set_source_rgba (0, 0, 0, 1);
	ctx->set_line_width (1.0);
	for (Mark const& m : marks) {
		double const x = r.x0 + std::floor ((m.position - _lower) / _metric.units_per_pixel) + 0.5;
		double const len = m.style == Mark::Major ? r.height () : (m.style == Mark::Minor ? r.height () / 2 : r.height () / 4);
		ctx->move_to (x, r.y1);
		ctx->line_to (x, r.y1 - len);
		ctx->stroke ();
		if (m.style == Mark::Major && !m.label.empty ()) {
			ctx->move_to (x + 2, r.y0 + 10);
			ctx->show_text (m.label);
		}
	}
}

} // namespace SorrelCanvas
