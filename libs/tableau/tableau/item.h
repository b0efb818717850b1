/* Item, Container and Root: the tree of things drawn on a canvas.
 *
 * An item sits at a position in its parent's coordinates and draws itself
 * in its own; a container draws its visible children in order. Items are
 * owned by their parent (a container deletes its children). GUI thread
 * only; rendering allocates nothing of its own.
 */
#pragma once

#include <list>
#include <string>

#include <cairomm/context.h>
#include <gdk/gdk.h>
#include <sigc++/signal.h>

#include "tableau/types.h"

namespace SorrelCanvas {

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

	void  set_position (Duple p);
	Duple position () const { return _position; }
	void  move (Duple d) { set_position (_position.translate (d)); }

	void show ();
	void hide ();
	bool visible () const { return _visible; }

	Container* parent () const { return _parent; }
	Canvas*    canvas () const { return _canvas; }

	void redraw () const;

	/* a change of extent: the old and the new area are drawn again */
	void begin_change () { redraw (); }
	void end_change () { redraw (); }
	void end_visual_change () { redraw (); }

	/* item coordinates to window (canvas) coordinates, through every
	 * parent's position */
	Duple item_to_window (Duple const&) const;
	Rect  item_to_window (Rect const&) const;
	Duple window_to_item (Duple const&) const;

	/* every pointer event goes to this item until ungrab */
	void grab ();
	void ungrab ();

	void               set_tooltip (std::string const& t) { _tooltip = t; }
	std::string const& tooltip () const { return _tooltip; }

	/* pointer events at the item; true when consumed, otherwise the
	 * parent is offered the event */
	sigc::signal<bool, GdkEvent*> Event;

  protected:
	friend class Container;

	Canvas*    _canvas;
	Container* _parent;
	Duple       _position;
	bool        _visible;
	std::string _tooltip;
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

	/* the topmost visible descendant whose extent holds the point (this
	 * container's coordinates); null when none does */
	Item* item_at (Duple const&) const;

	void add (Item*);
	void remove (Item*);
	void clear (bool with_delete = false);
	std::list<Item*> const& items () const { return _items; }

	void render_children (Rect const& area, Cairo::RefPtr<Cairo::Context> const&) const;

  private:
	std::list<Item*> _items;
};

class Root : public Container
{
  public:
	explicit Root (Canvas* c) : Container (c) {}
	~Root () {}
};

} // namespace SorrelCanvas
