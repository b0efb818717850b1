/*
 * Keeps a tree of items under one root, draws it into a Gtk widget and turns the widget's events
 * into events for single items. An expose goes through render to the root, and redraw requests
 * come back by request_redraw. Pointer events are picked at window points, given canvas
 * coordinates in deliver and passed from the item up through its parents until one takes them. A
 * grab takes all of these and stops the picking; without one, keys go to the current item. Both
 * items are plain pointers, so item_going_away must hear of an item before it dies.
 */
#include "tableau/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace SorrelCanvas {

Canvas::Canvas ()
	: _root (this)
	, _bg_color (0)
	, _grabbed_item (0)
	, _current_item (0)
{
}

// Clears what still points at the item, so no later event is sent to it. A lost current item is
// noted in _current_went, which lets the next key event look for the item now under the pointer.
void
Canvas::item_going_away (Item* i)
{
	if (_grabbed_item == i) {
		_grabbed_item = 0;
	}
	if (_current_item == i) {
		_current_item = 0;
		_current_went = true;
	}
}

void
Canvas::add_scroller (ScrollGroup& g)
{
	_scrollers.push_back (&g);
	// A group added late is given the present offset here, since scroll_to does nothing until the
	// offset changes.
	g.scroll_to (_scroll_offset);
}

void
Canvas::scroll_to (Coord x, Coord y)
{
	if (Duple (x, y) == _scroll_offset) {
		return;
	}
	_scroll_offset = Duple (x, y);
	for (ScrollGroup* g : _scrollers) {
		g->scroll_to (_scroll_offset);
	}
	Rect const v = visible_area ();
	if (!v.empty ()) {
		request_redraw (v);
	}
}

ScrollGroup const*
Canvas::scroller_at (Duple const& d) const
{
	/* a group covers what lies right of and below its place; negative
	 * points count as the window's edge */
	Duple const p (std::max (0.0, d.x), std::max (0.0, d.y));
	ScrollGroup const* best = 0;
	for (ScrollGroup const* g : _scrollers) {
		if (!g->visible () || p.x < g->position ().x || p.y < g->position ().y) {
			continue;
		}
		// The greater sensitivity wins where groups overlap; on a tie the one added first stays.
		if (!best || g->sensitivity () > best->sensitivity ()) {
			best = g;
		}
	}
	return best;
}

Duple
Canvas::window_to_canvas (Duple const& d) const
{
	ScrollGroup const* g = scroller_at (d);
	// With a group scrolled by 100, window x 30 becomes canvas x 130. A point in no group is the
	// same in both.
	return g ? d.translate (g->scroll_offset ()) : d;
}

Duple
Canvas::canvas_to_window (Duple const& d) const
{
	/* the group is the one the window point would be in */
	for (ScrollGroup const* g : _scrollers) {
		// Undoing an offset is right only if the result falls in that same group. With a group
		// placed at x 50 and scrolled by 100, canvas x 120 gives 20, which lies left of the group,
		// so the next one is tried.
		Duple const w (d.x - g->scroll_offset ().x, d.y - g->scroll_offset ().y);
		if (scroller_at (w) == g) {
			return w;
		}
	}
	return d;
}

void
Canvas::items_at_point (Duple const& d, std::vector<Item*>& found) const
{
	_root.add_items_at_point (d, found);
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
		set_source_rgba (ctx, _bg_color);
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
		    Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::KEY_PRESS_MASK | Gdk::KEY_RELEASE_MASK);
}

GtkCanvas::~GtkCanvas ()
{
	/* items going now must not ask for redraws */
	_in_dtor = true;
	// Done here while virtual calls still reach this class; left to the base class, the items
	// would go after the GtkCanvas part was destroyed.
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
	/* whole pixels that hold the area, kept to the window: items as
	 * long as the canvas's largest coordinate ask for it all */
	Rect const v = visible_area ();
	// An area from 10.3 to 20.2 becomes 10 to 21, 11 pixels wide. Clipping before the casts below
	// also keeps huge coordinates within the range of int.
	Rect const a (std::floor (std::max (r.x0, v.x0)), std::floor (std::max (r.y0, v.y0)),
		      std::ceil (std::min (r.x1, v.x1)), std::ceil (std::min (r.y1, v.y1)));
	if (a.empty ()) {
		return;
	}
	queue_draw_area ((int) a.x0, (int) a.y0, (int) a.width (), (int) a.height ());
}

bool
GtkCanvas::mapped () const
{
	GdkWindow* w = gtk_widget_get_window (GTK_WIDGET (const_cast<GtkCanvas*> (this)->gobj ()));
	return get_mapped () && w && gdk_window_is_viewable (w);
}

