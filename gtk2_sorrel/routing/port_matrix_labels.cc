/*
 * Keeps the lit channels of a label strip and holds the drawing helpers that strips share.
 * Changing the list only queues a redraw through the subclass's queue_draw_for(); draw_extra()
 * later paints the lit labels over the cached picture, with positions and name drawing from the
 * subclass. Colours are passed around as 0xRRGGBB numbers and split into fractions at the cairo
 * call.
 */
#include "routing/port_matrix_labels.h"

#include <cairomm/surface.h>

#include "config/ui_configuration.h"
#include "guikit/colors.h"

#include "routing/port_matrix.h"
#include "routing/port_matrix_body.h"

using namespace SORREL;

PortMatrixLabels::PortMatrixLabels (PortMatrix* m, PortMatrixBody* b)
	: PortMatrixComponent (m, b)
{
}

void
PortMatrixLabels::clear_channel_highlights ()
{
	// Queued before the list is emptied, since only its entries tell which areas have to lose
	// their highlight.
	for (BundleChannel const& h : _channel_highlights) {
		queue_draw_for (h);
	}
	_channel_highlights.clear ();
}

void
PortMatrixLabels::add_channel_highlight (BundleChannel const& bc)
{
	_channel_highlights.push_back (bc);
	queue_draw_for (bc);
}

void
PortMatrixLabels::draw_extra (Cairo::RefPtr<Cairo::Context> const& cr)
{
	// The same size as get_pixmap() sets for the cached picture, so that a lit name matches the
	// one beneath it.
	cr->set_font_size (10 * UIConfiguration::instance ().get_ui_scale ());
	for (BundleChannel const& h : _channel_highlights) {
		double const x = component_to_parent_x (channel_x (h));
		double const y = component_to_parent_y (channel_y (h));
		if (_matrix->only_bundles ()) {
			render_bundle_name (cr, highlight_outline, highlight_fill, x, y, h.bundle);
		} else {
			render_channel_name (cr, highlight_outline, highlight_fill, x, y, h);
		}
	}
}

uint32_t
PortMatrixLabels::label_fill (PortGroup::BundleRecord const& br, uint32_t n)
{
	if (br.has_colour) {
		Gdk::Color const& c = br.colour;
		// Gdk colours have 16 bits a channel, of which the high byte is kept: 0xffff, 0x8080, 0
		// becomes 0xff8000.
		return ((c.get_red () >> 8) << 16) | ((c.get_green () >> 8) << 8) | (c.get_blue () >> 8);
	}
	return n % 2 ? 0x666666 : 0x555555;
}

uint32_t
PortMatrixLabels::background_rgb () const
{
	Gdk::Color const c = background_colour ();
	return ((c.get_red () >> 8) << 16) | ((c.get_green () >> 8) << 8) | (c.get_blue () >> 8);
}

void
PortMatrixLabels::set_colour (Cairo::RefPtr<Cairo::Context> const& cr, uint32_t rgb)
{
	cr->set_source_rgb (((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0);
}

void
PortMatrixLabels::fill_and_outline (Cairo::RefPtr<Cairo::Context> const& cr, uint32_t fg, uint32_t bg)
{
	set_colour (cr, bg);
	// Keeps the path, which the stroke below still needs.
	cr->fill_preserve ();
	set_colour (cr, fg);
	cr->set_line_width (1);
	cr->stroke ();
}

void
PortMatrixLabels::text_colour_for (Cairo::RefPtr<Cairo::Context> const& cr, uint32_t bg)
{
	// Adds a fully opaque alpha byte: 0x777777 becomes 0x777777ff.
	Guikit::set_source_rgba (cr, Guikit::contrasting_text_color ((bg << 8) | 0xff));
}

Cairo::RefPtr<Cairo::Context>
PortMatrixLabels::measuring_context ()
{
	Cairo::RefPtr<Cairo::ImageSurface> s = Cairo::ImageSurface::create (Cairo::FORMAT_RGB24, 200, 200);
	// The context holds its own reference to the surface, so it outlives s. The surface's size
	// does not matter, as text is only measured on it.
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (s);
	cr->set_font_size (10 * UIConfiguration::instance ().get_ui_scale ());
	return cr;
}

double
PortMatrixLabels::text_width (Cairo::RefPtr<Cairo::Context> const& cr, std::string const& t)
{
	Cairo::TextExtents e;
	cr->get_text_extents (t, e);
	return e.width;
}
