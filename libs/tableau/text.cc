/*
 * Draws a text on the canvas, cut off at a maximum width. Changing the text or the font runs
 * measure (), which caches the pixel size that bounding_box () and render () work from, so the
 * cache has to be fresh before the second redraw (). The layout itself is built again for each
 * render.
 */
#include "tableau/text.h"

#include <algorithm>

#include <cairomm/surface.h>
#include <pangomm/layout.h>

namespace SorrelCanvas {

namespace {

Glib::RefPtr<Pango::Layout>
make_layout (Cairo::RefPtr<Cairo::Context> const& ctx, std::string const& text, Pango::FontDescription const& f)
{
	Glib::RefPtr<Pango::Layout> l = Pango::Layout::create (ctx);
	l->set_font_description (f);
	l->set_text (text);
	return l;
}

} // namespace

Text::Text (Container* parent)
	: Item (parent)
	, _font ("Sans 9")
	, _color (0x000000ff)
	, _width (0)
	, _height (0)
	, _clamp (COORD_MAX)
{
}

// Nothing is measured here, since the clamp narrows the box and not the text. The redraw () on
// each side covers the old extent and then the new one.
void
Text::clamp_width (double w)
{
	if (w == _clamp) {
		return;
	}
	redraw ();
	_clamp = w;
	redraw ();
}

void
Text::set (std::string const& t)
{
	if (t == _text) {
		return;
	}
	redraw ();
	_text = t;
	measure ();
	redraw ();
}

void
Text::set_font_description (Pango::FontDescription const& f)
{
	redraw ();
	_font = f;
	measure ();
	redraw ();
}

void
Text::set_color (uint32_t c)
{
	_color = c;
	redraw ();
}

void
Text::measure ()
{
	if (_text.empty ()) {
		_width = _height = 0;
		return;
	}
	/* measured once per change, not on every render */
	static Cairo::RefPtr<Cairo::ImageSurface> s = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, 1, 1);
	Glib::RefPtr<Pango::Layout> l = make_layout (Cairo::Context::create (s), _text, _font);
	int w, h;
	l->get_pixel_size (w, h);
	_width = w;
	_height = h;
}

Rect
Text::bounding_box (bool) const
{
	return Rect (0, 0, std::min (_width, _clamp), _height);
}

void
Text::render (Rect const&, Cairo::RefPtr<Cairo::Context> const& ctx) const
{
	if (_text.empty ()) {
		return;
	}
	ctx->save ();
	// A text 120 wide with a clamp of 80 is clipped to 80. The save () and restore () pair keeps
	// the clip away from later drawing.
	if (_clamp < _width) {
		ctx->rectangle (0, 0, _clamp, _height);
		ctx->clip ();
	}
	set_source_rgba (ctx, _color);
	ctx->move_to (0, 0);
	make_layout (ctx, _text, _font)->show_in_cairo_context (ctx);
	ctx->restore ();
}

} // namespace SorrelCanvas