Rect
GtkCanvas::visible_area () const
{
	return Rect (0, 0, get_allocation ().get_width (), get_allocation ().get_height ());
}

void
GtkCanvas::prepare_for_render () const
{
	_root.prepare_for_render (visible_area ());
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

namespace {

/* a copy of the event with its coordinates made canvas coordinates */
struct CanvasEvent {
	CanvasEvent (Canvas const& c, GdkEvent const* ev)
		: e (*ev)
	{
		double* x = 0;
		double* y = 0;
		switch (e.type) {
		case GDK_BUTTON_PRESS:
		case GDK_2BUTTON_PRESS:
		case GDK_3BUTTON_PRESS:
		case GDK_BUTTON_RELEASE:
			x = &e.button.x;
			y = &e.button.y;
			break;
		case GDK_MOTION_NOTIFY:
			x = &e.motion.x;
			y = &e.motion.y;
			break;
		case GDK_SCROLL:
			x = &e.scroll.x;
			y = &e.scroll.y;
			break;
		case GDK_ENTER_NOTIFY:
		case GDK_LEAVE_NOTIFY:
			x = &e.crossing.x;
			y = &e.crossing.y;
			break;
		default:
			break;
		}
		if (x) {
			Duple const d = c.window_to_canvas (Duple (*x, *y));
			*x = d.x;
			*y = d.y;
		}
	}
	GdkEvent e;
};

} // namespace

bool
GtkCanvas::deliver (Item* i, GdkEvent* window_ev)
{
	/* items are given canvas coordinates */
	CanvasEvent ce (*this, window_ev);
	GdkEvent* ev = &ce.e;
	for (; i; i = i->parent ()) {
		if (i->Event (ev)) {
			return true;
		}
		// Checked after the item has had the event, so an item that takes the grab in its handler
		// and returns false also ends the climb.
		if (i == _grabbed_item) {
			/* a grab keeps the event to the grabbing item */
			return false;
		}
	}
	return false;
}

namespace {

/* the item and its parents, innermost first */
std::vector<Item*>
chain_of (Item* i)
{
	std::vector<Item*> v;
	for (; i; i = i->parent ()) {
		v.push_back (i);
	}
	return v;
}

} // namespace

// Makes the item under the pointer current and sends the crossings between the old one and it.
// Take a and b in group g under the root: from a to b, a is left and b entered as nonlinear and g
// hears nothing; from the root to b, the root is left as inferior, g entered as virtual and b as
// ancestor. With inside false no item is current afterwards.
void
GtkCanvas::pick_current (double x, double y, GdkEventCrossing const* like, bool inside)
{
	Item* now = inside ? _root.item_at (Duple (x, y)) : 0;
	// Reset even when the item is unchanged, or each later key event would pick again.
	_current_went = false;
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

	/* as the window system tells windows: the items left, up to the one
	 * holding both, and the items entered, down from it; a parent of
	 * the item left or entered hears of it as a virtual crossing */
	std::vector<Item*> const from = chain_of (_current_item);
	std::vector<Item*> const to = chain_of (now);
	/* the widget shows the tooltip of the item under the pointer, or of
	 * its nearest parent that has one */
	std::string tip;
	for (Item* i : to) {
		if (!i->tooltip ().empty ()) {
			tip = i->tooltip ();
			break;
		}
	}
	if (tip.empty ()) {
		set_has_tooltip (false);
	} else {
		set_tooltip_text (tip);
	}
	Item* common = 0;
	for (Item* i : from) {
		if (std::find (to.begin (), to.end (), i) != to.end ()) {
			common = i;
			break;
		}
	}
	bool const into_inferior = common && common == _current_item;
	bool const out_of_inferior = common && common == now;
	auto send = [&] (Item* i, GdkEventType type, GdkNotifyType detail) {
		c.type = type;
		c.detail = detail;
		CanvasEvent ce (*this, (GdkEvent*) &c);
		i->Event (&ce.e);
	};

	Item* const old = _current_item;
	_current_item = 0;
	for (Item* i : from) {
		if (i == common) {
			break;
		}
		if (i == old) {
			send (i, GDK_LEAVE_NOTIFY, out_of_inferior ? GDK_NOTIFY_ANCESTOR : GDK_NOTIFY_NONLINEAR);
		} else {
			send (i, GDK_LEAVE_NOTIFY, out_of_inferior ? GDK_NOTIFY_VIRTUAL : GDK_NOTIFY_NONLINEAR_VIRTUAL);
		}
	}
	if (into_inferior) {
		send (old, GDK_LEAVE_NOTIFY, GDK_NOTIFY_INFERIOR);
	}
	_current_item = now;
	// The new item holds the old one, so it and its parents were entered already and need no more
	// than this.
	if (out_of_inferior) {
		send (now, GDK_ENTER_NOTIFY, GDK_NOTIFY_INFERIOR);
		return;
	}
	std::vector<Item*> down;
	for (Item* i : to) {
		if (i == common) {
			break;
		}
		down.push_back (i);
	}
	// The chain runs innermost first, so it is walked backwards to enter parents before children.
	for (auto i = down.rbegin (); i != down.rend (); ++i) {
		if (*i == now) {
			send (*i, GDK_ENTER_NOTIFY, into_inferior ? GDK_NOTIFY_ANCESTOR : GDK_NOTIFY_NONLINEAR);
		} else {
			send (*i, GDK_ENTER_NOTIFY, into_inferior ? GDK_NOTIFY_VIRTUAL : GDK_NOTIFY_NONLINEAR_VIRTUAL);
		}
	}
}

void
GtkCanvas::re_enter ()
{
	Duple p;
	if (_grabbed_item || !get_pointer_position (p)) {
		return;
	}
	// Leaving first matters: with the same item still under the pointer, the second call would
	// otherwise return without sending anything. With the pointer outside the window, the second
	// call finds no item and nothing is entered.
	pick_current (p.x, p.y, 0, false);
	Rect const v = visible_area ();
	pick_current (p.x, p.y, 0, p.x >= v.x0 && p.x < v.x1 && p.y >= v.y0 && p.y < v.y1);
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
	Item* target = _grabbed_item ? _grabbed_item : _root.item_at (Duple (ev->x, ev->y));
	bool const r = deliver (target, (GdkEvent*) ev);
	// Looked at after delivery, since the handler may have ended the grab. Motion during a grab
	// does not pick, so the current item may be out of date by now.
	if (!_grabbed_item) {
		pick_current (ev->x, ev->y, 0, true);
	}
	return r;
}

bool
GtkCanvas::on_motion_notify_event (GdkEventMotion* ev)
{
	PointerMoved (Duple (ev->x, ev->y));
	if (_grabbed_item) {
		return deliver (_grabbed_item, (GdkEvent*) ev);
	}
	pick_current (ev->x, ev->y, 0, true);
	return deliver (_current_item, (GdkEvent*) ev);
}

bool
GtkCanvas::get_pointer_position (Duple& d) const
{
	Glib::RefPtr<Gdk::Window> w = const_cast<GtkCanvas*> (this)->get_window ();
	if (!w) {
		return false;
	}
	int x, y;
	Gdk::ModifierType mask;
	w->get_pointer (x, y, mask);
	d = Duple (x, y);
	return true;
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

void
GtkCanvas::repick_for_keys ()
{
	// Items can vanish or be hidden without the pointer moving, which leaves keys with a stale
	// target or none. Otherwise the current item is kept and no crossings are sent.
	if (_grabbed_item || !(_current_went || (_current_item && !_current_item->visible ()))) {
		return;
	}
	re_enter ();
}

bool
GtkCanvas::on_key_press_event (GdkEventKey* ev)
{
	repick_for_keys ();
	if (deliver (_grabbed_item ? _grabbed_item : _current_item, (GdkEvent*) ev)) {
		return true;
	}
	return Gtk::EventBox::on_key_press_event (ev);
}

bool
GtkCanvas::on_key_release_event (GdkEventKey* ev)
{
	repick_for_keys ();
	if (deliver (_grabbed_item ? _grabbed_item : _current_item, (GdkEvent*) ev)) {
		return true;
	}
	return Gtk::EventBox::on_key_release_event (ev);
}

// Without adjustments scrolled () must not run, as it reads through both pointers; only the other
// constructor connects it.
GtkCanvasViewport::GtkCanvasViewport ()
	: Gtk::Alignment (0, 0, 1.0, 1.0)
	, _hadj (0)
	, _vadj (0)
{
	add (_canvas);
}

GtkCanvasViewport::GtkCanvasViewport (Gtk::Adjustment& hadj, Gtk::Adjustment& vadj)
	: Gtk::Alignment (0, 0, 1.0, 1.0)
	, _hadj (&hadj)
	, _vadj (&vadj)
{
	add (_canvas);
	hadj.signal_value_changed ().connect (sigc::mem_fun (*this, &GtkCanvasViewport::scrolled));
	vadj.signal_value_changed ().connect (sigc::mem_fun (*this, &GtkCanvasViewport::scrolled));
	// The signals tell of changes only, so the starting values are fetched here.
	scrolled ();
}

void
GtkCanvasViewport::scrolled ()
{
	_canvas.scroll_to (_hadj->get_value (), _vadj->get_value ());
}

} // namespace SorrelCanvas
