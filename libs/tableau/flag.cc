/*
 * Draws a pole with a text box at its top, or at its foot when inverted; a change of text, font or
 * height ends in place (), which sizes the box from the measured text.
 */
#include "tableau/flag.h"

#include <algorithm>

#include "tableau/line.h"
#include "tableau/rectangle.h"
#include "tableau/text.h"

namespace SorrelCanvas {

namespace {
/* room round the text inside the box */
const Coord pad = 2;
} // namespace

Flag::Flag (Container* parent, Coord height, uint32_t outline, uint32_t fill, Duple position, bool invert)
	: Container (parent)
	, _height (height)
	, _invert (invert)
	, _pole (new Line (this))
	, _box (new Rectangle (this, Rect ()))
	, _text (new Text (this))
{
	set_position (position);
	_pole->set_outline_color (outline);
	_box->set_outline_color (outline);
	_box->set_fill_color (fill);
	_text->set_color (outline);
	place ();
}

void
Flag::set_text (std::string const& t)
{
	_text->set (t);
	place ();
}

std::string const&
Flag::text () const
{
	return _text->text ();
}

void
Flag::set_font_description (Pango::FontDescription const& f)
{
	_text->set_font_description (f);
	place ();
}

void
Flag::set_height (Coord h)
{
	if (h == _height) {
		return;
	}
	_height = h;
	place ();
}

Coord
Flag::width () const
{
	return _box->get ().width ();
}

void
Flag::place ()
{
	const Coord w = _text->width () + 2 * pad;
	// With a height of 50 and a text 30 by 12, the box is 34 by 16 and its top lies at 0, or at 34
	// when inverted. A flag lower than 16 cuts the box to its own height.
	const Coord h = std::min (_height, _text->height () + 2 * pad);
	const Coord top = _invert ? _height - h : 0;
	_pole->set (Duple (0, 0), Duple (0, _height));
	_box->set (Rect (0, top, w, top + h));
	_text->set_position (Duple (pad, top + pad));
}

} // namespace SorrelCanvas
