/*
 * Shows one of several images in a tree cell, chosen by the state property, and reports
 * activation. set_pixbuf fills a map from state to image, and sizing and drawing both look up the
 * current one there. Activation emits the row's path and leaves the state alone, so a listener has
 * to change it for the image to change.
 */
#include "guikit/cell_renderer_pixbuf_multi.h"

#include <gdkmm/general.h>

namespace Guikit {

CellRendererPixbufMulti::CellRendererPixbufMulti ()
	: Glib::ObjectBase (typeid (CellRendererPixbufMulti))
	, Gtk::CellRenderer ()
	, _state (*this, "state", 0)
{
	property_mode () = Gtk::CELL_RENDERER_MODE_ACTIVATABLE;
	property_xpad () = 2;
	property_ypad () = 2;
}

void
CellRendererPixbufMulti::set_pixbuf (uint32_t state, Glib::RefPtr<Gdk::Pixbuf> pb)
{
	_pixbufs[state] = pb;
}

// A state without an image gives a null pointer; the requested size is then the padding alone and
// nothing is drawn.
Glib::RefPtr<Gdk::Pixbuf>
CellRendererPixbufMulti::current () const
{
	std::map<uint32_t, Glib::RefPtr<Gdk::Pixbuf>>::const_iterator i = _pixbufs.find (_state.get_value ());
	return i == _pixbufs.end () ? Glib::RefPtr<Gdk::Pixbuf> () : i->second;
}

void
CellRendererPixbufMulti::get_size_vfunc (Gtk::Widget&, Gdk::Rectangle const* cell_area, int* x_offset, int* y_offset,
					 int* width, int* height) const
{
	Glib::RefPtr<Gdk::Pixbuf> pb = current ();
	int const w = (pb ? pb->get_width () : 0) + 2 * property_xpad ();
	int const h = (pb ? pb->get_height () : 0) + 2 * property_ypad ();
	if (width) {
		*width = w;
	}
	if (height) {
		*height = h;
	}
	if (cell_area) {
		// Alignment divides the spare room: a 40 pixel cell, a 20 pixel request and xalign 0.5
		// give 10. A cell smaller than the request gives 0, not a negative offset.
		if (x_offset) {
			*x_offset = std::max (0, (int) ((cell_area->get_width () - w) * property_xalign ()));
		}
		if (y_offset) {
			*y_offset = std::max (0, (int) ((cell_area->get_height () - h) * property_yalign ()));
		}
	}
}

void
CellRendererPixbufMulti::render_vfunc (Glib::RefPtr<Gdk::Drawable> const& window, Gtk::Widget& widget,
				       Gdk::Rectangle const&, Gdk::Rectangle const& cell, Gdk::Rectangle const& expose,
				       Gtk::CellRendererState)
{
	Glib::RefPtr<Gdk::Pixbuf> pb = current ();
	if (!pb) {
		return;
	}
	int x = 0, y = 0, w = 0, h = 0;
	get_size_vfunc (widget, &cell, &x, &y, &w, &h);
	Cairo::RefPtr<Cairo::Context> cr = window->create_cairo_context ();
	cr->rectangle (expose.get_x (), expose.get_y (), expose.get_width (), expose.get_height ());
	cr->clip ();
	// The offsets run from the cell's corner to the padded box, so the cell origin and the padding
	// are both added.
	Gdk::Cairo::set_source_pixbuf (cr, pb, cell.get_x () + x + property_xpad (),
				       cell.get_y () + y + property_ypad ());
	cr->paint ();
}

bool
CellRendererPixbufMulti::activate_vfunc (GdkEvent*, Gtk::Widget&, Glib::ustring const& path, Gdk::Rectangle const&,
					 Gdk::Rectangle const&, Gtk::CellRendererState)
{
	_signal_changed (path);
	return true;
}

} // namespace Guikit
