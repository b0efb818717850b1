/* The real pointer in GUI tests, through xdotool: screen points of
 * widgets, tree view cells and canvas items, clicks, and drags in steps
 * as a hand moves. Points come from allocations, never constants.
 *
 * Needs libs/guikit/tests on the include path, for xdo, settle and
 * xdo_step. GUI thread only. */
#pragma once

#include <string>

#include <gtest/gtest.h>
#include <gtkmm/treeview.h>
#include <gtkmm/widget.h>

#include "tableau/canvas.h"
#include "tableau/item.h"
#include "toolkit_fixture.h"

/* waits on the main loop until cond holds, or about ten seconds */
template <class F>
bool
until (F cond)
{
	for (int i = 0; i < 1000; ++i) {
		pump_events ();
		if (cond ()) {
			return true;
		}
		Glib::usleep (10000);
	}
	return false;
}

/* the screen point of a widget's top-left corner; false without a window */
inline bool
screen_origin (Gtk::Widget& w, int& x, int& y)
{
	Glib::RefPtr<Gdk::Window> const win = w.get_window ();
	if (!win) {
		return false;
	}
	win->get_origin (x, y);
	/* a widget with a window of its own is at that window's origin */
	if (!w.get_has_window ()) {
		x += w.get_allocation ().get_x ();
		y += w.get_allocation ().get_y ();
	}
	return true;
}

/* the screen centre of a widget */
inline bool
centre_of (Gtk::Widget& w, int& x, int& y)
{
	if (!screen_origin (w, x, y)) {
		return false;
	}
	x += w.get_allocation ().get_width () / 2;
	y += w.get_allocation ().get_height () / 2;
	return true;
}

/* the screen centre of a rectangle in a canvas widget's window
 * coordinates (an item's item_to_window of its bounds) */
inline bool
centre_of (Gtk::Widget& canvas, SorrelCanvas::Rect const& r, int& x, int& y)
{
	if (!screen_origin (canvas, x, y)) {
		return false;
	}
	x += (int) ((r.x0 + r.x1) / 2);
	y += (int) ((r.y0 + r.y1) / 2);
	return true;
}

/* the screen centre of a canvas item on the canvas widget showing it */
inline bool
centre_of (SorrelCanvas::Item const& item, int& x, int& y)
{
	Gtk::Widget* const canvas = dynamic_cast<Gtk::Widget*> (item.canvas ());
	return canvas && centre_of (*canvas, item.item_to_window (item.bounding_box ()), x, y);
}

/* a tree view cell's rectangle on the screen */
inline Gdk::Rectangle
screen_cell (Gtk::TreeView& tv, std::string const& row, int column)
{
	Gdk::Rectangle r;
	tv.get_cell_area (Gtk::TreeModel::Path (row), *tv.get_column (column), r);
	int ox, oy;
	tv.get_bin_window ()->get_origin (ox, oy);
	return Gdk::Rectangle (ox + r.get_x (), oy + r.get_y (), r.get_width (), r.get_height ());
}

/* the pointer to a screen point; no --sync, it may be there already */
inline bool
move_pointer (int x, int y)
{
	bool const ok = xdo ({ "mousemove", std::to_string (x), std::to_string (y) });
	settle ();
	return ok;
}

/* a click of that button at a screen point */
inline bool
click_at (int x, int y, int button = 1)
{
	bool const ok = move_pointer (x, y) && xdo ({ "click", std::to_string (button) });
	settle ();
	return ok;
}

/* a click of that button on a widget's centre */
inline bool
click (Gtk::Widget& w, int button = 1)
{
	int x, y;
	return centre_of (w, x, y) && click_at (x, y, button);
}

/* a press at one screen point, the pointer to another in steps, each
 * given time as a hand takes it (a drag and drop needs that), then the
 * release */
inline bool
drag_between (int x0, int y0, int x1, int y1, int steps = 8)
{
	bool ok = move_pointer (x0, y0) && xdo ({ "mousedown", "1" });
	settle (2);
	int px = x0, py = y0;
	for (int i = 1; ok && i <= steps; ++i) {
		int const x = x0 + (x1 - x0) * i / steps, y = y0 + (y1 - y0) * i / steps;
		/* --sync waits for a move: none to a point where it is */
		if (x != px || y != py) {
			ok = xdo ({ "mousemove", "--sync", std::to_string (x), std::to_string (y) });
		}
		px = x;
		py = y;
		settle (1);
	}
	settle (3);
	/* released even after a failed step, so no later test starts pressed */
	ok = xdo ({ "mouseup", "1" }) && ok;
	settle (10);
	return ok;
}

/* a drag from a widget's centre by dx, dy */
inline bool
drag (Gtk::Widget& w, int dx, int dy)
{
	int x, y;
	return centre_of (w, x, y) && drag_between (x, y, x + dx, y + dy);
}

/* a drag from a canvas item's centre by dx, dy */
inline bool
drag (SorrelCanvas::Item const& item, int dx, int dy)
{
	int x, y;
	return centre_of (item, x, y) && drag_between (x, y, x + dx, y + dy);
}

/* the pointer to a point of a widget (from its top-left corner), then
 * the rest of the words (a click, say) in the same xdotool step */
inline void
pointer_at (Gtk::Widget& w, int x, int y, std::string const& then = "")
{
	int ox, oy;
	ASSERT_TRUE (screen_origin (w, ox, oy));
	xdo_step ("mousemove " + std::to_string (ox + x) + " " + std::to_string (oy + y) + " " + then);
}

/* the same at the widget's centre */
inline void
pointer_on (Gtk::Widget& w, std::string const& then = "")
{
	pointer_at (w, w.get_allocation ().get_width () / 2, w.get_allocation ().get_height () / 2, then);
}
