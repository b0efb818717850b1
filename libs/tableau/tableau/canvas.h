/* Canvas and GtkCanvas: a tree of items drawn with cairo, and the GTK
 * widget that shows one.
 *
 * Canvas::render draws the root's items inside an area of window
 * coordinates; scroll groups under the root shift their children by the
 * canvas's scroll offsets. Items ask for their own areas to be drawn again
 * when they change, so a change redraws only what it touched. GUI thread
 * only.
 */
#pragma once

#include <list>
#include <stdint.h>
#include <vector>

#include <gtkmm/adjustment.h>
#include <gtkmm/alignment.h>
#include <gtkmm/eventbox.h>
#include <sigc++/signal.h>

#include "guikit/cairo_widget.h"
#include "tableau/item.h"
#include "tableau/scroll_group.h"

namespace SorrelCanvas {

class Canvas
{
public:
	Canvas ();
	virtual ~Canvas () {}

	void render (Rect const& area, Cairo::RefPtr<Cairo::Context> const&) const;

	Root* root () { return &_root; }

	void set_background_color (uint32_t c);
	uint32_t background_color () const { return _bg_color; }

	/* an item asks for its area (window coordinates) to be drawn again */
	virtual void request_redraw (Rect const&) = 0;

	/* the scroll group follows scroll_to from now on */
	void add_scroller (ScrollGroup&);
	/* the timeline offsets shown at the window's top-left corner; every
	 * scroll group follows, and the whole window is drawn again */
	void scroll_to (Coord x, Coord y);
	Duple scroll_offset () const { return _scroll_offset; }

	/* the zoom changed: nothing is cached per zoom level here */
	void zoomed () {}

	/* the area the canvas shows, window coordinates; without a window,
	 * where its items are */
	virtual Rect visible_area () const { return _root.bounding_box (); }
	/* false while nothing of it can show (its widget is not mapped):
	 * items that poll for changes need not then */
	virtual bool mapped () const { return true; }

	void grab (Item* i) { _grabbed_item = i; }
	void ungrab () { _grabbed_item = 0; }
	Item* grabbed_item () const { return _grabbed_item; }
	/* an item being destroyed: no event may reach it any more */
	void item_going_away (Item*);

	/* where the pointer is, window coordinates; false when unknown */
	virtual bool get_pointer_position (Duple&) const { return false; }

	/* window coordinates to those of the scroll group under the point
	 * (one scrolling both ways before one scrolling one way), and back */
	Duple window_to_canvas (Duple const&) const;
	Duple canvas_to_window (Duple const&) const;
	/* the items under a window point, the uppermost first */
	void items_at_point (Duple const& window_point, std::vector<Item*>&) const;

	sigc::signal<void, Item*> ItemShown;
	sigc::signal<void> PreRender;
	/* the pointer moved over the canvas, window coordinates */
	sigc::signal<void, Duple> PointerMoved;

protected:
	/* the scroll group whose area holds the point, or none */
	ScrollGroup const* scroller_at (Duple const& window_point) const;

	Root _root;
	uint32_t _bg_color;
	std::list<ScrollGroup*> _scrollers;
	Duple _scroll_offset;
	Item* _grabbed_item;
	Item* _current_item; // the item the pointer is in
	/* the item the pointer was in went while the pointer stood still */
	bool _current_went = false;
};

class GtkCanvas : public Canvas, public Gtk::EventBox, public Guikit::CairoCanvas
{
public:
	GtkCanvas ();
	~GtkCanvas ();

	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*);
	uint32_t background_color () { return Canvas::background_color (); }
	void request_redraw (Rect const&);
	Rect visible_area () const;
	/* a widget in a window that was hidden keeps its mapped flag: its
	 * window must be viewable too */
	bool mapped () const;

	/* gets every item ready for a render of what shows now */
	void prepare_for_render () const;

	bool in_destructor () const { return _in_dtor; }
	bool get_pointer_position (Duple&) const;
	/* the item under the pointer is picked anew: a leave and an enter
	 * reach it, so that it can follow a change of mode */
	void re_enter ();

protected:
	bool on_expose_event (GdkEventExpose*);
	bool on_button_press_event (GdkEventButton*);
	bool on_button_release_event (GdkEventButton*);
	bool on_motion_notify_event (GdkEventMotion*);
	bool on_scroll_event (GdkEventScroll*);
	bool on_enter_notify_event (GdkEventCrossing*);
	bool on_leave_notify_event (GdkEventCrossing*);
	/* keys go to the item holding the grab, else to the item under the
	 * pointer, then up its parents */
	bool on_key_press_event (GdkEventKey*);
	bool on_key_release_event (GdkEventKey*);

private:
	/* an item put in place of the one under the pointer (hidden or gone)
	 * gets the keys without the pointer having to move first */
	void repick_for_keys ();
	/* offers the event to the item, then to its parents, until taken */
	bool deliver (Item*, GdkEvent*);
	/* enter and leave events when the item under the pointer changes */
	void pick_current (double x, double y, GdkEventCrossing const* like, bool inside);

	sigc::connection _tooltip_timeout_connection;
	bool _in_dtor;
	Cairo::RefPtr<Cairo::Surface> _canvas_image;
};

class GtkCanvasViewport : public Gtk::Alignment
{
public:
	GtkCanvasViewport ();
	/* the canvas scrolls to the adjustments' values */
	GtkCanvasViewport (Gtk::Adjustment& hadj, Gtk::Adjustment& vadj);
	~GtkCanvasViewport () {}

	GtkCanvas* canvas () { return &_canvas; }

private:
	GtkCanvas _canvas;
	Gtk::Adjustment* _hadj;
	Gtk::Adjustment* _vadj;

	void scrolled ();
};

} // namespace SorrelCanvas
