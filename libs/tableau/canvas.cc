#include "tableau/canvas.h"

#include <cstring>

namespace SorrelCanvas {

Canvas::Canvas ()
	: _root (this)
	, _bg_color (0)
	, _grabbed_item (0)
	, _current_item (0)
{
}

void
Canvas::item_going_away (Item* i)
{
	if (_grabbed_item == i) {
		_grabbed_item = 0;
	}
	if (_current_item == i) {
		_current_item = 0;
	}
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
	add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK | Gdk::SCROLL_MASK |
		    Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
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

bool
GtkCanvas::deliver (Item* i, GdkEvent* ev)
{
	for (; i; i = i->parent ()) {
		if (i->Event (ev)) {
			return true;
		}
		if (i == _grabbed_item) {
			/* a grab keeps the event to the grabbing item */
			return false;
		}
	}
	return false;
}

void
GtkCanvas::pick_current (double x, double y, GdkEventCrossing const* like, bool inside)
{
	Item* now = inside ? _root.item_at (Duple (x, y)) : 0;
	if (now == _current_item) {
		return;
	}
	GdkEventCrossing c;
	if (like) {
		c = *like;
	} else {
		memset (&c, 0, sizeof (c));
		c.window = get_window () ? get_window ()->gobj () : 0;
		c.x = x;
		c.y = y;
	}
	c.send_event = TRUE;
	if (Item* old = _current_item) {
		c.type = GDK_LEAVE_NOTIFY;
		_current_item = 0;
		old->Event ((GdkEvent*) &c);
	}
	_current_item = now;
	if (now) {
		c.type = GDK_ENTER_NOTIFY;
		now->Event ((GdkEvent*) &c);
	}
}

bool
GtkCanvas::on_button_press_event (GdkEventButton* ev)
{
	Item* target = _grabbed_item ? _grabbed_item : _root.item_at (Duple (ev->x, ev->y));
	return deliver (target, (GdkEvent*) ev);
}

bool
GtkCanvas::on_button_release_event (GdkEventButton* ev)
{
	Item*      target = _grabbed_item ? _grabbed_item : _root.item_at (Duple (ev->x, ev->y));
	bool const r = deliver (target, (GdkEvent*) ev);
	if (!_grabbed_item) {
		pick_current (ev->x, ev->y, 0, true);
	}
	return r;
}

bool
GtkCanvas::on_motion_notify_event (GdkEventMotion* ev)
{
	if (_grabbed_item) {
		return deliver (_grabbed_item, (GdkEvent*) ev);
	}
	pick_current (ev->x, ev->y, 0, true);
	return deliver (_current_item, (GdkEvent*) ev);
}

bool
GtkCanvas::on_scroll_event (GdkEventScroll* ev)
{
	Item* target = _grabbed_item ? _grabbed_item : _root.item_at (Duple (ev->x, ev->y));
	return deliver (target, (GdkEvent*) ev);
}

bool
GtkCanvas::on_enter_notify_event (GdkEventCrossing* ev)
{
	if (!_grabbed_item) {
		pick_current (ev->x, ev->y, ev, true);
	}
	return false;
}

bool
GtkCanvas::on_leave_notify_event (GdkEventCrossing* ev)
{
	if (!_grabbed_item) {
		pick_current (ev->x, ev->y, ev, false);
	}
	return false;
}

GtkCanvasViewport::GtkCanvasViewport ()
	: Gtk::Alignment (0, 0, 1.0, 1.0)
{
	add (_canvas);
}

} // namespace SorrelCanvas
