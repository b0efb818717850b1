#include "tableau/canvas.h"

namespace SorrelCanvas {

Canvas::Canvas ()
	: _root (this)
	, _bg_color (0)
{
}

void
Canvas::set_background_color (uint32_t c)
{
	_bg_color = c;
	Rect const bb = _root.bounding_box ();
	if (!bb.empty ()) {
		request_redraw (bb);
	}
}

void
Canvas::render (Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const
{
	PreRender ();
	if (_bg_color) {
		ctx->save ();
		ctx->rectangle (area.x0, area.y0, area.width (), area.height ());
		ctx->set_source_rgba (((_bg_color >> 24) & 0xff) / 255.0, ((_bg_color >> 16) & 0xff) / 255.0,
		                      ((_bg_color >> 8) & 0xff) / 255.0, (_bg_color & 0xff) / 255.0);
		ctx->fill ();
		ctx->restore ();
	}
	_root.prepare_for_render (area);
	_root.render (area, ctx);
}

GtkCanvas::GtkCanvas ()
	: _in_dtor (false)
{
	set_app_paintable (true);
	add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
}

GtkCanvas::~GtkCanvas ()
{
	/* items going now must not ask for redraws */
	_in_dtor = true;
	_root.clear (true);
}

void
GtkCanvas::render (Cairo::RefPtr<Cairo::Context> const& ctx, cairo_rectangle_t* r)
{
	Canvas::render (Rect (r->x, r->y, r->x + r->width, r->y + r->height), ctx);
}

void
GtkCanvas::request_redraw (Rect const& r)
{
	if (_in_dtor || !get_window ()) {
		return;
	}
	queue_draw_area ((int) r.x0, (int) r.y0, (int) (r.width () + 1), (int) (r.height () + 1));
}

bool
GtkCanvas::on_expose_event (GdkEventExpose* ev)
{
	Cairo::RefPtr<Cairo::Context> ctx = get_window ()->create_cairo_context ();
	ctx->rectangle (ev->area.x, ev->area.y, ev->area.width, ev->area.height);
	ctx->clip ();
	cairo_rectangle_t r = { (double) ev->area.x, (double) ev->area.y, (double) ev->area.width,
		                    (double) ev->area.height };
	render (ctx, &r);
	return true;
}

GtkCanvasViewport::GtkCanvasViewport ()
	: Gtk::Alignment (0, 0, 1.0, 1.0)
{
	add (_canvas);
}

} // namespace SorrelCanvas
