/*
 * Draws a tree cell as a filled swatch of the colour in its color property. The size request is a
 * fixed swatch plus padding, while drawing fills the actual cell less that padding, so the swatch
 * grows with the cell.
 */
#include "guikit/cell_renderer_color_selector.h"

#include <cairomm/context.h>
#include <gdkmm/drawable.h>

namespace Guikit {

namespace {

/* the swatch's natural size, before padding */
int const swatch_width = 24;
int const swatch_height = 12;

} // namespace

CellRendererColorSelector::CellRendererColorSelector ()
	: Glib::ObjectBase (typeid (CellRendererColorSelector))
	, Gtk::CellRenderer ()
	, _property_color (*this, "color")
{
	property_xpad () = 2;
	property_ypad () = 2;
}

void
CellRendererColorSelector::get_size_vfunc (Gtk::Widget&, Gdk::Rectangle const* cell_area, int* x_offset, int* y_offset,
					   int* width, int* height) const
{
	// With the padding of 2 from the constructor the request is 24 + 2 * 2 = 28 wide and 12 + 2 *
	// 2 = 16 high. Each output pointer may be null.
	if (width) {
		*width = swatch_width + 2 * property_xpad ();
	}
	if (height) {
		*height = swatch_height + 2 * property_ypad ();
	}
	/* the swatch fills whatever cell it is given */
	if (cell_area) {
		if (x_offset) {
			*x_offset = 0;
		}
		if (y_offset) {
			*y_offset = 0;
		}
	}
}

void
CellRendererColorSelector::render_vfunc (Glib::RefPtr<Gdk::Drawable> const& window, Gtk::Widget&, Gdk::Rectangle const&,
					 Gdk::Rectangle const& cell, Gdk::Rectangle const& expose,
					 Gtk::CellRendererState)
{
	Gdk::Color const c = _property_color.get_value ();
	/* a model row that holds no colour gives an empty boxed value */
	if (!c.gobj ()) {
		return;
	}
	int const xpad = property_xpad ();
	int const ypad = property_ypad ();
	int const w = cell.get_width () - 2 * xpad;
	int const h = cell.get_height () - 2 * ypad;
	// With padding of 2, a cell 4 pixels wide or high has no room left inside, so nothing is
	// drawn.
	if (w <= 0 || h <= 0) {
		return;
	}
	Cairo::RefPtr<Cairo::Context> cr = window->create_cairo_context ();
	cr->rectangle (expose.get_x (), expose.get_y (), expose.get_width (), expose.get_height ());
	cr->clip ();
	cr->rectangle (cell.get_x () + xpad, cell.get_y () + ypad, w, h);
	cr->set_source_rgb (c.get_red_p (), c.get_green_p (), c.get_blue_p ());
	cr->fill ();
}

} // namespace Guikit
