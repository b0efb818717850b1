/* Item, Container and Root: the tree of things drawn on a canvas.
 *
 * An item sits at a position in its parent's coordinates and draws itself
 * in its own; a container draws its visible children in order. Items are
 * owned by their parent (a container deletes its children). GUI thread
 * only; rendering allocates nothing of its own.
 */
#pragma once

#include <list>
#include <map>
#include <string>
#include <vector>

#include <stdint.h>

#include <cairomm/context.h>
#include <gdk/gdk.h>
#include <sigc++/signal.h>

#include "tableau/types.h"

namespace SorrelCanvas {

/* colours are 0xRRGGBBAA */
inline void
set_source_rgba (Cairo::RefPtr<Cairo::Context> const& ctx, uint32_t c)
{
	ctx->set_source_rgba (((c >> 24) & 0xff) / 255.0, ((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0,
			      (c & 0xff) / 255.0);
}

class Canvas;
class Container;

class Item
{
public:
	explicit Item (Canvas*);
	explicit Item (Container* parent);
	virtual ~Item ();

	/* draws the part of the item inside area (item coordinates) */
	virtual void render (Rect const& area, Cairo::RefPtr<Cairo::Context> const&) const = 0;
	/* a hook to get ready before a render of the given area */
	virtual void prepare_for_render (Rect const&) const {}
	/* the item's extent in its own coordinates; empty when it draws nothing */
	virtual Rect bounding_box (bool for_own_purposes = false) const = 0;
	Rect size_request () const { return bounding_box (true); }
	/* whether a point (item coordinates) picks the item: inside its
	 * extent, unless a kind is picked more narrowly */
	virtual bool covers (Duple const& p) const;

	void set_position (Duple p);
	void set_x_position (Coord x) { set_position (Duple (x, _position.y)); }
	void set_y_position (Coord y) { set_position (Duple (_position.x, y)); }
	Duple position () const { return _position; }
	void move (Duple d) { set_position (_position.translate (d)); }
	/* where this item's own coordinates start, in its parent's: the
	 * position, less the scroll offset for a scroll group */
	virtual Duple origin () const { return _position; }
	/* whether a point of the parent's coordinates may reach this item or
	 * its children; a scroll group owns only what lies below and right of
	 * its place */
	virtual bool holds (Duple const&) const { return true; }

	/* a name for diagnostics only */
	void set_name (std::string const& n) { _name = n; }
	std::string const& name () const { return _name; }

	/* an item that ignores events is never picked: they go to what is
	 * under it */
	void set_ignore_events (bool yn) { _ignore_events = yn; }
	bool ignore_events () const { return _ignore_events; }

	/* named back-references to the objects an item stands for; null when
	 * not set */
	void set_data (std::string const& key, void* data) { _data[key] = data; }
	void* get_data (std::string const& key) const;

	void show ();
	void hide ();
	bool visible () const { return _visible; }

	Container* parent () const { return _parent; }
	/* moves the item, keeping its position, into another container of the
	 * same canvas, on top of its new siblings */
	void reparent (Container*);
	Canvas* canvas () const { return _canvas; }

	/* drawn above, or below, every sibling */
	void raise_to_top ();
	void lower_to_bottom ();

	/* asks the canvas to draw the item's area again, when it shows; every
	 * change of an item's extent, place or visibility comes through here
	 * (an override calls extent_changed itself) */
	virtual void redraw () const;
	/* shown, and every parent shown */
	bool reachable () const;

	/* a change of extent: the old and the new area are drawn again */
	void begin_change () { redraw (); }
	void end_change () { redraw (); }
	void end_visual_change () { redraw (); }

	/* item coordinates to window coordinates, through every parent's
	 * origin (scroll groups take their scroll offset off) */
	Duple item_to_window (Duple const&) const;
	Rect item_to_window (Rect const&) const;
	Duple window_to_item (Duple const&) const;
	/* item coordinates to canvas coordinates (those events carry: the
	 * timeline, unscrolled), and back */
	Duple item_to_canvas (Duple const&) const;
	Duple canvas_to_item (Duple const&) const;

	/* every pointer event goes to this item until ungrab */
	void grab ();
	void ungrab ();

	void set_tooltip (std::string const& t) { _tooltip = t; }
	std::string const& tooltip () const { return _tooltip; }

	/* pointer events at the item; true when consumed, otherwise the
	 * parent is offered the event */
	sigc::signal<bool, GdkEvent*> Event;

protected:
	friend class Container;

	/* the containers above keep their extents until this */
	void extent_changed () const;

	Canvas* _canvas;
	Container* _parent;
	Duple _position;
	bool _visible;
	bool _ignore_events;
	std::string _tooltip;
	std::string _name;

	std::map<std::string, void*> _data;

private:
	/* where this item stands in its container's list of what it drew */
	mutable std::size_t _drawn_at = SIZE_MAX;
};

class Container : public Item
{
public:
	explicit Container (Canvas*);
	explicit Container (Container* parent);
	~Container ();

	void render (Rect const& area, Cairo::RefPtr<Cairo::Context> const&) const;
	void prepare_for_render (Rect const&) const;
	Rect bounding_box (bool for_own_purposes = false) const;

	/* the topmost visible descendant that takes events and whose extent
	 * holds the point (this container's coordinates); null when none does */
	Item* item_at (Duple const&) const;
	/* every visible descendant taking events whose extent holds the
	 * point, the uppermost first */
	void add_items_at_point (Duple const&, std::vector<Item*>&) const;

	void add (Item*);
	void remove (Item*);
	/* the child moves to the end (drawn last, on top) or the start */
	void restack (Item*, bool top);
	void clear (bool with_delete = false);
	std::list<Item*> const& items () const { return _items; }

	void render_children (Rect const& area, Cairo::RefPtr<Cairo::Context> const&) const;

private:
	friend class Item;

	/* a child going away redraws the area the last frame drew it in */
	void redraw_child_area (Item const*) const;

	std::list<Item*> _items;
	/* the children's extent, kept between frames until one of them (or
	 * one below them) changes; with it the visible children, their
	 * places and (for containers) extents, so that a frame finds what it
	 * draws without asking each child */
	mutable Rect _extent;
	mutable bool _extent_known = false;
	struct Child {
		Item const* item;
		Duple origin;
		Rect box; // in this container's coordinates
		bool container;
	};
	mutable std::vector<Child> _drawn;
	/* the children follow one another left to right (or top to bottom),
	 * every one a container, as regions in a lane do: a frame finds
	 * those it shows by halving */
	mutable bool _in_x_order = false;
	mutable bool _in_y_order = false;

	void forget_extent ();
	Rect children_extent () const;
	template <typename F>
	void for_children_in (Rect const& area, F f) const;
};

class Root : public Container
{
public:
	explicit Root (Canvas* c)
		: Container (c)
	{
	}
	~Root () {}
};

} // namespace SorrelCanvas
