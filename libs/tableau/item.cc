#include "tableau/item.h"

#include <algorithm>

#include "tableau/canvas.h"

namespace SorrelCanvas {

Item::Item (Canvas* c)
	: _canvas (c)
	, _parent (0)
	, _visible (true)
	, _ignore_events (false)
{
}

Item::Item (Container* parent)
	: _canvas (parent->canvas ())
	, _parent (parent)
	, _visible (true)
	, _ignore_events (false)
{
	parent->add (this);
}

Item::~Item ()
{
	if (_canvas) {
		_canvas->item_going_away (this);
	}
	if (_parent) {
		if (_visible) {
			_parent->redraw_child_area (this);
		}
		_parent->remove (this);
	}
}

void
Item::set_position (Duple p)
{
	redraw ();
	_position = p;
	redraw ();
}

void
Item::show ()
{
	if (!_visible) {
		_visible = true;
		redraw ();
		if (_canvas) {
			_canvas->ItemShown (this);
		}
	}
}

void
Item::hide ()
{
	if (_visible) {
		redraw ();
		_visible = false;
	}
}

void*
Item::get_data (std::string const& key) const
{
	std::map<std::string, void*>::const_iterator i = _data.find (key);
	return i == _data.end () ? 0 : i->second;
}

bool
Item::reachable () const
{
	for (Item const* i = this; i; i = i->parent ()) {
		if (!i->visible ()) {
			return false;
		}
	}
	return true;
}

bool
Item::covers (Duple const& p) const
{
	Rect const b = bounding_box ();
	return p.x >= b.x0 && p.x < b.x1 && p.y >= b.y0 && p.y < b.y1;
}

void
Item::extent_changed () const
{
	/* a container that does not know its extent has none above it that
	 * knows theirs */
	for (Container* p = _parent; p && p->_extent_known; p = p->_parent) {
		p->_extent_known = false;
	}
}

void
Item::redraw () const
{
	extent_changed ();
	if (!_canvas || !reachable ()) {
		return;
	}
	Rect const r = item_to_window (bounding_box ());
	if (!r.empty ()) {
		_canvas->request_redraw (r);
	}
}

Duple
Item::item_to_window (Duple const& d) const
{
	Duple r = d.translate (origin ());
	for (Container const* p = _parent; p; p = p->parent ()) {
		r = r.translate (p->origin ());
	}
	return r;
}

Rect
Item::item_to_window (Rect const& r) const
{
	Duple const o = item_to_window (Duple (0, 0));
	return r.translate (o);
}

Duple
Item::window_to_item (Duple const& d) const
{
	Duple const o = item_to_window (Duple (0, 0));
	return Duple (d.x - o.x, d.y - o.y);
}

Duple
Item::item_to_canvas (Duple const& d) const
{
	/* positions, not origins: a scroll group's offset is what window
	 * coordinates lack, and canvas ones have */
	Duple r = d.translate (_position);
	for (Container const* p = _parent; p; p = p->parent ()) {
		r = r.translate (p->position ());
	}
	return r;
}

Duple
Item::canvas_to_item (Duple const& d) const
{
	Duple const o = item_to_canvas (Duple (0, 0));
	return Duple (d.x - o.x, d.y - o.y);
}

void
Item::grab ()
{
	if (_canvas) {
		_canvas->grab (this);
	}
}

void
Item::ungrab ()
{
	if (_canvas && _canvas->grabbed_item () == this) {
		_canvas->ungrab ();
	}
}

Container::Container (Canvas* c)
	: Item (c)
{
}

Container::Container (Container* parent)
	: Item (parent)
{
}

Container::~Container ()
{
	clear (true);
}

void
Container::add (Item* i)
{
	/* no redraw here: a child being built cannot tell its extent yet */
	_items.push_back (i);
	forget_extent ();
}

void
Container::remove (Item* i)
{
	/* a child is in the list once: the search ends where it is found */
	std::list<Item*>::iterator const at = std::find (_items.begin (), _items.end (), i);
	if (at != _items.end ()) {
		_items.erase (at);
	}
	forget_extent ();
}

void
Container::redraw_child_area (Item const* i) const
{
	/* the child can no longer tell its extent; what changed since the
	 * last frame has asked for its own redraw already */
	if (!_canvas || i->_drawn_at >= _drawn.size () || _drawn[i->_drawn_at].item != i || !reachable ()) {
		return;
	}
	Rect const r = item_to_window (_drawn[i->_drawn_at].box);
	if (!r.empty ()) {
		_canvas->request_redraw (r);
	}
}

void
Container::forget_extent ()
{
	_extent_known = false;
	extent_changed ();
}

void
Container::restack (Item* i, bool top)
{
	std::list<Item*>::iterator const at = std::find (_items.begin (), _items.end (), i);
	if (at != _items.end ()) {
		_items.erase (at);
	}
	if (top) {
		_items.push_back (i);
	} else {
		_items.push_front (i);
	}
	i->redraw ();
}

void
Item::reparent (Container* c)
{
	if (!c || c == _parent) {
		return;
	}
	redraw ();
	if (_parent) {
		_parent->remove (this);
	}
	_parent = c;
	c->add (this);
	redraw ();
}

void
Item::raise_to_top ()
{
	if (_parent) {
		_parent->restack (this, true);
	}
}

void
Item::lower_to_bottom ()
{
	if (_parent) {
		_parent->restack (this, false);
	}
}

void
Container::clear (bool with_delete)
{
	std::list<Item*> items;
	items.swap (_items);
	for (Item* i : items) {
		/* the child must not take itself out of a list being walked */
		i->_parent = 0;
		if (with_delete) {
			delete i;
		}
	}
	forget_extent ();
}

Rect
Container::bounding_box (bool) const
{
	return children_extent ();
}

/* Not virtual: a container that reports another extent of its own still
 * draws and finds its children through this list. */
Rect
Container::children_extent () const
{
	if (_extent_known) {
		return _extent;
	}
	_drawn.clear ();
	Rect bb;
	bool first = true;
	_in_x_order = _in_y_order = true;
	for (Item const* i : _items) {
		if (!i->visible ()) {
			continue;
		}
		Duple const o = i->origin ();
		Rect b = i->bounding_box ();
		Child const c { i, o, b.translate (o), dynamic_cast<Container const*> (i) != 0 };
		i->_drawn_at = _drawn.size ();
		if (!c.container) {
			_in_x_order = _in_y_order = false;
		} else if (!_drawn.empty ()) {
			Rect const& p = _drawn.back ().box;
			_in_x_order = _in_x_order && c.box.x0 >= p.x0 && c.box.x1 >= p.x1;
			_in_y_order = _in_y_order && c.box.y0 >= p.y0 && c.box.y1 >= p.y1;
		}
		_drawn.push_back (c);
		if (b.empty ()) {
			continue;
		}
		b = b.translate (o);
		bb = first ? b : bb.extend (b);
		first = false;
	}
	_extent = bb;
	_extent_known = true;
	return bb;
}

Item*
Container::item_at (Duple const& p) const
{
	/* the last child drawn is the one on top */
	for (auto i = _items.rbegin (); i != _items.rend (); ++i) {
		Item* it = *i;
		if (!it->visible () || !it->holds (p)) {
			continue;
		}
		Duple const local (p.x - it->origin ().x, p.y - it->origin ().y);
		if (Container* c = dynamic_cast<Container*> (it)) {
			if (Item* inner = c->item_at (local)) {
				return inner;
			}
		}
		if (it->ignore_events ()) {
			continue;
		}
		if (it->covers (local)) {
			return it;
		}
	}
	return 0;
}

void
Container::add_items_at_point (Duple const& p, std::vector<Item*>& found) const
{
	for (auto i = _items.rbegin (); i != _items.rend (); ++i) {
		Item* it = *i;
		if (!it->visible () || !it->holds (p)) {
			continue;
		}
		Duple const local (p.x - it->origin ().x, p.y - it->origin ().y);
		if (Container* c = dynamic_cast<Container*> (it)) {
			c->add_items_at_point (local, found);
		}
		if (it->ignore_events ()) {
			continue;
		}
		if (it->covers (local)) {
			found.push_back (it);
		}
	}
}

/* The visible children whose extent meets area, in drawing order, each
 * with area in its own coordinates. A container's extent is kept until
 * it changes; another item is asked each time. */
template <typename F>
void
Container::for_children_in (Rect const& area, F f) const
{
	children_extent ();
	auto b = _drawn.begin (), e = _drawn.end ();
	/* those before the area end at or before its start, those from the
	 * first past it start at or after its end */
	if (_in_x_order) {
		b = std::partition_point (b, e, [&area] (Child const& c) { return c.box.x1 <= area.x0; });
		e = std::partition_point (b, e, [&area] (Child const& c) { return c.box.x0 < area.x1; });
	}
	if (_in_y_order) {
		b = std::partition_point (b, e, [&area] (Child const& c) { return c.box.y1 <= area.y0; });
		e = std::partition_point (b, e, [&area] (Child const& c) { return c.box.y0 < area.y1; });
	}
	for (; b != e; ++b) {
		Child const& c = *b;
		Rect const box = c.container ? c.box : c.item->bounding_box ().translate (c.origin);
		if (!area.intersection (box).empty ()) {
			f (c.item, area.translate (Duple (-c.origin.x, -c.origin.y)), c.origin);
		}
	}
}

void
Container::prepare_for_render (Rect const& area) const
{
	/* what lies outside the area needs nothing */
	for_children_in (area, [] (Item const* i, Rect const& local, Duple const&) { i->prepare_for_render (local); });
}

void
Container::render (Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const
{
	render_children (area, ctx);
}

void
Container::render_children (Rect const& area, Cairo::RefPtr<Cairo::Context> const& ctx) const
{
	for_children_in (area, [&ctx] (Item const* i, Rect const& local, Duple const& p) {
		ctx->save ();
		if (p.x != 0 || p.y != 0) {
			ctx->translate (p.x, p.y);
		}
		i->render (local, ctx);
		ctx->restore ();
	});
}

} // namespace SorrelCanvas
