/* What a widget shows on the screen, as pixels: a picture of its window
 * after every pending redraw, and comparisons inside one rectangle. A
 * control whose state changes must change its own pixels, and a control
 * that is there must not look like the background it stands on. */
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>

#include <gdkmm/pixbuf.h>
#include <gdkmm/window.h>
#include <gtkmm/main.h>
#include <gtkmm/widget.h>

/* a box in the picture's pixels */
struct PixelBox {
	int x0, y0, x1, y1;
};

/* the widget's whole window as it is now on the screen */
inline Glib::RefPtr<Gdk::Pixbuf>
grab_pixels (Gtk::Widget& w)
{
	Glib::RefPtr<Gdk::Window> win = w.get_window ();
	w.queue_draw ();
	for (int i = 0; i < 3; ++i) {
		while (Gtk::Main::events_pending ()) {
			Gtk::Main::iteration (false);
		}
		win->process_updates (true);
	}
	gdk_flush ();
	int width, height;
	win->get_size (width, height);
	return Gdk::Pixbuf::create (Glib::RefPtr<Gdk::Drawable>::cast_static (win), 0, 0, width, height);
}

inline uint32_t
pixel_at (Glib::RefPtr<Gdk::Pixbuf> const& p, int x, int y)
{
	guint8 const* q = p->get_pixels () + y * p->get_rowstride () + x * p->get_n_channels ();
	return (uint32_t) q[0] << 16 | (uint32_t) q[1] << 8 | q[2];
}

/* the box held inside both pictures */
inline PixelBox
clipped (PixelBox b, Glib::RefPtr<Gdk::Pixbuf> const& p)
{
	b.x0 = std::max (b.x0, 0);
	b.y0 = std::max (b.y0, 0);
	b.x1 = std::min (b.x1, p->get_width ());
	b.y1 = std::min (b.y1, p->get_height ());
	return b;
}

/* how many pixels of the box are of a colour the test (0xRRGGBB) takes */
template <class Test>
inline int
pixels_where (Glib::RefPtr<Gdk::Pixbuf> const& p, PixelBox b, Test const& test)
{
	b = clipped (b, p);
	int n = 0;
	for (int y = b.y0; y < b.y1; ++y) {
		for (int x = b.x0; x < b.x1; ++x) {
			n += test (pixel_at (p, x, y)) ? 1 : 0;
		}
	}
	return n;
}

/* how many pixels of the box differ by more than a rounding step */
inline int
differing_pixels (Glib::RefPtr<Gdk::Pixbuf> const& a, Glib::RefPtr<Gdk::Pixbuf> const& b, PixelBox box)
{
	box = clipped (clipped (box, a), b);
	int n = 0;
	for (int y = box.y0; y < box.y1; ++y) {
		for (int x = box.x0; x < box.x1; ++x) {
			uint32_t const p = pixel_at (a, x, y), q = pixel_at (b, x, y);
			for (int s = 0; s < 24; s += 8) {
				if (std::abs ((int) (p >> s & 0xff) - (int) (q >> s & 0xff)) > 2) {
					++n;
					break;
				}
			}
		}
	}
	return n;
}

/* how many colours the box holds */
inline size_t
colours_in (Glib::RefPtr<Gdk::Pixbuf> const& p, PixelBox box)
{
	box = clipped (box, p);
	std::set<uint32_t> seen;
	for (int y = box.y0; y < box.y1; ++y) {
		for (int x = box.x0; x < box.x1; ++x) {
			seen.insert (pixel_at (p, x, y));
		}
	}
	return seen.size ();
}

/* where a widget stands in the window of another that holds it */
inline PixelBox
box_in (Gtk::Widget& w, Gtk::Widget& holder)
{
	int x = 0, y = 0;
	w.translate_coordinates (holder, 0, 0, x, y);
	if (holder.get_has_window () == false) {
		x += holder.get_allocation ().get_x ();
		y += holder.get_allocation ().get_y ();
	}
	return { x, y, x + w.get_allocation ().get_width (), y + w.get_allocation ().get_height () };
}

/* the pointer to the screen's far corner, so no tooltip or hover colour
 * shows in what is grabbed */
inline void
pointer_to_corner ()
{
	GdkDisplay* d = gdk_display_get_default ();
	GdkScreen* s = gdk_display_get_default_screen (d);
	gdk_display_warp_pointer (d, s, gdk_screen_get_width (s) - 1, gdk_screen_get_height (s) - 1);
	gdk_display_sync (d);
	while (Gtk::Main::events_pending ()) {
		Gtk::Main::iteration (false);
	}
}

/* what a widget shows in its window, grabbed with the pointer out of the
 * way: the window's pixels into p, and the widget's box in them */
inline PixelBox
grab_face (Gtk::Widget& w, Glib::RefPtr<Gdk::Pixbuf>& p)
{
	Gtk::Widget& top = *w.get_toplevel ();
	pointer_to_corner ();
	p = grab_pixels (top);
	return clipped (box_in (w, top), p);
}
