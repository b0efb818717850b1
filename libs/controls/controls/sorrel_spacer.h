/* SorrelVSpacer: a one-pixel vertical bar covering a fraction of the
 * widget's height, centred; the GUI builds it with ratio 0.75.
 * GUI thread only.
 */
#pragma once

#include "guikit/cairo_widget.h"

namespace SorrelWidgets {

class SorrelVSpacer : public Guikit::CairoWidget
{
public:
	explicit SorrelVSpacer (float r = 0.75f)
		: ratio (r)
	{
	}
	~SorrelVSpacer () {}

	void render (Cairo::RefPtr<Cairo::Context> const& ctx, cairo_rectangle_t*)
	{
		float const h = get_height ();
		float const bar = h * ratio;
		ctx->rectangle (0, (h - bar) * .5f, 1, bar);
		ctx->set_source_rgba (0, 0, 0, 1);
		ctx->fill ();
	}

	void on_size_request (Gtk::Requisition* req)
	{
		req->width = 1;
		req->height = 0;
		CairoWidget::on_size_request (req);
	}

	float ratio;
};

} // namespace SorrelWidgets
