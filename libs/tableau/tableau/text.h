/* Text: one line of text drawn with pango from its top-left corner.
 * GUI thread only.
 */
#pragma once

#include <stdint.h>
#include <string>

#include <pangomm/fontdescription.h>

#include "tableau/item.h"

namespace SorrelCanvas {

class Text : public Item
{
public:
	explicit Text (Container* parent);

	void render (Rect const& area, Cairo::RefPtr<Cairo::Context> const&) const;
	Rect bounding_box (bool for_own_purposes = false) const;

	void set (std::string const&);
	std::string const& text () const { return _text; }
	void set_font_description (Pango::FontDescription const&);
	Pango::FontDescription const& font_description () const { return _font; }
	void set_color (uint32_t);

	/* draws no more than w pixels of the text */
	void clamp_width (double w);
	double width () const { return _width; }
	double height () const { return _height; }

private:
	std::string _text;
	Pango::FontDescription _font;
	uint32_t _color;
	double _width;
	double _height;
	double _clamp;

	void measure ();
};

} // namespace SorrelCanvas
