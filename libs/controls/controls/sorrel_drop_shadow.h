/* SorrelDropShadow: a 4-pixel shadow along the long side of the widget
 * (mode 0) or along its top and left sides (mode 1), darkest at the edge.
 * The GUI builds it with mode 0 and alpha 0.55. GUI thread only.
 */
#pragma once

#include <cairomm/pattern.h>

#include "guikit/cairo_widget.h"

namespace SorrelWidgets {

class SorrelDropShadow : public Guikit::CairoWidget
{
public:
	enum ShadowMode {
		DropShadowLongSideOnly = 0,
		DropShadowBoth = 1,
	};

	explicit SorrelDropShadow (float a = 0.55f, ShadowMode m = DropShadowLongSideOnly)
		: alpha (a)
		, mode (m)
	{
	}
	~SorrelDropShadow () {}

	void render (Cairo::RefPtr<Cairo::Context> const& ctx, cairo_rectangle_t*)
	{
		float const width = get_width ();
		float const height = get_height ();

		if (width > height || mode == DropShadowBoth) {
			Cairo::RefPtr<Cairo::LinearGradient> pat = Cairo::LinearGradient::create (0, 0, 0, 4);
			pat->add_color_stop_rgba (0, 0, 0, 0, alpha);
			pat->add_color_stop_rgba (1, 0, 0, 0, 0);
			ctx->set_source (pat);
			ctx->rectangle (0, 0, width, 4);
			ctx->fill ();
		}
		if (width < height || mode == DropShadowBoth) {
			Cairo::RefPtr<Cairo::LinearGradient> pat = Cairo::LinearGradient::create (0, 0, 4, 0);
			pat->add_color_stop_rgba (0, 0, 0, 0, alpha);
			pat->add_color_stop_rgba (1, 0, 0, 0, 0);
			ctx->set_source (pat);
			ctx->rectangle (0, 0, 4, height);
			ctx->fill ();
		}
	}

	float alpha;
	ShadowMode mode;
};

} // namespace SorrelWidgets
