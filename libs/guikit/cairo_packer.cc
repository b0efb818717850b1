/*
 * Fills a horizontal box with its style's normal background colour, then lets Gtk::HBox draw the
 * children on top.
 */
#include "guikit/cairo_packer.h"

#include <gdkmm/general.h>
#include <gdkmm/window.h>

namespace Guikit {

CairoHPacker::CairoHPacker ()
{
	set_app_paintable (true);
}

bool
CairoHPacker::on_expose_event (GdkEventExpose* ev)
{
	Cairo::RefPtr<Cairo::Context> cr = get_window ()->create_cairo_context ();
	cr->rectangle (ev->area.x, ev->area.y, ev->area.width, ev->area.height);
	cr->clip ();
	Gdk::Color const bg = get_style ()->get_bg (Gtk::STATE_NORMAL);
	cr->set_source_rgb (bg.get_red_p (), bg.get_green_p (), bg.get_blue_p ());
	// An HBox has no window of its own, so the fill starts at the allocation's offset in the
	// parent's window, not at 0, 0.
	Gtk::Allocation const a = get_allocation ();
	cr->rectangle (a.get_x (), a.get_y (), a.get_width (), a.get_height ());
	cr->fill ();
	return Gtk::HBox::on_expose_event (ev);
}

} // namespace Guikit
